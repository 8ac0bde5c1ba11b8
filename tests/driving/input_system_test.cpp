// InputSystem: the steering scheme each "ControlType" gives, the on-screen operations, the keys
// beside them, and the hand-over to the kit vehicle that starts at the end of the first frame.
#include <cmath>

#include "driving/input_system.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics_fixture.h"
#include "platform/ui/ui.h"

namespace {

using engine::Input;
using engine::KeyCode;

class InputSystemTest : public testing_support::PhysicsTest {
protected:
    InputSystemTest() {
        engine::PlayerPrefs::DeleteAll();
        Input::Reset();
        Input::SetKeyboardPresent(false);
        Input::SetAccelerometerPresent(false);
        Input::SetAcceleration({});
    }
    ~InputSystemTest() override {
        Input::Reset();
        Input::SetKeyboardPresent(true);
        Input::SetAccelerometerPresent(false);
        Input::SetAcceleration({});
    }

    // The yard's rig: the input on an object with the horn and camera manager, the wheel and
    // arrow objects (both shown, as a scene might leave them), and a kit truck.
    InputSystem* Rig(bool withCar = true) {
        rig_ = engine::GameObject::Create("Rig");
        wheelObject_ = engine::GameObject::Create("Wheel");
        wheel_ = wheelObject_->AddComponent<engine::SteeringWheel>();
        arrows_ = engine::GameObject::Create("Arrows");
        rig_->AddComponent<engine::KitHorn>();
        cams_ = rig_->AddComponent<engine::CameraManager>();
        for (int i = 0; i < 2; ++i) cams_->cameras.push_back(engine::GameObject::Create("Cam" + std::to_string(i)));
        auto* in = rig_->AddComponent<InputSystem>();
        in->steeringWheel = wheel_;
        in->sWheel = wheelObject_;
        in->arrowKeys = arrows_;
        if (withCar) {
            auto* truck = engine::GameObject::Create("Truck");
            Body(truck, 8000);
            car_ = truck->AddComponent<engine::CarController>();
        }
        return in;
    }

