// The settings panel and its loader, and the garage's orbit camera, on small fixture scenes.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "garage/garage_camera.h"
#include "garage/garage_types.h"
#include "garage/settings.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/image_effects.h"
#include "platform/render/quality.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/touch_controls.h"
#include "support/engine_fixture.h"

namespace {

using engine::PlayerPrefs;

// The panel's controls are bound to its operations as the garage binds them.
std::string Panel(bool withLoader) {
    // The id is what the scene's refs resolve by and the name is what Get searches by, so both are
    // given the same text. Every toggle starts off, so one that a test finds on was switched on by
    // the panel's own start code.
    auto toggle = [](const char* id, const char* method) {
        return R"({"id": ")" + std::string(id) + R"(", "name": ")" + id + R"(", "rect": {}, "components": [{"type": "Toggle", "isOn": false,
          "onValueChanged": [{"target": {"ref": "settings", "component": "Settings"}, "method": ")" + method + R"("}]}]})";
    };
    // Three placeholder options cover the indexes 0 to 2 that the tests pick. The render scale
    // drop-down passes its own five, because its order of scales is part of what is tested.
    auto drop = [](const char* id, const char* method, const char* options = R"(["a", "b", "c"])") {
        return R"({"id": ")" + std::string(id) + R"(", "name": ")" + id + R"(", "rect": {}, "components": [{"type": "Dropdown",
          "options": )" + options + R"(, "onValueChanged": [{"target": {"ref": "settings", "component": "Settings"}, "method": ")" + method + R"("}]}]})";
    };
    // The ambient source does not play on awake, so when a test hears it playing, the stored
    // setting started it. The camera lists no effects here, yet ShaftsOn and BloomOn dereference
    // them, so they have to be added while the scene starts.
    std::string loader = withLoader ? R"({"id": "cam", "name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"id": "ambient", "name": "Ambient", "components": [{"type": "AudioSource", "playOnAwake": false, "loop": true,
        "clip": {"asset": "sounds/wind.json"}}]},
      {"id": "loader", "name": "Loader", "components": [{"type": "SettingsLoader", "AmbiantSound": {"ref": "ambient", "component": "AudioSource"}}]},)"
                                    : "";
    // Settings sits on the parent of the inactive panel object, so it can start and fill in the
    // controls while they are hidden. The slider's id is "volume" but its name is "Volume", and
    // Get needs the name.
    return R"({"objects": [)" + loader + R"(
      {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
        {"id": "settings", "name": "Settings", "rect": {}, "components": [{"type": "Settings",
          "AmbientSound": {"ref": "ambientToggle", "component": "Toggle"}, "Shaft": {"ref": "shaftToggle", "component": "Toggle"},
          "amplifyColor": {"ref": "bloomToggle", "component": "Toggle"}, "qualityDrop": {"ref": "quality", "component": "Dropdown"},
          "resolutionDrop": {"ref": "resolution", "component": "Dropdown"}, "controlDrop": {"ref": "control", "component": "Dropdown"},
          "volumeSlider": {"ref": "volume", "component": "Slider"}, "panel": {"ref": "panel"},
          "renderScaleDrop": {"ref": "renderScale", "component": "Dropdown"}, "touchToggle": {"ref": "touchToggle", "component": "Toggle"}}],
         "children": [{"id": "panel", "name": "Panel", "rect": {}, "active": false, "children": [)" +
           toggle("ambientToggle", "Set_AmbientSound") + "," + toggle("shaftToggle", "Set_Shaft") + "," + toggle("bloomToggle", "Set_AmplifyColor") +
           "," + drop("quality", "SetQualityLevel") + "," + drop("resolution", "SetResolution") + "," + drop("control", "SetControlType") +
           "," + drop("renderScale", "SetRenderScale", R"(["100%", "85%", "70%", "50%", "AUTO"])") + "," + toggle("touchToggle", "SetTouchControls") +
           R"(, {"id": "volume", "name": "Volume", "rect": {}, "components": [{"type": "Slider", "value": 1,
              "onValueChanged": [{"target": {"ref": "settings", "component": "Settings"}, "method": "SetVolume"}]}]}]}]}]}]})";
}

