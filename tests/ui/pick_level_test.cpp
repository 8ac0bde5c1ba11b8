// The route picker on the infinite-mode test scene: parking in an offered start stop opens the
// HUD's offer panel, which carries the picker; its texts, the frozen vehicle, Close, and the pan
// of the whole-map camera.
#include <gtest/gtest.h>

#include <string>

#include "interface_fixture.h"
#include "platform/render/camera.h"
#include "platform/ui/graphics.h"
#include "progress/player_prefs_util.h"
#include "ui/gesture_target.h"
#include "ui/pick_level_ui.h"

namespace {

using namespace interface_testing;
using Orvane::UI::PickLevelUI;

// The offer panel: the picker with its texts and drag surface (x 200…600, y 150…450), and the
// panel's own gesture manager, since the minimap switches its manager off when it closes.
const std::string kOfferPanel = R"({"id": "offer", "name": "RouteOffer", "active": false, "rect": {},
  "components": [{"type": "Canvas"}, {"type": "GestureManager"}, {"type": "DragRecognizer"},
    {"type": "PickLevelUI", "target": {"ref": "surface", "component": "GestureTarget"},
     "costText": {"ref": "cost", "component": "Text"}, "distanceText": {"ref": "distance", "component": "Text"},
     "timerText": {"ref": "timer", "component": "Text"}}],
  "children": [
    {"id": "surface", "name": "OfferSurface", "rect": )" + BoxRect(200, 150, 400, 300) +
                                R"(, "components": [{"type": "Image"}, {"type": "GestureTarget"}]},
    {"id": "cost", "name": "Cost", "rect": {}, "components": [{"type": "Text", "raycastTarget": false}]},
    {"id": "distance", "name": "Distance", "rect": {}, "components": [{"type": "Text", "raycastTarget": false}]},
    {"id": "timer", "name": "Timer", "rect": {}, "components": [{"type": "Text", "raycastTarget": false}]}]})";

class PickLevelTest : public InterfaceTest {
protected:
    void SetUp() override {
        Orvane::Utils::PlayerPrefsUtil::SetGameMode(1);
        WriteAsset("prefabs/test_route_offer.json", kOfferPanel);
        LoadScene("test_infinite");
        offer_ = engine::Instantiate(*engine().assets().LoadPrefab("prefabs/test_route_offer.json"));
        GameObject* camera = GameObject::Create("WholeCamera");
        camera->transform().SetPosition({40, 300, 50});
        Picker().wholeCamera = camera->AddComponent<engine::Camera>();
        Hud().playLevel = offer_;
        // Route R0a gets twelve points: the authored one and eleven copies.
        engine::Transform& path = Find("R0aPath")->transform();
        for (int i = 0; i < 11; ++i) engine::Instantiate(path.Find("Point0")->gameObject(), &path);
        Frame();
    }

    PickLevelUI& Picker() { return *offer_->GetComponent<PickLevelUI>(); }
    std::string Text(const std::string& name) { return offer_->transform().Find(name)->gameObject().GetComponent<engine::Text>()->text; }
    bool Frozen() {
        return Vehicle().rigidbody()->isKinematic() && !Vehicle().engineRunning && !Vehicle().engineStarting() &&
               !Vehicle().canControl;
    }
    // Parks in the offered stop S0A of route R0a: the stop selects the route and shows the panel.
    void OpenAtS0A() {
        Vehicle().transform().SetPositionAndRotation(Find("StopS0A")->transform().position(),
                                                    engine::Quaternion::identity());
        Frames(2);
        ASSERT_EQ(Game().selectedLevel.get(), &Get<Level>("RouteR0a"));
        ASSERT_TRUE(offer_->activeSelf());
    }
    void Reopen() {
        Hud().ShowPlayLevel(false);
        Hud().ShowPlayLevel(true);
    }
    bool IconShown(const std::string& stop) { return Find(stop)->transform().Find("StartIcon")->gameObject().activeSelf(); }
    Vector3 CameraAt() { return PositionOf("WholeCamera"); }

