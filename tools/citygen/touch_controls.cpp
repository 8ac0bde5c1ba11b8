// The city bus's on-screen controls in the driving scene: the vehicle package's
// VehicleTouchControls with a steering wheel or arrows on the left (above the minimap) and the
// pedals, handbrake and horn on the right (above the return button and below the parking aid),
// the camera button under the wallet. Sized for a thumb on the 1280 × 720 reference layout;
// nothing covers the minimap or the timer.
#include <string>
#include <vector>

#include "citygen/hud.h"
#include "citygen/scene_kit.h"
#include "citygen/ui_kit.h"

namespace citygen {

namespace {

const Rgba kPad{0.12, 0.14, 0.18, 0.55};

Json Touch(const std::string& method) { return Binding("hud_touch", "VehicleTouchControls", method); }

UiObj Held(const std::string& id, const std::string& caption, double ax, double ay, double x, double y, double w, double h,
           const std::string& down, const std::string& up, Rgba colour = kPad) {
    UiObj b = Box(id, caption, ax, ay, x, y, w, h);
    b.Add(ImageC(colour));
    b.Add(Json{{"type", "HoldButton"},
               {"targetGraphic", Ref(id, "Image")},
               {"onPress", Json::array({Touch(down)})},
               {"onRelease", Json::array({Touch(up)})}});
    UiObj label = FullScreen(id + "_label", "Text");
    label.Add(TextC(caption, 24));
    b.Child(label);
    return b;
}

}  // namespace

UiObj BusTouchControls() {
    UiObj t = FullScreen("hud_touch", "Touch Controls");
    t.Add(Json{{"type", "VehicleTouchControls"},
               {"panel", Ref("hud_touch_panel")},
               {"steeringWheel", Ref("hud_touch_wheel", "SteeringWheel")},
               {"wheelObject", Ref("hud_touch_wheel")},
               {"arrowsObject", Ref("hud_touch_arrows")}});
    UiObj panel = FullScreen("hud_touch_panel", "Controls");
    // Full screen but not a raycast target itself: only the controls take touches.
    // It turns about its own centre: the pivot sits in the middle.
    UiObj wheel = Box("hud_touch_wheel", "Steering Wheel", 0, 0, 20 + 110, 262 + 110, 220, 220);
    wheel.Pivot(0.5, 0.5);
    wheel.Add(ImageC({0.12, 0.14, 0.18, 0.5})).Add(Json{{"type", "SteeringWheel"}, {"maxSteerAngle", 200}, {"releaseSpeed", 400}});
    UiObj rim = Box("hud_touch_wheel_rim", "Rim", 0.5, 0.5, 0, 0, 168, 168);
    rim.Rotate(45).Add(ImageC({0.25, 0.27, 0.32, 0.75}, false));
    wheel.Child(rim);
    wheel.Child(Box("hud_touch_wheel_spoke", "Spoke", 0.5, 0.5, 0, 0, 180, 24).Add(ImageC({0.85, 0.86, 0.9, 0.9}, false)));
    wheel.Child(Box("hud_touch_wheel_top", "Top Mark", 0.5, 1, 0, -8, 24, 38).Add(ImageC({1, 0.8, 0.15}, false)));
    panel.Child(wheel);
    UiObj arrows = Box("hud_touch_arrows", "Arrows", 0, 0, 20, 260, 250, 150);
    arrows.Child(Held("hud_touch_left", "<", 0, 0, 0, 0, 118, 150, "LeftDown", "LeftUp"));
    arrows.Child(Held("hud_touch_right", ">", 1, 0, 0, 0, 118, 150, "RightDown", "RightUp"));
    panel.Child(arrows);
    panel.Child(Held("hud_touch_gas", "GAS", 1, 0, -16, 84, 120, 165, "GasDown", "GasUp", {0.15, 0.55, 0.25, 0.6}));
    panel.Child(Held("hud_touch_brake", "BRAKE", 1, 0, -146, 84, 120, 130, "BrakeDown", "BrakeUp", {0.65, 0.18, 0.15, 0.6}));
    panel.Child(Held("hud_touch_handbrake", "P", 1, 0, -276, 84, 100, 90, "HandbrakeDown", "HandbrakeUp"));
    UiObj horn = ButtonObj("hud_touch_horn", "HORN", 1, 0, -276, 184, 100, 56, {Touch("Horn")}, kPad);
    panel.Child(horn);
    panel.Child(ButtonObj("hud_touch_camera", "CAM", 1, 1, -16, -72, 110, 48, {Touch("NextCamera")}, kPad));
    t.Child(panel);
    return t;
}

}  // namespace citygen