    engine::GameObject* rig_ = nullptr;
    engine::GameObject* wheelObject_ = nullptr;
    engine::GameObject* arrows_ = nullptr;
    engine::SteeringWheel* wheel_ = nullptr;
    engine::CameraManager* cams_ = nullptr;
    engine::CarController* car_ = nullptr;
    engine::InputSystem devices_{engine()};  // turns injected keys into each frame's state
};

TEST_F(InputSystemTest, EachControlTypeChoosesItsSteeringAndShowsItsControls) {
    struct Case {
        const char* what;
        int controlType;  // -1: nothing saved
        bool accelerometer;
        bool wheelShown, arrowsShown, wheelSteers, tiltSteers;
    } cases[] = {
        {"nothing saved", -1, false, true, false, true, false},
        {"0 wheel", 0, false, true, false, true, false},
        {"1 arrows", 1, false, false, true, false, false},
        {"2 unknown: scene state kept", 2, false, true, true, false, false},
        {"3 tilt", 3, true, false, false, false, true},
        {"3 tilt without an accelerometer: the wheel", 3, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::PlayerPrefs::DeleteAll();
        if (c.controlType >= 0) engine::PlayerPrefs::SetInt("ControlType", c.controlType);
        Input::SetAccelerometerPresent(c.accelerometer);
        InputSystem* in = Rig();
        Frame();
        EXPECT_EQ(wheelObject_->activeSelf(), c.wheelShown);
        EXPECT_EQ(arrows_->activeSelf(), c.arrowsShown);
        EXPECT_EQ(in->sWheelControl, c.wheelSteers);
        EXPECT_EQ(in->accelInput, c.tiltSteers);
        EXPECT_EQ(in->controllType, InputType::Mobile);
        EXPECT_EQ(in->controller.get(), car_);
        for (auto* o : {rig_, wheelObject_, arrows_, &car_->gameObject()}) engine::DestroyImmediate(o);
    }
}

TEST_F(InputSystemTest, NothingReachesTheVehicleBeforeTheEndOfTheFirstFrameAndNothingWithoutOne) {
    InputSystem* in = Rig();
    in->Throttle();
    in->Brake(true);
    // The first frame: Start and Update run, the controller is found only at its end.
    Frame();
    EXPECT_EQ(car_->throttle(), 0);
    EXPECT_FALSE(car_->handbrake());
    Frame();
    EXPECT_EQ(car_->throttle(), 1);
    EXPECT_TRUE(car_->handbrake());

    // A scene without a kit vehicle: no controller, no hand-over, no error.
    engine::DestroyImmediate(&car_->gameObject());
    InputSystem* alone = Rig(false);
    alone->Throttle();
    log_.Clear();
    Frames(5);
    EXPECT_EQ(alone->controller.get(), nullptr);
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

TEST_F(InputSystemTest, SteerStepsTowardsFullLockAndReleaseSnapsBack) {
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    engine::PlayerPrefs::SetInt("ControlType", type);
    InputSystem* in = Rig();
    Frames(2);
    in->Steer(true);
    EXPECT_NEAR(in->steerInput, 1.0f / 6, 1e-4f);  // a tenth of a second's worth at 60 frames
    in->Steer(true);
    EXPECT_NEAR(in->steerInput, 1.0f / 6 + (5.0f / 6) / 6, 1e-4f);
    Frame();
    EXPECT_NEAR(car_->steer(), in->steerInput, 1e-6f);
    in->SteerRelease();
    EXPECT_EQ(in->steerInput, 0);
    in->Steer(false);
    EXPECT_NEAR(in->steerInput, -1.0f / 6, 1e-4f);
    Frame();
    EXPECT_NEAR(in->steerInput, -1.0f / 6, 1e-4f) << "nothing else steers in this scheme";
    for (auto* o : {rig_, wheelObject_, arrows_, &car_->gameObject()}) engine::DestroyImmediate(o);
  }
}

TEST_F(InputSystemTest, InWheelOrTiltModeSteerHasNoLastingEffect) {
    for (bool tilt : {false, true}) {
        SCOPED_TRACE(tilt ? "tilt" : "wheel");
        engine::PlayerPrefs::SetInt("ControlType", tilt ? 3 : 0);
        Input::SetAccelerometerPresent(tilt);
        Input::SetAcceleration({0.05f, 0, 0});
        InputSystem* in = Rig();
        Frames(2);
        Frames(240);  // the tilt filter settles (half a second's smoothing)
        const float settled = in->steerInput;
        in->Steer(false);
        in->Steer(false);
        EXPECT_LT(in->steerInput, settled);
        Frame();
        EXPECT_NEAR(in->steerInput, settled, tilt ? 0.02f : 1e-6f);
        if (tilt) {
            // 0.05 g sideways is half lock with the default gain of 10.
            EXPECT_NEAR(settled, 0.5f, 0.02f);
        } else {
            EXPECT_EQ(settled, 0);
        }
        for (auto* o : {rig_, wheelObject_, arrows_, &car_->gameObject()}) engine::DestroyImmediate(o);
    }
}

TEST_F(InputSystemTest, ReverseToggledWhileThrottleHeldKeepsTheDirectionUntilPressedAgain) {
    InputSystem* in = Rig();
    auto* image = engine::GameObject::Create("Reverse")->AddComponent<engine::Image>();
    in->reverseImage = image;
    engine::Sprite on, off;
    in->reverseOnSprite = &on;
    in->reverseOffSprite = &off;
    Frames(2);
    in->Throttle();
    Frame();
    EXPECT_EQ(car_->throttle(), 1);
    in->ToggleReversing();
    EXPECT_TRUE(in->reversing);
    EXPECT_EQ(image->sprite.get(), &on);
    Frame();
    EXPECT_EQ(car_->throttle(), 1) << "toggling alone must not change direction";
    in->ThrottleRelease();
    in->Throttle();
    Frame();
    EXPECT_EQ(car_->throttle(), -1);
    in->ToggleReversing();
    EXPECT_EQ(image->sprite.get(), &off);
    in->ThrottleRelease();
    Frame();
    EXPECT_EQ(car_->throttle(), 0);
}

TEST_F(InputSystemTest, KeysDriveBesideTheTouchControlsOnAMachineWithAKeyboard) {
    Input::SetKeyboardPresent(true);
    InputSystem* in = Rig();
    Frames(2);
    ASSERT_EQ(in->controllType, InputType::Mobile);
    // A finger on the brake button, then a key: both act, and letting the key go clears only
    // what it held.
    in->Brake(true);
    Input::InjectKey(KeyCode::UpArrow, true);
    Frame();
    EXPECT_EQ(car_->throttle(), 1);
    EXPECT_TRUE(car_->handbrake());
    Input::InjectKey(KeyCode::UpArrow, false);
    Frame();
    EXPECT_EQ(car_->throttle(), 0);
    EXPECT_TRUE(car_->handbrake()) << "the key must not lift the finger's brake";
    in->Brake(false);
    in->Throttle();
    Input::InjectKey(KeyCode::Space, true);
    Frame();
    EXPECT_TRUE(car_->handbrake());
    EXPECT_EQ(car_->throttle(), 1) << "the brake key must not lift the finger's throttle";
    Input::InjectKey(KeyCode::Space, false);
    Frame();
    EXPECT_FALSE(car_->handbrake());
    Input::InjectKey(KeyCode::R, true);
    Frame();
    EXPECT_TRUE(in->reversing);
    Input::InjectKey(KeyCode::R, false);
    Input::InjectKey(KeyCode::C, true);
    Frame();
    EXPECT_EQ(cams_->current, 1);
    EXPECT_TRUE(cams_->cameras[1]->activeSelf());

    // Without a keyboard the keys are not read at all.
    Input::InjectKey(KeyCode::C, false);
    Frame();
    Input::SetKeyboardPresent(false);
    Input::InjectKey(KeyCode::C, true);
    Input::InjectKey(KeyCode::Space, true);
    Frame();
    EXPECT_EQ(cams_->current, 1);
    EXPECT_FALSE(car_->handbrake());
}

}  // namespace