// Runs the panel scene against a preference store and an audio system of its own. The store lasts
// for the whole test while the scene can be loaded again, so a second Open shows what a later
// visit reads back from the preferences.
class SettingsTest : public testing_support::EngineTest {
protected:
    SettingsTest() {
        engine::RegisterUiTypes(engine().types());
        engine::RegisterAudioTypes(engine().types(), engine().assets());
        engine::RegisterRenderTypes(engine().types());
        engine::RegisterRenderAssetLoaders(engine().assets());
        citybus::garage::RegisterGarageTypes(engine().types());
        // The current store is one shared pointer for the whole process. Pointing it at the
        // fixture's member gives each test an empty store, and it has to happen before a scene
        // starts and reads its settings.
        engine::PreferenceStore::SetCurrent(&store_);
        audio_ = std::make_unique<engine::AudioSystem>(std::make_unique<engine::SilentAudioBackend>(), engine());
        // This is the clip that the Ambient object in Panel names, so the path must match the one
        // there and the file must exist before the scene is loaded.
        WriteAsset("sounds/wind.json", R"({"generator": "noise", "seconds": 1})");
        engine::Screen::ResetToDefaults();
    }
    // The quality level, listener volume, screen request, render scale and touch-screen flag are
    // static and outlive the fixture, so they are put back here or the next test would start from
    // them. The store pointer is cleared before store_ itself is destroyed.
    ~SettingsTest() override {
        audio_.reset();
        engine::PreferenceStore::SetCurrent(nullptr);
        engine::QualitySettings::SetQualityLevel(1, true);
        engine::AudioListener::volume = 1;
        engine::Screen::ResetToDefaults();
        engine::QualitySettings::ResetToDefaults();
        engine::Input::SetTouchScreenPresent(false);
    }
    // Loads the scene anew on each call and keeps the store. Tests that call it twice fetch their
    // controls again afterwards, since references taken earlier belong to the previous scene's
    // objects.
    void Open(bool withLoader = true) {
        engine().LoadSceneFromText("Garage", Panel(withLoader), "scenes/Garage.json");
        Frame();
        Frame();  // the save routines wait for the end of a frame
    }
    // By name, shown or hidden (finds see active objects only).
    static engine::GameObject* Walk(engine::Transform& t, const std::string& name) {
        // Depth first, with the object itself tested before its children, so among equal names on
        // one branch the outermost wins. Null means that this whole subtree has no such name.
        if (t.gameObject().name() == name) return &t.gameObject();
        for (int i = 0; i < t.childCount(); ++i)
            if (engine::GameObject* o = Walk(*t.GetChild(i), name)) return o;
        return nullptr;
    }
    template <class T>
    T& Get(const char* name) {
        // Only the first match by name under each root is looked at. If it lacks the wanted
        // component the search goes on with the next root.
        for (auto& root : engine().roots())
            if (engine::GameObject* o = Walk(root->transform(), name))
                if (T* c = o->GetComponent<T>()) return *c;
        // Throwing ends the test with the missing name in the message, where a null would have to
        // be checked at each use.
        throw std::runtime_error(std::string("no ") + name);
    }
    // Dereferenced without a check, so this and the two helpers below need a scene opened with the
    // loader, which is the variant that has a tagged camera.
    engine::GameObject& CameraObject() { return *engine().FindWithTag("MainCamera"); }
    bool ShaftsOn() { return CameraObject().GetComponent<engine::SunShafts>()->enabled(); }
    bool BloomOn() { return CameraObject().GetComponent<engine::Bloom>()->enabled(); }

    engine::PreferenceStore store_;
    std::unique_ptr<engine::AudioSystem> audio_;
};

TEST_F(SettingsTest, AFreshInstallShowsEverythingOffAndBothEffectsDisabled) {
    Open();
    EXPECT_FALSE(Get<engine::Toggle>("ambientToggle").isOn());
    EXPECT_FALSE(Get<engine::Toggle>("shaftToggle").isOn());
    EXPECT_FALSE(Get<engine::Toggle>("bloomToggle").isOn());
    // The quality drop-down shows the running level (Medium) until a choice is stored.
    EXPECT_EQ(Get<engine::Dropdown>("quality").value(), engine::QualitySettings::GetQualityLevel());
    // The drop-down was given a value to show, and this proves that showing it did not run the
    // store operation bound to its change event.
    EXPECT_FALSE(PlayerPrefs::HasKey("Quality"));
    EXPECT_EQ(Get<engine::Dropdown>("resolution").value(), 0);
    EXPECT_FALSE(ShaftsOn());
    EXPECT_FALSE(BloomOn());
    EXPECT_FALSE(engine::Screen::TakeRequest().pending);  // nothing chosen, the window is left alone
}

