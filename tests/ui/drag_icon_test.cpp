// The draggable control icon on an 800 × 600 canvas whose side markers stand at x -350 and 350,
// and the tap probe with the setting that connects it.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "interface_fixture.h"
#include "platform/render/render.h"
#include "platform/ui/widgets.h"
#include "ui/drag_icon.h"
#include "ui/finger_manager.h"

namespace {

using namespace interface_testing;
using engine::PlayerPrefs;
using Orvane::Gestures::FingerManager;

// The icon carries both the Button and the DragIcon, and DragIcon's button points back at that
// same object, so one press can end as a click or as a drag.
const std::string kIconScene = R"({"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}],
  "children": [
    {"id": "left", "name": "LeftSide", "rect": {"anchoredPosition": [-350, 0]}},
    {"id": "right", "name": "RightSide", "rect": {"anchoredPosition": [350, 0]}},
    {"id": "icon", "name": "Icon", "rect": {"sizeDelta": [100, 100]},
     "components": [{"type": "Image"}, {"type": "Button"},
       {"type": "DragIcon", "canvas": {"ref": "canvas"}, "left": {"ref": "left"}, "right": {"ref": "right"},
        "button": {"ref": "icon"}}]}]})";

class DragIconTest : public InterfaceTest {
protected:
    // Each call builds the scene afresh while the PlayerPrefs values stay, so a second call within
    // a test stands for the next start of the game. clicks_ is not reset here.
    void Load() {
        LoadObjects(kIconScene);
        Frame();
        Button().onClick.AddListener([this] { ++clicks_; });
    }
    engine::Button& Button() { return Get<engine::Button>("Icon"); }
    Vector2 IconAt() { return dynamic_cast<engine::RectTransform&>(Find("Icon")->transform()).anchoredPosition(); }
    Vector2 Stored() { return {PlayerPrefs::GetFloat("DragIconPosX"), PlayerPrefs::GetFloat("DragIconPosY")}; }
    // The canvas's centre is the window's: anchored (x, y) is screen (400 + x, 300 + y).
    static Vector2 Screen(Vector2 anchored) { return anchored + Vector2{400, 300}; }

    int clicks_ = 0;
};

TEST_F(DragIconTest, FirstStartRemembersTheLeftSideAndPlacesTheIconThereAtHeightZero) {
    Load();
    EXPECT_EQ(PlayerPrefs::GetFloat("DragIconPosX"), -250);
    // The first start writes x alone; the height key appears after a release. The x of -250 is the
    // left marker's -350 plus 100, the icon's width in this scene.
    EXPECT_FALSE(PlayerPrefs::HasKey("DragIconPosY"));
    EXPECT_EQ(IconAt(), (Vector2{-250, 0}));

    // A remembered position wins, and is not rewritten.
    PlayerPrefs::SetFloat("DragIconPosX", 180);
    // x 180 is neither side's value of -250 or 250, so the check shows that a stored position is
    // used as it stands and not snapped to a side.
    PlayerPrefs::SetFloat("DragIconPosY", -60);
    Load();
    EXPECT_EQ(IconAt(), (Vector2{180, -60}));
    EXPECT_EQ(Stored(), (Vector2{180, -60}));
}

TEST_F(DragIconTest, ADragMovesTheIconWithItsGripAndRemembersTheNearerSide) {
    Load();
    // Gripped 20 units right of and above its centre.
    Press(Screen({-230, 20}));
    MoveTo(Screen({-200, 20}));
    EXPECT_FALSE(Button().enabled()) << "a dragged icon is no button";
    // The pointer at (-80, -80) less the grip of (20, 20) puts the icon's centre at (-100, -100).
    MoveTo(Screen({-80, -80}));
    EXPECT_EQ(IconAt(), (Vector2{-100, -100}));
    Release();
    EXPECT_EQ(clicks_, 0);
    EXPECT_TRUE(Button().enabled()) << "enabled again by the end of the drag";
    // x -100 is left of the middle, so the left side's -250 is stored together with the height of
    // the drop. Stored and shown position differ from here until the icon is moved or loaded
    // again.
    EXPECT_EQ(Stored(), (Vector2{-250, -100}));
    EXPECT_EQ(IconAt(), (Vector2{-100, -100})) << "it stays where it was dropped";

    // Dropped at x exactly 0: the right side.
    Press(Screen({-100, -100}));
    // Gripped at its centre this time, so the offset is zero and the icon lands on x 0 itself, the
    // boundary between the sides.
    MoveTo(Screen({0, 50}));
    Release();
    EXPECT_EQ(IconAt(), (Vector2{0, 50}));
    EXPECT_EQ(Stored(), (Vector2{250, 50}));

    // The next start puts it on the remembered side.
    Load();
    EXPECT_EQ(IconAt(), (Vector2{250, 50}));
}

TEST_F(DragIconTest, APressWithoutADragCountsAndStillRemembersTheSide) {
    Load();
    Press(Screen({-250, 0}));
    EXPECT_TRUE(Button().enabled());
    Release();
    EXPECT_EQ(clicks_, 1);
    EXPECT_TRUE(Button().enabled());
    EXPECT_EQ(Stored(), (Vector2{-250, 0}));
    // A y of 0 in Stored() does not prove that the release wrote the key, so its presence is
    // checked by itself.
    EXPECT_TRUE(PlayerPrefs::HasKey("DragIconPosY"));
}

// ---- tap probe -------------------------------------------------------------------------------

