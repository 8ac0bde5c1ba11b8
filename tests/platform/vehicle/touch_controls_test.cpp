// The bus's on-screen controls: shown on a touch screen or when chosen, the steering scheme from
// "ControlType", several controls held at once, joined with the keys, and out of the way of a
// scripted driver.
#include "platform/core/prefs.h"
#include "platform/kit/kit.h"
#include "platform/vehicle/touch_controls.h"
#include "vehicle_fixture.h"

namespace {

using engine::Input;
using engine::PlayerPrefs;
using engine::PlayerVehicleControls;

// The touch-screen and accelerometer flags, the saved preferences and the on-screen demand are
// static and outlive a test. The constructor therefore starts each test with nothing saved and no
// touch hardware, and the destructor clears the demand, so that a button still held at the end of
// one test cannot drive the bus of the next.
class TouchControlsTest : public testing_support::BusTest {
protected:
    TouchControlsTest() {
        PlayerPrefs::DeleteAll();
        Input::SetTouchScreenPresent(false);
        Input::SetAccelerometerPresent(false);
    }
    ~TouchControlsTest() override {
        PlayerVehicleControls::SetOnScreen({});
        Input::SetTouchScreenPresent(false);
        Input::SetAccelerometerPresent(false);
    }
    // Builds the component by hand, with panel, wheel and arrows as separate objects so that each
    // one's active flag can be read by itself. Tests save their preferences before calling this. A
    // second call overwrites the three pointers, so the earlier objects must be destroyed first,
    // as the table test does.
    engine::VehicleTouchControls* Controls() {
        auto* o = engine::GameObject::Create("Touch");
        panel_ = engine::GameObject::Create("Panel");
        wheel_ = engine::GameObject::Create("Wheel");
        arrows_ = engine::GameObject::Create("Arrows");
        auto* c = o->AddComponent<engine::VehicleTouchControls>();
        c->panel = panel_;
        c->wheelObject = wheel_;
        c->arrowsObject = arrows_;
        c->steeringWheel = wheel_->AddComponent<engine::SteeringWheel>();
        return c;
    }
    engine::GameObject *panel_ = nullptr, *wheel_ = nullptr, *arrows_ = nullptr;
};

TEST_F(TouchControlsTest, ShownOnATouchScreenOrWhenChosenWithTheSchemeOfControlType) {
    struct Case {
        const char* what;
        bool touchScreen;
        int touchSetting, controlType;  // -1: not saved
        bool shown, wheel, arrows;
    } cases[] = {
        {"desktop, nothing chosen", false, -1, -1, false, true, false},
        {"desktop, chosen in the settings", false, 3, 1, true, false, true},
        {"touch screen", true, -1, -1, true, true, false},
        {"touch screen, arrows", true, -1, 1, true, false, true},
        {"tilt without an accelerometer: the wheel", true, -1, 3, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteAll();
        // A setting of -1 leaves the key absent after DeleteAll, so those rows check what the
        // component falls back to.
        if (c.touchSetting >= 0) PlayerPrefs::SetInt("TouchControls", c.touchSetting);
        if (c.controlType >= 0) PlayerPrefs::SetInt("ControlType", c.controlType);
        Input::SetTouchScreenPresent(c.touchScreen);
        auto* controls = Controls();
        Frame();
        EXPECT_EQ(controls->shown(), c.shown);
        EXPECT_EQ(panel_->activeSelf(), c.shown);
        // The scheme is chosen even while the controls are hidden: in the first row the panel is
        // inactive, yet the wheel object's own flag is on.
        EXPECT_EQ(wheel_->activeSelf(), c.wheel);
        EXPECT_EQ(arrows_->activeSelf(), c.arrows);
        // Hidden controls send nothing, whatever is pressed.
        controls->GasDown();
        Frame();
        EXPECT_EQ(PlayerVehicleControls::onScreen().throttle, c.shown ? 1.0f : 0.0f);
        controls->GasUp();
        // The component's object goes as well as the three parts. Left alive, it would run beside
        // the next row's component, and both share the one static demand.
        for (auto* o : {&controls->gameObject(), panel_, wheel_, arrows_}) engine::DestroyImmediate(o);
    }
}

TEST_F(TouchControlsTest, AChangedChoiceHidesAndShowsThemAndHidingLetsGoOfWhatWasHeld) {
    PlayerPrefs::SetInt("TouchControls", 3);
    auto* controls = Controls();
    Frame();
    controls->GasDown();
    controls->LeftDown();
    Frame();
    EXPECT_EQ(PlayerVehicleControls::onScreen().throttle, 1.0f);
    PlayerPrefs::SetInt("TouchControls", 0);
    // Neither GasUp nor LeftUp is called before this, so the zeros checked below can only come
    // from the hiding itself.
    controls->ApplySettings();
    Frame();
    EXPECT_FALSE(panel_->activeSelf());
    EXPECT_EQ(PlayerVehicleControls::onScreen().throttle, 0.0f);
    // Shown again, nothing is still held: the fingers went up while the buttons were hidden.
    PlayerPrefs::SetInt("TouchControls", 3);
    controls->ApplySettings();
    Frame();
    EXPECT_TRUE(panel_->activeSelf());
    EXPECT_EQ(PlayerVehicleControls::onScreen().throttle, 0.0f);
    EXPECT_EQ(PlayerVehicleControls::onScreen().steer, 0.0f);
}

TEST_F(TouchControlsTest, FingersOnPedalAndArrowAtOnceDriveTheBusAndKeysStillWork) {
    LoadBus();
    bus->StartEngineInstantly();
    PlayerPrefs::SetInt("TouchControls", 3);
    PlayerPrefs::SetInt("ControlType", 1);
    auto* controls = Controls();
    Frame();
    // The bus sets off along +z, so a right turn shows as growing x.
    const float x0 = bus->transform().position().x;
    controls->GasDown();
    controls->RightDown();
    Seconds(4);
    EXPECT_GT(bus->speed(), 8);
    EXPECT_GT(bus->inputs().steer, 0.5f);
    EXPECT_GT(bus->transform().position().x, x0 + 1) << "turned right";
    controls->RightUp();
    controls->GasUp();
    controls->HandbrakeDown();
    Seconds(1);
    EXPECT_EQ(bus->inputs().handbrake, 1);
    controls->HandbrakeUp();
    // A key beside the controls: the stronger demand wins either way.
    Input::InjectKey(engine::KeyCode::LeftArrow, true);
    Seconds(1);
    EXPECT_LT(bus->inputs().steer, -0.5f);
    Input::InjectKey(engine::KeyCode::LeftArrow, false);

    // A scripted driver takes over: the controls' demands no longer reach the bus.
    auto* script = Drive();
    script->Set(0, 0, 1, 1);
    // The pedal goes down while the script brakes. If the two were joined, the bus would be asked
    // to pull, so a speed near zero shows that only the script is heard. The pedal is never
    // released here; the fixture's destructor clears it.
    controls->GasDown();
    Seconds(2);
    EXPECT_NEAR(bus->speed(), 0, 1);
}

}  // namespace