// Reads each of the stored numbers at start-up first, then switches the toggles of the last scene
// by hand and follows the values back into the store.
TEST_F(SettingsTest, OnlyThreeReadsAsOnAndTheTogglesStoreThreeOrZero) {
    for (int stored : {0, 1, 2, 4, 3}) {  // ending on, so that switching off below is a change
        SCOPED_TRACE(stored);
        // Without this the keys written during the previous pass, by the test or by the panel,
        // would still be there.
        PlayerPrefs::DeleteAll();
        for (const char* key : {"AmbientSound", "Shaft", "amplifyColor"}) PlayerPrefs::SetInt(key, stored);
        Open();
        const bool on = stored == 3;
        EXPECT_EQ(Get<engine::Toggle>("shaftToggle").isOn(), on);
        EXPECT_EQ(Get<engine::Toggle>("ambientToggle").isOn(), on);
        EXPECT_EQ(ShaftsOn(), on);
        EXPECT_EQ(BloomOn(), on);
        // The clip loops, so a source that was started is still playing after the two frames of
        // Open.
        EXPECT_EQ(Get<engine::AudioSource>("Ambient").isPlaying(), on);
    }
    // Switching them: stored at the end of the frame, the effects follow.
    Get<engine::Toggle>("shaftToggle").SetIsOn(false);
    Get<engine::Toggle>("bloomToggle").SetIsOn(false);
    Get<engine::Toggle>("ambientToggle").SetIsOn(false);
    EXPECT_EQ(PlayerPrefs::GetInt("Shaft"), 3);  // not yet
    // One frame is enough for all three pending saves, and the effects and the ambient sound have
    // followed by the end of it.
    Frame();
    EXPECT_EQ(PlayerPrefs::GetInt("Shaft"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("amplifyColor"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("AmbientSound"), 0);
    EXPECT_FALSE(ShaftsOn());
    EXPECT_FALSE(BloomOn());
    EXPECT_FALSE(Get<engine::AudioSource>("Ambient").isPlaying());
    // Only one of the two effects is switched back on, which shows that they do not share a
    // setting: the bloom returns and the shafts stay off.
    Get<engine::Toggle>("bloomToggle").SetIsOn(true);
    Frame();
    EXPECT_EQ(PlayerPrefs::GetInt("amplifyColor"), 3);
    EXPECT_TRUE(BloomOn());
    EXPECT_FALSE(ShaftsOn());
}

TEST_F(SettingsTest, TheQualityDropDownIsRememberedAndTheButtonsAreNot) {
    Open();
    // Unlike the effect toggles, this is stored and applied within the call, so no frame is run
    // before the checks.
    Get<engine::Dropdown>("quality").SetValue(2);
    EXPECT_EQ(PlayerPrefs::GetInt("Quality"), 2);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
    auto& panel = Get<Settings>("Settings");
    // The three button operations change the running level only. dusuk gives level 0 and orta
    // level 1, while the store keeps the 2 chosen in the drop-down, and that 2 is what the
    // reopened panel shows.
    panel.dusuk();
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    panel.yuksek();
    panel.orta();
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Quality"), 2);
    Open();
    EXPECT_EQ(Get<engine::Dropdown>("quality").value(), 2);
}

TEST_F(SettingsTest, TheResolutionAndVolumeApplyAtTheNextSceneStartAndTheSchemeIsStored) {
    Open();
    Get<engine::Dropdown>("resolution").SetValue(2);
    EXPECT_EQ(PlayerPrefs::GetInt("Resolution"), 2);
    // The choice is in the store by now but no window request has been raised. The request appears
    // further down, once the scene is opened again.
    EXPECT_FALSE(engine::Screen::TakeRequest().pending);  // not applied by the panel
    Get<engine::Slider>("Volume").SetValue(0.25f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 0.25f);  // the slider acts at once
    // The stored number is not always the drop-down's index: index 2 is stored as 3, while 1 and 0
    // are stored unchanged. Zero comes last because a missing key also reads as 0, so only after
    // the stored 1 does reading 0 prove that something was written.
    struct Scheme {
        int index, stored;
    } schemes[] = {{2, 3}, {1, 1}, {0, 0}};
    for (const Scheme& s : schemes) {
        Get<engine::Dropdown>("control").SetValue(s.index);
        EXPECT_EQ(PlayerPrefs::GetInt("ControlType"), s.stored);
    }
    // The loop above left 0 in the store. Writing 3 checks the mapping the other way round, since
    // the reopened panel has to turn it back into index 2.
    PlayerPrefs::SetInt("ControlType", 3);
    // Moved away from 0.25 so that finding 0.25 after the next Open can only come from the stored
    // volume.
    engine::AudioListener::volume = 1;
    engine::Screen::SetWindowAttached(true);
    Open();
    // Taken once and kept in a local, so that the three checks look at the same request. Stored
    // index 2 asks for 1920 × 1080.
    const engine::Screen::Request request = engine::Screen::TakeRequest();
    EXPECT_TRUE(request.pending);
    EXPECT_EQ(request.width, 1920);
    EXPECT_EQ(request.height, 1080);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 0.25f);
    EXPECT_FLOAT_EQ(Get<engine::Slider>("Volume").value(), 0.25f);
    EXPECT_EQ(Get<engine::Dropdown>("control").value(), 2);
    EXPECT_EQ(Get<engine::Dropdown>("resolution").value(), 2);
}

TEST_F(SettingsTest, TheRenderScaleShowsTheDefaultUntilChosenThenAppliesAtOnceAndAtStartUp) {
    // Before any choice the drop-down shows the scale the game draws at (the platform's default),
    // and showing it stores nothing.
    engine::QualitySettings::SetRenderScale(0.7f);
    Open();
    // Panel lists 100%, 85%, 70%, 50% and AUTO, so a running scale of 0.7 belongs to index 2.
    EXPECT_EQ(Get<engine::Dropdown>("renderScale").value(), 2);
    EXPECT_FALSE(PlayerPrefs::HasKey("RenderScale"));
    // False means that no usable choice was stored and the running scale was left as it was, which
    // the next line confirms.
    EXPECT_FALSE(Settings::ApplyStoredRenderScale());
    EXPECT_FLOAT_EQ(engine::QualitySettings::renderScale(), 0.7f);

    // The drop-down stands at 2 here and each pick differs from the one before, so each SetValue
    // is a real change. The last pick, index 1 for 0.85, is the stored choice that the steps after
    // the loop rely on.
    struct Pick {
        int index;
        float scale;
    } picks[] = {{3, 0.5f}, {0, 1.0f}, {1, 0.85f}};
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.index);
        Get<engine::Dropdown>("renderScale").SetValue(p.index);
        // What is stored is the index in the list and not the scale, so reordering the options
        // would change the meaning of values already stored.
        EXPECT_EQ(PlayerPrefs::GetInt("RenderScale"), p.index);
        EXPECT_FLOAT_EQ(engine::QualitySettings::renderScale(), p.scale);
    }
    // At the next start-up the stored choice wins over the default; the panel shows it.
    engine::QualitySettings::SetRenderScale(0.5f);
    EXPECT_TRUE(Settings::ApplyStoredRenderScale());
    EXPECT_FLOAT_EQ(engine::QualitySettings::renderScale(), 0.85f);
    Open();
    EXPECT_EQ(Get<engine::Dropdown>("renderScale").value(), 1);
    // AUTO, after the scales: the automatic scale, stored and applied at start-up like the others;
    // picking a scale again turns it off.
    Get<engine::Dropdown>("renderScale").SetValue(Settings::kAutoRenderScaleIndex);
    EXPECT_EQ(PlayerPrefs::GetInt("RenderScale"), Settings::kAutoRenderScaleIndex);
    EXPECT_TRUE(engine::QualitySettings::renderScaleAuto());
    Open();
    EXPECT_EQ(Get<engine::Dropdown>("renderScale").value(), Settings::kAutoRenderScaleIndex);
    // Switched off by hand first. Otherwise the automatic scale would still be on from the panel,
    // and the check two lines down would pass without the stored index being applied.
    engine::QualitySettings::SetRenderScaleAuto(false);
    EXPECT_TRUE(Settings::ApplyStoredRenderScale());
    EXPECT_TRUE(engine::QualitySettings::renderScaleAuto());
    Get<engine::Dropdown>("renderScale").SetValue(2);
    EXPECT_FALSE(engine::QualitySettings::renderScaleAuto());
    EXPECT_FLOAT_EQ(engine::QualitySettings::renderScale(), 0.7f);
    // The opposite case: the automatic scale is running while the store names a fixed one.
    // Applying index 3 has to set 0.5 and also turn the automatic scale off.
    engine::QualitySettings::SetRenderScaleAuto(true);
    PlayerPrefs::SetInt("RenderScale", 3);
    EXPECT_TRUE(Settings::ApplyStoredRenderScale());
    EXPECT_FALSE(engine::QualitySettings::renderScaleAuto());
    EXPECT_FLOAT_EQ(engine::QualitySettings::renderScale(), 0.5f);
    // A stored index outside the list is no choice: the default stays.
    for (int bad : {-1, 5, 50}) {
        PlayerPrefs::SetInt("RenderScale", bad);
        // Set again on each pass, so that a bad index which did change the scale could not hide
        // the result of the next one.
        engine::QualitySettings::SetRenderScale(0.7f);
        EXPECT_FALSE(Settings::ApplyStoredRenderScale()) << bad;
        EXPECT_FLOAT_EQ(engine::QualitySettings::renderScale(), 0.7f) << bad;
    }
    // Scales between the entries show the nearest one.
    for (auto [scale, index] : {std::pair{0.93f, 0}, {0.8f, 1}, {0.66f, 2}, {0.55f, 3}}) EXPECT_EQ(Settings::RenderScaleIndexOf(scale), index) << scale;
}