class TapProbeTest : public InterfaceTest {
protected:
    // The instance is shared by the whole process, so the flag is cleared before and after each
    // test; one left on would let taps through in the next test.
    TapProbeTest() { FingerManager::SingleInstance().AllowTap = false; }
    ~TapProbeTest() override { FingerManager::SingleInstance().AllowTap = false; }

    void Tap(Vector2 at) {
        Press(at);
        Release();
    }
    // Builds a finished tap by hand and passes by the recognizers, so OnTap can be tested without
    // input. A null picked stands for a tap that hit nothing.
    static engine::TapGesture TapOn(GameObject* picked, Vector2 at) {
        engine::TapGesture tap;
        tap.state = engine::Gesture::State::Ended;
        tap.position = at;
        tap.pickObject = picked;
        return tap;
    }
    std::string ShaderOf(const std::string& name) {
        return Get<engine::MeshRenderer>(name).sharedMaterial()->shader()->name();
    }
};

// Both objects use the same material asset, so a change made to the asset through one of them
// would show up on the other.
const std::string kTapTargets = R"(
  {"id": "t", "name": "GameObjectTest", "components": [{"type": "MeshFilter", "mesh": {"asset": "builtin/cube"}},
     {"type": "MeshRenderer", "sharedMaterials": [{"asset": "materials/test_marking.json"}]}]},
  {"id": "o", "name": "Other", "components": [{"type": "MeshFilter", "mesh": {"asset": "builtin/cube"}},
     {"type": "MeshRenderer", "sharedMaterials": [{"asset": "materials/test_marking.json"}]}]})";

TEST_F(TapProbeTest, ReportsTapsOnlyWhileAllowedAndLightsUpTheTestObjectAlone) {
    LoadObjects(kTapTargets);
    Frame();
    FingerManager& probe = FingerManager::SingleInstance();
    probe.OnTap(TapOn(Find("GameObjectTest"), {10, 20}));
    probe.OnTap(TapOn(nullptr, {10, 20}));
    EXPECT_TRUE(log_.entries().empty());
    EXPECT_EQ(ShaderOf("GameObjectTest"), "Standard");

    probe.AllowTap = true;
    probe.OnTap(TapOn(Find("GameObjectTest"), {10, 20}));
    probe.OnTap(TapOn(Find("Other"), {10, 20}));
    probe.OnTap(TapOn(nullptr, {120.5f, 80}));
    EXPECT_EQ(LogLines("Tapped object: GameObjectTest"), 1);
    EXPECT_EQ(LogLines("Tapped object: Other"), 1);
    EXPECT_EQ(LogLines("No object was tapped at (120.5, 80)"), 1);
    // The test object got its own copy with the glowing shader; the shared material is untouched.
    EXPECT_EQ(ShaderOf("GameObjectTest"), "Self-Illumin/Diffuse");
    EXPECT_EQ(ShaderOf("Other"), "Standard");
    EXPECT_EQ(engine().assets().Load<engine::Material>("materials/test_marking.json")->shader()->name(), "Standard");
}

TEST_F(TapProbeTest, OnlyTheSettingConnectsItToTheGesturePackagesTaps) {
    // Two recognizers on one object make a single tap arrive twice, so the number of log lines
    // tells which of them the probe listens to: none, both or one.
    const std::string recognizers = R"({"id": "g", "name": "Gestures", "components": [{"type": "GestureManager"},
        {"type": "TapRecognizer"}, {"type": "TapRecognizer"}]})";
    const char* const kLine = "No object was tapped at (120, 80)";

    // Off by default: a tap reaches nothing.
    LoadObjects(recognizers + R"(, {"id": "p", "name": "Probe", "components": [{"type": "TapProbe"}]})");
    Frame();
    Tap({120, 80});
    EXPECT_EQ(LogLines(kLine), 0);
    EXPECT_FALSE(FingerManager::SingleInstance().AllowTap);

    // On without a recognizer: every tap of both recognizers.
    LoadObjects(recognizers + R"(, {"id": "p", "name": "Probe", "components": [{"type": "TapProbe", "enableTapProbe": true}]})");
    Frame();
    Tap({120, 80});
    EXPECT_EQ(LogLines(kLine), 2);

    // On with a recognizer: that one's taps only; disabled, nothing.
    log_.Clear();
    LoadObjects(recognizers + R"(, {"id": "p", "name": "Probe", "components": [{"type": "TapProbe", "enableTapProbe": true,
        "tapRecognizer": {"ref": "g", "component": "TapRecognizer"}}]})");
    Frame();
    Tap({120, 80});
    EXPECT_EQ(LogLines(kLine), 1);
    Get<Orvane::Gestures::TapProbe>("Probe").SetEnabled(false);
    EXPECT_FALSE(FingerManager::SingleInstance().AllowTap);
    Tap({120, 80});
    EXPECT_EQ(LogLines(kLine), 1);
}

#ifndef __EMSCRIPTEN__  // the browser build has no threads
TEST(FingerManagerSingleInstance, ThreadsAskingAtOnceGetTheSameInstance) {
    constexpr int kThreads = 8;
    // Sized up front with one slot per thread, so the threads write without a lock and the vector
    // does not reallocate. A slot left null would fail the comparison below.
    std::vector<FingerManager*> seen(kThreads, nullptr);
    // Holds the threads back until the eighth arrives, so that they ask at nearly the same moment.
    // With fewer threads than this count the waiting ones would block forever.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &FingerManager::SingleInstance();
        });
    for (auto& t : threads) t.join();
    for (FingerManager* m : seen) EXPECT_EQ(m, &FingerManager::SingleInstance());
}
#endif

}  // namespace
