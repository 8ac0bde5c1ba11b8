/*
 * Injects raw device events and checks what the polling interface reports frame by frame. Keys,
 * buttons, touches, mouse motion and text are queued by the Inject calls and become visible when
 * the next frame runs, so almost every step is an injection, a frame and then the checks. The
 * tests cover key edges, eased and raw axes, gamepad and mouse axes, touch lists and the merged
 * pointer stream. All of this state is static, which is why the fixture resets it before and after
 * each test.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;

// The reset in the destructor keeps held keys or touches from leaking into whichever test runs
// next. The input system is a member, so it exists before the first frame of any test body.
class InputTest : public testing_support::EngineTest {
protected:
    InputTest() { Input::Reset(); }
    ~InputTest() override { Input::Reset(); }
    engine::InputSystem input_{engine()};
};

TEST_F(InputTest, KeyEdgesLastOneFrameAndHeldStaysUntilRelease) {
    Input::InjectKey(KeyCode::R, true);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
    EXPECT_TRUE(Input::GetKey(KeyCode::R));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::R));
    Input::InjectKey(KeyCode::R, true);  // an auto-repeat changes nothing
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::R));
    EXPECT_TRUE(Input::GetKey(KeyCode::R));
    Input::InjectKey(KeyCode::R, false);
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::R));
    EXPECT_FALSE(Input::GetKey(KeyCode::R));
    // With no new event the release edge has to vanish by itself, one frame after it appeared.
    Frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::R));
}

TEST_F(InputTest, PressAndReleaseBetweenTwoFramesAreSeenInConsecutiveFrames) {
    // Both events arrive before any frame has run. If they were simply applied in turn, the key
    // would end up released and the press would be lost, so the release is held back: the first
    // frame shows the press, the second the release.
    Input::InjectKey(KeyCode::Space, true);
    Input::InjectKey(KeyCode::Space, false);
    Input::InjectMouseButton(0, true);
    Input::InjectMouseButton(0, false);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, KeyAxesRawAndEasedWithSnapOnReversal) {
    Input::InjectKey(KeyCode::D, true);
    Frame();
    // The raw axis jumps to its full value in the first frame, while the eased one is still
    // climbing.
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    Frames(9);  // ten frames at 3 units a second of unscaled time, the first eased with the previous dt
    // Checked as a range, since the first step uses the previous frame's time step and the sum is
    // not exact.
    float eased = Input::GetAxis("Horizontal");
    EXPECT_GT(eased, 0.4f);
    EXPECT_LT(eased, 0.55f);
    // Held long enough to reach the end of the range, where the value must stop at 1.
    Frames(30);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);

    // Release and opposite press fall in the same frame, with the eased value at 1. The snap sets
    // it to zero first and then takes one small step to the negative side. Easing down from 1
    // would still leave a positive value after one frame.
    Input::InjectKey(KeyCode::D, false);
    Input::InjectKey(KeyCode::LeftArrow, true);
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_LT(Input::GetAxis("Horizontal"), 0.0f);  // snapped through zero, not eased down from 1
    EXPECT_GT(Input::GetAxis("Horizontal"), -0.1f);

    Input::InjectKey(KeyCode::W, true);
    Input::InjectKey(KeyCode::S, true);
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);  // both directions cancel
}

TEST_F(InputTest, AxesEaseAtTimeScaleZero) {
    // Axes ease in unscaled time, so a frozen game clock must not stop the climb to 1.
    engine().time().timeScale = 0;
    Input::InjectKey(KeyCode::UpArrow, true);
    Frames(40);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
}

TEST_F(InputTest, StickFeedsAxesPastItsDeadZoneUnlessKeysAreHeld) {
    Input::SetGamepadConnected(true);
    // 0.1 lies inside the dead zone and reads as zero. The -0.6 that follows is outside it and
    // comes through unchanged, with no rescaling for the zone, and at once on the eased axis too.
    Input::InjectGamepadAxis(engine::GamepadAxis::LeftX, 0.1f);
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    Input::InjectGamepadAxis(engine::GamepadAxis::LeftX, -0.6f);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -0.6f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.6f);
    // The stick still stands at -0.6. The key replaces it instead of being added to it, which
    // would have given 0.4.
    Input::InjectKey(KeyCode::D, true);
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);

    Input::InjectGamepadAxis(engine::GamepadAxis::TriggerLeft, -1.0f);
    EXPECT_EQ(Input::GetGamepadAxis(engine::GamepadAxis::TriggerLeft), 0.0f);  // triggers are 0…1
    // No frame runs after this: disconnecting is enough to make the axis read zero, although the
    // stick was left at -0.6.
    Input::SetGamepadConnected(false);
    EXPECT_EQ(Input::GetGamepadAxis(engine::GamepadAxis::LeftX), 0.0f);
}

TEST_F(InputTest, MouseAxesAreThisFramesMotionAndWheel) {
    // This frame only sets the starting point, so that the motion measured next is known.
    Input::InjectMouseMove({100, 100});
    Frame();
    Input::InjectMouseMove({130, 80});
    Input::InjectScroll(2);
    Frame();
    // Motion is scaled by 0.1: 30 px to the right gives 3 and 20 px down in y gives -2. The wheel
    // uses the same factor, so 2 becomes 0.2.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(130, 80, 0));
    // No new events, so motion and wheel fall back to zero instead of repeating the last frame.
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
}

TEST_F(InputTest, UnknownAxisReadsZeroAndLogsOnce) {
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Throttle"), 0.0f);
    // Two reads of the same unknown name, one eased and one raw, share a single error, so polling
    // a wrong name each frame does not flood the log.
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "Throttle"));
}

TEST_F(InputTest, TouchPhasesPositionsAndDeltas) {
    Input::InjectTouch(7, TouchPhase::Began, {10, 10});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);

    // Two moves within one frame merge into one touch entry: from (10, 10) over (14, 10) to (20,
    // 13) makes a delta of (10, 3).
    Input::InjectTouch(7, TouchPhase::Moved, {14, 10});
    Input::InjectTouch(7, TouchPhase::Moved, {20, 13});
    Input::InjectTouch(3, TouchPhase::Began, {50, 50});
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{10, 3}));  // both moves of the frame
    EXPECT_EQ(Input::GetTouch(1).fingerId, 3);                      // touch-down order

    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2{});

    // An ended touch remains in the list for one frame so that its end can be seen, and disappears
    // in the next. Finger 3 then moves up to index 0, so an index does not identify a finger over
    // time; fingerId does.
    Input::InjectTouch(7, TouchPhase::Ended, {20, 13});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch

    Input::InjectTouch(9, TouchPhase::Moved, {1, 1});  // never went down
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, MouseStandsInForOneTouchInThePointerStream) {
    Input::InjectMouseMove({5, 5});
    Input::InjectMouseButton(0, true);
    Frame();
    // The pressed mouse appears as a pointer with a reserved id, while the list of real touches
    // stays empty.
    ASSERT_EQ(Input::Pointers().size(), 1u);
    EXPECT_EQ(Input::Pointers()[0].id, Input::kMousePointerId);
    EXPECT_EQ(Input::Pointers()[0].phase, TouchPhase::Began);
    EXPECT_EQ(Input::touchCount(), 0);  // real touches only

    Input::InjectMouseMove({9, 8});
    Frame();
    EXPECT_EQ(Input::Pointers()[0].phase, TouchPhase::Moved);
    // Pointer deltas are in pixels, (5, 5) to (9, 8), without the scaling that the mouse axes
    // apply.
    EXPECT_EQ(Input::Pointers()[0].delta, (Vector2{4, 3}));
    Frame();
    EXPECT_EQ(Input::Pointers()[0].phase, TouchPhase::Stationary);

    // The mouse button is still down here, yet the stream holds one pointer: a real touch hides
    // the mouse instead of joining it.
    Input::InjectTouch(1, TouchPhase::Began, {100, 100});
    Frame();
    ASSERT_EQ(Input::Pointers().size(), 1u);
    EXPECT_EQ(Input::Pointers()[0].id, 1);  // touches take over from the mouse

    Input::InjectTouch(1, TouchPhase::Ended, {100, 100});
    Input::InjectMouseButton(0, false);
    // Two frames are needed, since the first still carries the pointers in their ending phase.
    Frame();
    Frame();
    EXPECT_TRUE(Input::Pointers().empty());
}

TEST_F(InputTest, DeviceReadingsAndTypedText) {
    EXPECT_EQ(Input::acceleration(), engine::Vector3::zero());
    // The setters for acceleration and screen size take effect at once, without a frame, unlike
    // the injected text below.
    Input::SetAcceleration({0.1f, -1, 0});
    EXPECT_EQ(Input::acceleration(), engine::Vector3(0.1f, -1, 0));
    Input::SetScreenSize(1920, 1080);
    EXPECT_EQ(Input::screenWidth(), 1920);
    EXPECT_EQ(Input::screenHeight(), 1080);

    Input::InjectText("ab");
    // Pieces injected before the same frame are joined in order. The second is a non-ASCII
    // character, which must come through whole; the next frame starts with empty text again.
    Input::InjectText("ç");
    Frame();
    EXPECT_EQ(Input::inputString(), "abç");
    Frame();
    EXPECT_EQ(Input::inputString(), "");
}

}  // namespace