TEST_F(SettingsTest, TheTouchControlsToggleStoresThreeOrZeroAndIsFixedOnATouchScreen) {
    // 2 reads as off and 3 as on. The order leaves the toggle on, so switching it off below is a
    // change.
    for (int stored : {2, 3}) {
        PlayerPrefs::SetInt("TouchControls", stored);
        Open();
        EXPECT_EQ(Get<engine::Toggle>("touchToggle").isOn(), stored == 3) << stored;
        EXPECT_TRUE(Get<engine::Toggle>("touchToggle").interactable);
    }
    Get<engine::Toggle>("touchToggle").SetIsOn(false);
    // Stored within the call, with no frame run in between, unlike the three toggles for the
    // effects and the sound.
    EXPECT_EQ(PlayerPrefs::GetInt("TouchControls"), 0);
    Get<engine::Toggle>("touchToggle").SetIsOn(true);
    EXPECT_EQ(PlayerPrefs::GetInt("TouchControls"), 3);
    // A touch screen shows the controls whatever is stored: the toggle says so and cannot change.
    PlayerPrefs::SetInt("TouchControls", 0);
    // Set before Open because the panel decides at its start whether the toggle can be used.
    engine::Input::SetTouchScreenPresent(true);
    Open();
    EXPECT_TRUE(Get<engine::Toggle>("touchToggle").isOn());
    EXPECT_FALSE(Get<engine::Toggle>("touchToggle").interactable);
    // The toggle shows on, but showing it must not write 3. The player's own choice stays in the
    // store.
    EXPECT_EQ(PlayerPrefs::GetInt("TouchControls"), 0);
}

