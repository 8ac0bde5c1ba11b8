// The minimap: opening and closing, zoom through its buttons, panning by drags on its surface,
// the clamp of the borders; the controller of minimap cameras.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_fixture.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "ui/gesture_target.h"
#include "ui/minimap_controller.h"
#include "ui/minimap_ui.h"

namespace {

using namespace interface_testing;
using Orvane::Controllers::MinimapController;
using Orvane::UI::GestureTarget;
using Orvane::UI::MinimapUI;

// The bus at (30, 0, -40); the map camera high above the origin; the minimap panel closed, its
// drag surface covering x 200…600, y 150…450 of the window.
std::string MinimapScene(float cameraSize = 150, const std::string& borders = "") {
    return R"(
  {"id": "bus", "name": "Bus", "transform": {"position": [30, 0, -40]},
   "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "VehicleController"}]},
  {"id": "mapCamera", "name": "MapCamera", "transform": {"position": [0, 200, 0], "euler": [90, 0, 0]},
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": )" +
           engine::Format::Float(cameraSize) + R"(}]},
  {"id": "gestures", "name": "Gestures", "active": false,
   "components": [{"type": "GestureManager"}, {"type": "DragRecognizer"}]},
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "minimap", "name": "Minimap", "active": false, "rect": )" +
           kFullRect + R"(,
     "components": [{"type": "MinimapUI", "minimapCamera": {"ref": "mapCamera", "component": "Camera"},
       "target": {"ref": "surface", "component": "GestureTarget"},
       "zoomInButton": {"ref": "zoomIn", "component": "Button"}, "zoomOutButton": {"ref": "zoomOut", "component": "Button"},
       "gestureManager": {"ref": "gestures", "component": "GestureManager"},
       "recognizer": {"ref": "gestures", "component": "DragRecognizer"})" +
           borders + R"(}],
     "children": [
      {"id": "surface", "name": "Surface", "rect": )" +
           BoxRect(200, 150, 400, 300) + R"(, "components": [{"type": "Image"}, {"type": "GestureTarget"}]},
      {"id": "zoomIn", "name": "ZoomIn", "rect": )" +
           BoxRect(700, 500, 50, 50) + R"(, "components": [{"type": "Image"}, {"type": "Button"}]},
      {"id": "zoomOut", "name": "ZoomOut", "rect": )" +
           BoxRect(700, 400, 50, 50) + R"(, "components": [{"type": "Image"}, {"type": "Button"}]}]}]})";
}

class MinimapTest : public InterfaceTest {
protected:
    void Open(float cameraSize = 150, const std::string& borders = "") {
        LoadObjects(MinimapScene(cameraSize, borders));
        Frame();
        Find("Minimap")->SetActive(true);
        Frame();
    }
    engine::Camera& MapCamera() { return Get<engine::Camera>("MapCamera"); }
    engine::Button& ZoomIn() { return Get<engine::Button>("ZoomIn"); }
    engine::Button& ZoomOut() { return Get<engine::Button>("ZoomOut"); }
    Vector3 CameraAt() { return PositionOf("MapCamera"); }

    // A drag from the surface's centre in direction `dir` that reaches the minimap as `events`
    // gesture events: the frame that crosses the drag threshold begins the interface drag (its
    // gesture event comes first and is ignored), each further move is one event, the release one
    // more.
    void DragOnSurface(Vector2 dir, int events, Vector2 from = {400, 300}) {
        Press(from);
        MoveTo(from + dir * 12);
        for (int i = 1; i < events; ++i) MoveTo(from + dir * static_cast<float>(12 + 3 * i));
        Release();
    }
};

TEST_F(MinimapTest, OpeningCentresOnTheBusAtTheDefaultZoomAndSwitchesGesturesWithThePanel) {
    LoadObjects(MinimapScene());
    Frame();
    EXPECT_FALSE(Active("Gestures"));
    Find("Minimap")->SetActive(true);
    EXPECT_EQ(CameraAt(), (Vector3{30, 200, -40}));  // the bus's x and z, the camera's own height
    auto& manager = Get<engine::GestureManager>("Gestures");
    auto& drag = Get<engine::DragRecognizer>("Gestures");
    EXPECT_TRUE(Active("Gestures") && manager.enabled() && drag.enabled());

    ZoomIn().Click();
    ZoomIn().Click();
    EXPECT_FLOAT_EQ(MapCamera().orthographicSize, 100);
    EXPECT_FALSE(ZoomIn().interactable);

    Find("Minimap")->SetActive(false);
    EXPECT_FALSE(Active("Gestures") || manager.enabled() || drag.enabled());
    EXPECT_FALSE(engine::GestureManager::IsRecognizing());

    // The camera stays while closed; opening again re-centres it and resets the zoom, but leaves
    // the buttons as the last zoom set them.
    Find("Bus")->transform().SetPosition({60, 0, 10});
    EXPECT_EQ(CameraAt(), (Vector3{30, 200, -40}));
    Find("Minimap")->SetActive(true);
    EXPECT_EQ(CameraAt(), (Vector3{60, 200, 10}));
    EXPECT_FLOAT_EQ(MapCamera().orthographicSize, 150);
    EXPECT_FALSE(ZoomIn().interactable);
}

TEST_F(MinimapTest, ZoomButtonsStepTheSizeAndShowTheLimits) {
    struct Case {
        float start;
        std::vector<bool> presses;  // true: zoom in
        std::vector<float> sizes;   // after each press
        bool inAvailable, outAvailable;
    } cases[] = {
        {150, {true, true}, {125, 100}, false, true},
        {200, {false}, {225}, true, false},
        {110, {true}, {85}, false, true},
        // Past a limit the unavailable button does nothing.
        {150, {true, true, true}, {125, 100, 100}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Open(c.start);
        EXPECT_FLOAT_EQ(Get<MinimapUI>("Minimap").DefaultOrthographicSize(), c.start);
        for (size_t i = 0; i < c.presses.size(); ++i) {
            (c.presses[i] ? ZoomIn() : ZoomOut()).Click();
            EXPECT_FLOAT_EQ(MapCamera().orthographicSize, c.sizes[i]) << "after press " << i;
        }
        EXPECT_EQ(ZoomIn().interactable, c.inAvailable);
        EXPECT_EQ(ZoomOut().interactable, c.outAvailable);
    }
    // The limits act only through the buttons: the size itself is not clamped.
    Get<MinimapUI>("Minimap").Zoom(true);
    EXPECT_FLOAT_EQ(MapCamera().orthographicSize, 75);
}

TEST_F(MinimapTest, EveryEventOfADragToTheUpperRightStepsTwoAlongXAndZ) {
    Open();
    const Vector3 start = CameraAt();
    Press({400, 300});
    MoveTo({410, 310});  // begins the drag on the surface; this frame's gesture event came first
    EXPECT_TRUE(Get<GestureTarget>("Surface").Dragging());
    EXPECT_EQ(CameraAt(), start);
    Vector3 expected = start;
    // The direction is taken from the touch-down point: turning back, short of it, still pans on.
    for (Vector2 p : {Vector2{430, 330}, Vector2{470, 370}, Vector2{425, 322}}) {
        MoveTo(p);
        expected += Vector3{2, 0, 2};
        EXPECT_EQ(CameraAt(), expected);
    }
    EXPECT_EQ(LogLines("1"), 0);
    Release();  // the gesture's last event pans too, and logs its finger count
    EXPECT_EQ(CameraAt(), (expected + Vector3{2, 0, 2}));
    EXPECT_EQ(LogLines("1"), 1);
    EXPECT_FALSE(Get<GestureTarget>("Surface").Dragging());
}

TEST_F(MinimapTest, ADragThatBeginsOutsideTheSurfacePansNothing) {
    Open();
    const Vector3 start = CameraAt();
    Press({100, 100});
    for (Vector2 p : {Vector2{250, 200}, Vector2{400, 300}, Vector2{450, 350}}) MoveTo(p);
    Release();
    EXPECT_EQ(CameraAt(), start);
    EXPECT_EQ(LogLines("1"), 0);
}

TEST_F(MinimapTest, ASurfaceHiddenMidDragForgetsThatDrag) {
    Open();
    Press({400, 300});
    MoveTo({420, 300});
    Find("Minimap")->SetActive(false);
    Release();  // the hidden surface never hears this end
    Find("Minimap")->SetActive(true);
    const Vector3 start = CameraAt();
    Press({100, 100});
    MoveTo({400, 300});
    MoveTo({450, 300});
    Release();
    EXPECT_EQ(CameraAt(), start);
}

TEST_F(MinimapTest, BordersHoldThePanInsideTheirRanges) {
    // x within -10…36; z within 0…100, which the bus at z -40 stands outside of.
    Open(150, R"(, "leftRightBorder": [36, -10], "upDownBorder": [0, 100])");
    DragOnSurface({1, 0}, 5);
    EXPECT_EQ(CameraAt(), (Vector3{36, 200, -40}));  // 32, 34, 36, then held
    // Outside a range the camera is not pulled in, and cannot move further out.
    DragOnSurface({0, -1}, 2);
    EXPECT_EQ(CameraAt(), (Vector3{36, 200, -40}));
    DragOnSurface({-1, 1}, 2);
    EXPECT_EQ(CameraAt(), (Vector3{32, 200, -36}));
}

TEST(GestureTargetPanStep, EightDirectionsInWorldAxesWithDiagonalsNotNormalised) {
    const struct {
        Vector2 movement;
        Vector3 step;
    } cases[] = {
        {{50, 0}, {1, 0, 0}},    {{-50, 0}, {-1, 0, 0}},  {{0, 50}, {0, 0, 1}},    {{0, -50}, {0, 0, -1}},
        {{-40, 40}, {-1, 0, 1}}, {{40, 40}, {1, 0, 1}},   {{40, -40}, {1, 0, -1}}, {{-40, -40}, {-1, 0, -1}},
        {{1, 1000}, {0, 0, 1}},  {{100, 20}, {1, 0, 0}},  {{0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GestureTarget::PanStep(c.movement), c.step) << c.movement.x << ", " << c.movement.y;
}

class MinimapControllerTest : public InterfaceTest {};

TEST_F(MinimapControllerTest, OneCameraOnAtATimeAndAnIndexOutsideTheListLeavesAllOff) {
    LoadObjects(R"(
  {"id": "c0", "name": "Cam0", "components": [{"type": "Camera"}]},
  {"id": "c1", "name": "Cam1", "components": [{"type": "Camera"}]},
  {"id": "c2", "name": "Cam2", "active": false, "components": [{"type": "Camera", "enabled": false}]},
  {"id": "controller", "name": "Controller", "components": [{"type": "MinimapController",
    "minimapCameras": [{"ref": "c0", "component": "Camera"}, {"ref": "c1", "component": "Camera"},
                       {"ref": "c2", "component": "Camera"}]}]})");
    Frame();
    MinimapController* controller = MinimapController::Instance();
    ASSERT_NE(controller, nullptr);
    auto on = [&] {
        std::vector<bool> state;
        for (const char* name : {"Cam0", "Cam1", "Cam2"}) {
            const engine::Camera& c = Get<engine::Camera>(name);
            EXPECT_EQ(c.enabled(), c.gameObject().activeSelf()) << name;
            state.push_back(c.enabled());
        }
        return state;
    };
    controller->EnableMinimapCamera(2);
    EXPECT_EQ(on(), (std::vector<bool>{false, false, true}));
    controller->EnableMinimapCamera(0);
    EXPECT_EQ(on(), (std::vector<bool>{true, false, false}));
    for (int outside : {3, -1}) {
        controller->EnableMinimapCamera(outside);
        EXPECT_EQ(on(), (std::vector<bool>{false, false, false})) << outside;
    }
}

TEST_F(MinimapControllerTest, ANewerControllerDestroysTheOlderOnesObject) {
    LoadObjects(R"({"id": "a", "name": "First", "components": [{"type": "MinimapController"}]})");
    Frame();
    engine::Ref<MinimapController> first = MinimapController::Instance();
    GameObject* second = GameObject::Create("Second");
    auto* newer = second->AddComponent<MinimapController>();
    EXPECT_FALSE(first);  // destroyed at once, inside the newcomer's Awake
    EXPECT_EQ(MinimapController::Instance(), newer);
    engine::DestroyImmediate(second);
    EXPECT_EQ(MinimapController::Instance(), nullptr);
}

}  // namespace