    GameObject* offer_ = nullptr;
};

TEST_F(PickLevelTest, OpeningFreezesTheVehicleShowsTheRouteAndItsFigures) {
    Level& route = Get<Level>("RouteR0a");
    route.coins = 100;
    route.minutes = 9;
    route.seconds = 59;
    ASSERT_TRUE(Vehicle().canControl && Vehicle().engineRunning);
    OpenAtS0A();
    EXPECT_TRUE(Frozen());
    EXPECT_EQ(Text("Cost"), "$ 100");
    // All twelve points count: they are counted once the route is drawn.
    EXPECT_EQ(Text("Distance"), "300 m");
    EXPECT_EQ(Text("Timer"), "9:59");
    EXPECT_TRUE(Active("R0aPath"));
    EXPECT_FALSE(IconShown("StopS0A") || IconShown("StopS1A") || IconShown("StopS2A"));
}

TEST_F(PickLevelTest, TheTimeLimitShowsWholeMinutesAndSecondsWithoutPadding) {
    OpenAtS0A();
    Level& route = Get<Level>("RouteR0a");
    const struct {
        float minutes, seconds;
        const char* text;
    } cases[] = {{9, 59, "9:59"}, {3, 5, "3:5"}, {2, 0, "2:0"}, {0, 30, "0:30"}, {12, 0.4f, "12:0"}};
    for (const auto& c : cases) {
        route.minutes = c.minutes;
        route.seconds = c.seconds;
        Reopen();
        EXPECT_EQ(Text("Timer"), c.text);
    }
    EXPECT_EQ(Text("Cost"), "$ 40");
}

TEST_F(PickLevelTest, CloseGivesTheVehicleBackAndHidesTheRouteAndReopeningFreezesAgain) {
    OpenAtS0A();
    Picker().Close();
    EXPECT_TRUE(Vehicle().canControl);
    EXPECT_FALSE(Vehicle().rigidbody()->isKinematic());
    EXPECT_TRUE(Vehicle().engineStarting() || Vehicle().engineRunning);
    EXPECT_FALSE(Active("R0aPath"));
    EXPECT_TRUE(IconShown("StopS1A") && IconShown("StopS2A"));
    EXPECT_FALSE(Find("StopS0A")->activeSelf());
    // Close leaves the panel to the control that called it.
    EXPECT_TRUE(offer_->activeSelf());

    Reopen();
    EXPECT_TRUE(Frozen());
    EXPECT_TRUE(Active("R0aPath"));
}

TEST_F(PickLevelTest, WithoutASelectedRouteNothingIsFrozen) {
    Game().selectedLevel = nullptr;
    Hud().ShowPlayLevel(true);
    EXPECT_TRUE(Vehicle().canControl);
    EXPECT_FALSE(Vehicle().rigidbody()->isKinematic());
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "PickLevelUI: no route is selected"));
}

TEST_F(PickLevelTest, DragsThatBeginOnTheSurfacePanTheMapOneStepPerEvent) {
    OpenAtS0A();
    const Vector3 start = CameraAt();
    Press({100, 100});  // outside the surface, then across it
    MoveTo({300, 250});
    MoveTo({400, 300});
    Release();
    EXPECT_EQ(CameraAt(), start);

    Press({400, 300});
    MoveTo({420, 300});  // begins the drag
    MoveTo({480, 300});
    EXPECT_EQ(CameraAt(), (start + Vector3{2, 0, 0}));
    MoveTo({410, 300});  // back towards the touch-down point, not past it: still right
    EXPECT_EQ(CameraAt(), (start + Vector3{4, 0, 0}));
    MoveTo({380, 270});  // now down-left of it
    Release();
    EXPECT_EQ(CameraAt(), (start + Vector3{0, 0, -4}));
}

}  // namespace