TEST_F(SettingsTest, TheTouchControlsAndTheSteeringSchemeReachTheDrivesControlsAtOnce) {
    Open();
    // The driving scene's on-screen controls, as the pause menu's panel finds them mid-drive.
    engine::GameObject* touch = engine::GameObject::Create("Touch");
    // These objects are created by hand in the panel's scene, so the settings have to reach a
    // controls component that they hold no scene reference to.
    auto* controls = touch->AddComponent<engine::VehicleTouchControls>();
    engine::GameObject* shown = engine::GameObject::Create("Shown");
    engine::GameObject* wheel = engine::GameObject::Create("WheelScheme");
    engine::GameObject* arrows = engine::GameObject::Create("ArrowsScheme");
    controls->panel = shown;
    controls->wheelObject = wheel;
    controls->arrowsObject = arrows;
    // Lets the controls run their first frame with the three objects already assigned. With
    // nothing stored and no touch screen present they hide their panel.
    Frame();
    EXPECT_FALSE(shown->activeSelf());
    // No frame is run between a change and its checks from here on, so the controls must be
    // updated within the call and not on their next update.
    Get<engine::Toggle>("touchToggle").SetIsOn(true);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_TRUE(controls->shown());
    // No scheme has been stored yet, and that shows the wheel. Choosing index 1 swaps the two
    // objects, so just one of them is active.
    EXPECT_TRUE(wheel->activeSelf());
    Get<engine::Dropdown>("control").SetValue(1);  // arrows
    EXPECT_TRUE(arrows->activeSelf());
    EXPECT_FALSE(wheel->activeSelf());
    Get<engine::Toggle>("touchToggle").SetIsOn(false);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(controls->shown());
}

// Without the loader there is no camera and no ambient source either, so the toggles have nothing
// to act on and must still save their values.
TEST_F(SettingsTest, APanelInASceneWithoutALoaderStillStoresAndOpensAndCloses) {
    Open(false);
    Get<engine::Toggle>("shaftToggle").SetIsOn(true);
    Get<engine::Toggle>("ambientToggle").SetIsOn(true);
    Frame();
    EXPECT_EQ(PlayerPrefs::GetInt("Shaft"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("AmbientSound"), 3);
    auto& panel = Get<Settings>("Settings");
    // This is the panel's own Open and not the fixture's. FindByName sees active objects only, so
    // a null result is how the test knows that the panel is closed.
    panel.Open();
    EXPECT_TRUE(engine().FindByName("Panel") != nullptr);
    panel.Close();
    EXPECT_TRUE(engine().FindByName("Panel") == nullptr);
}

// ---- orbit camera ----------------------------------------------------------------------------------

class CameraMoveTest : public testing_support::EngineTest {
protected:
    // Input state is static, so it is reset both before and after each test. The fixed 800 × 600
    // screen is what the touch and mouse positions in the tests are chosen for.
    CameraMoveTest() {
        engine::RegisterRenderTypes(engine().types());
        engine::RegisterPhysicsTypes(engine().types());
        citybus::garage::RegisterGarageTypes(engine().types());
        engine::Input::Reset();
        engine::Input::SetScreenSize(800, 600);
        input_ = std::make_unique<engine::InputSystem>(engine());
    }
    ~CameraMoveTest() override {
        input_.reset();
        engine::Input::Reset();
    }
    // The scene's name and the isGarage flag are set separately, so a test can vary one without
    // the other. The text in more is pasted directly after the last object, so it has to begin
    // with a comma. One frame is run before returning, which lets the components start.
    CameraMove& Open(const std::string& sceneName, bool isGarage, bool withPlayer, float pinchSpeed = 0, const std::string& more = "") {
        const std::string player = withPlayer ? R"({"id": "bus", "name": "Bus", "tag": "Player", "transform": {"position": [50, 0, 0]}},)" : "";
        engine().LoadSceneFromText(sceneName, R"({"objects": [)" + player + R"(
          {"id": "spot", "name": "Spot", "transform": {"position": [0, 1, 0]}},
          {"id": "cam", "name": "OrbitCamera", "transform": {"position": [0, 2, -3], "euler": [20, 30, 0]}, "components": [{"type": "Camera"},
            {"type": "CameraMove", "target": {"ref": "spot", "component": "Transform"}, "canDrag": true, "isGarage": )" +
                                              (isGarage ? "true" : "false") + R"(, "pinchSpeed": )" + std::to_string(pinchSpeed) +
                                              R"(, "distance": 1, "maxDistance": 100}]},
          {"id": "drag", "name": "Drag", "components": [{"type": "DragCamera"}]},
          {"id": "menuCam", "name": "MenuCam", "components": [{"type": "MenuCamera"}]})" + more + "]}",
                                  "scenes/x.json");
        Frame();
        return *engine().FindByName("OrbitCamera")->GetComponent<CameraMove>();
    }
    std::unique_ptr<engine::InputSystem> input_;
};

TEST_F(CameraMoveTest, ClampAngleWrapsOnceThenClamps) {
    // -370 becomes -10 after one added turn and is then raised to 10, and 400 becomes 40. -300 is
    // less than a full turn, so it is not wrapped to 60 but clamped straight to 10.
    struct Case {
        float angle, expected;
    } cases[] = {{45, 45}, {5, 10}, {95, 80}, {-370, 10}, {370, 10}, {400, 40}, {-300, 10}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CameraMove::ClampAngle(c.angle, 10, 80), c.expected) << c.angle;
}

TEST_F(CameraMoveTest, StartsFromItsPlacedAnglesThenTakesTheNewYawAndThePlayerOutsideTheGarage) {
    CameraMove& cam = Open("Garage", true, true);
    EXPECT_NEAR(cam.yaw(), 30, 1e-3f);
    EXPECT_NEAR(cam.pitch(), 20, 1e-3f);
    // The new yaw of -15 is not there after the first frame but is by the end of these. The other
    // tests run the same 20 frames first, so that this change is over before they measure a turn.
    Frames(20);  // 0.33 s
    EXPECT_FLOAT_EQ(cam.yaw(), -15);
    EXPECT_EQ(cam.target->gameObject().name(), "Spot");  // the garage keeps its spot
    // On the orbit at once (cameraSpeed 5), at distance 1 from the spot.
    EXPECT_NEAR((cam.transform().position() - engine::Vector3{0, 1, 0}).magnitude(), 1, 1e-3f);

    // The bus tagged "Player" exists in the garage scene above as well. Here the flag is false,
    // and the target assigned in the scene gives way to it.
    CameraMove& outside = Open("Day_Scene", false, true);
    Frames(20);
    EXPECT_EQ(outside.target->gameObject().name(), "Bus");
    CameraMove& lonely = Open("Day_Scene", false, false);
    Frames(20);
    EXPECT_EQ(lonely.target->gameObject().name(), "Spot");  // no "Player": the scene's target stays
}

TEST_F(CameraMoveTest, OneFingerOrbitsWithThePitchHeldAndTheWheelZoomsInProportion) {
    CameraMove& cam = Open("Garage", true, false);
    Frames(20);
    using engine::Input;
    using engine::TouchPhase;
    Input::InjectTouch(1, TouchPhase::Began, {400, 300});
    Frame();
    // The yaw turns by 10 px × 175 × 0.02 = 35 degrees, from -15 to 20. The 200 px of vertical
    // movement are far more than the pitch range holds, so it stops at 80, and the move back to
    // 900 stops at 10.
    Input::InjectTouch(1, TouchPhase::Moved, {410, 100});  // up 200 px: pitch down past the limit
    Frame();
    EXPECT_FLOAT_EQ(cam.yaw(), -15 + 10 * 175 * 0.02f);
    EXPECT_FLOAT_EQ(cam.pitch(), 80);
    Input::InjectTouch(1, TouchPhase::Moved, {410, 900});
    Frame();
    EXPECT_FLOAT_EQ(cam.pitch(), 10);
    Input::InjectTouch(1, TouchPhase::Ended, {410, 900});
    Frame();

    cam.distance = 2;
    Input::InjectScroll(1);  // one notch: axis 0.1
    Frame();
    // The step is the axis value times the current distance: 2 + 0.1 × 2 = 2.2. The same notch
    // therefore moves less when the camera is near.
    EXPECT_FLOAT_EQ(cam.distance, 2.2f);
    cam.maxDistance = 1.5f;
    Frame();  // clamped every frame, wheel still or not
    EXPECT_FLOAT_EQ(cam.distance, 1.5f);

    // With dragging off, a finger moving 100 px must leave the position exactly as it was, so the
    // comparison has no tolerance.
    cam.canDrag = false;
    const engine::Vector3 before = cam.transform().position();
    Input::InjectTouch(2, TouchPhase::Began, {400, 300});
    Frame();
    Input::InjectTouch(2, TouchPhase::Moved, {500, 300});
    Frame();
    EXPECT_EQ(cam.transform().position(), before);
}

TEST_F(CameraMoveTest, AMouseDragTurnsTheOrbitUnlessItStartedOnTheInterface) {
    // The fixture does not register the interface types, and this scene has a canvas with a
    // button, so they must be known before Open.
    engine::RegisterUiTypes(engine().types());
    engine::EventSystem events(engine());
    // A button over the lower left corner of the 800 × 600 window.
    CameraMove& cam = Open("Garage", true, false, 0, R"(, {"id": "c", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}],
      "children": [{"name": "Button", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 100]},
                    "components": [{"type": "Image"}, {"type": "Button"}]}]})");
    Frames(20);
    using engine::Input;
    // Each step gets its own frame, so the press is seen at its starting position before the
    // pointer moves. The yaw is read after the press, and the difference therefore covers just the
    // 100 px drag.
    auto drag = [&](engine::Vector2 from) {
        Input::InjectMouseMove(from);
        Frame();
        Input::InjectMouseButton(0, true);
        Frame();
        const float yaw = cam.yaw();
        Input::InjectMouseMove(from + engine::Vector2{100, 0});
        Frame();
        Input::InjectMouseButton(0, false);
        Frame();
        return cam.yaw() - yaw;
    };
    // (100, 50) is the middle of the 200 × 100 button. The drag ends at its edge, but where the
    // press began decides.
    EXPECT_FLOAT_EQ(drag({100, 50}), 0) << "pressed on the button";
    EXPECT_GT(drag({500, 400}), 10) << "pressed on the showroom";
}

TEST_F(CameraMoveTest, AControllersRightStickTurnsTheOrbitWhilePushed) {
    CameraMove& cam = Open("Garage", true, false);
    Frames(20);
    using engine::Input;
    Input::SetGamepadConnected(true);
    Input::InjectGamepadAxis(engine::GamepadAxis::RightX, 1);
    Input::InjectGamepadAxis(engine::GamepadAxis::RightY, -1);  // pulled down: look from higher
    const float yaw = cam.yaw(), pitch = cam.pitch();
    Frames(30);  // half a second
    // The turn goes by time and not by frame: 175 × 0.6 × 0.5 s = 52.5 degrees of yaw, and 75 ×
    // 0.6 × 0.5 s = 22.5 degrees of pitch. The tolerances allow for a frame or so at either end.
    EXPECT_NEAR(cam.yaw() - yaw, 175 * 0.6f * 0.5f, 2);
    EXPECT_NEAR(cam.pitch() - pitch, 75 * 0.6f * 0.5f, 1);
    Input::InjectGamepadAxis(engine::GamepadAxis::RightX, 0);
    Input::InjectGamepadAxis(engine::GamepadAxis::RightY, 0);
    Frame();
    // Read one frame after the stick is centred, then compared after ten more, so any turning left
    // over would show.
    const float still = cam.yaw();
    Frames(10);
    EXPECT_FLOAT_EQ(cam.yaw(), still);
}

TEST_F(CameraMoveTest, TheFirstPinchFrameAlwaysMovesAwayAndThreeFingersDoNotOrbit) {
    CameraMove& cam = Open("Garage", true, false, 1);
    Frames(20);
    using engine::Input;
    using engine::TouchPhase;
    // Three fingers at x = 300, 400 and 500. None has moved yet, so the pinch has no distance to
    // remember and reads 0.
    for (int f = 0; f < 3; ++f) Input::InjectTouch(f + 1, TouchPhase::Began, {300.0f + f * 100, 300});
    Frame();
    EXPECT_FLOAT_EQ(cam.lastPinchDistance(), 0);
    // Fingers 1 and 2 move together by 40 px: the distance between their deltas is 40, so the
    // step is 4; the first frame compares against 0 and moves away even though they closed in.
    Input::InjectTouch(1, TouchPhase::Moved, {320, 300});
    Input::InjectTouch(2, TouchPhase::Moved, {380, 300});
    const float before = cam.distance;
    const float yaw = cam.yaw();
    Frame();
    // The remembered distance is the gap between the two fingers, 380 - 320 = 60, while the size
    // of the step comes from how they moved.
    EXPECT_FLOAT_EQ(cam.lastPinchDistance(), 60);
    EXPECT_FLOAT_EQ(cam.distance, before + 4);
    EXPECT_FLOAT_EQ(cam.yaw(), yaw);  // three fingers: no two-finger orbit
    Input::InjectTouch(1, TouchPhase::Moved, {330, 300});
    Input::InjectTouch(2, TouchPhase::Moved, {370, 300});
    Frame();
    // The deltas are now +10 and -10, so they lie 20 apart and the step is 2. The gap of 40 is
    // smaller than the remembered 60, which makes this step go nearer.
    EXPECT_FLOAT_EQ(cam.distance, std::min(before + 4, cam.maxDistance) - 2);  // closing in: nearer
}

TEST_F(CameraMoveTest, TheCompanionsSwitchThemselvesOff) {
    Open("Garage", true, false);
    Frame();
    EXPECT_FALSE(engine().FindByName("Drag")->GetComponent<DragCamera>()->enabled());  // no orbit camera set
    EXPECT_EQ(engine().FindByName("MenuCam"), nullptr);  // deactivated in the garage
    // The isGarage flag is the same as before and just the scene's name differs, so the name is
    // what MenuCamera goes by.
    Open("MainMenu", true, false);
    EXPECT_NE(engine().FindByName("MenuCam"), nullptr);
}

}  // namespace
