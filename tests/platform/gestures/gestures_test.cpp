/*
 * Plays scripted touches into the input system and checks which gestures come out, in which order
 * and with what data. The swipe direction is tested on its own as a pure function of a vector. For
 * the rest, a fixture puts a manager, a drag recognizer and a tap recognizer on one object and
 * records each event from the global gesture event. Touches are queued first and take effect when
 * a frame runs, so the grouping of touches into frames is part of each test. Input and the gesture
 * event are static and shared between tests, so the fixture cleans them up on both ends.
 */
#include "platform/gestures/gestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

using engine::Gesture;
using engine::Input;
using engine::TouchPhase;
using engine::Vector2;
using Dir = Gesture::SwipeDirection;

// Eight sectors of 45 degrees are centred on the multiples of 45. A border belongs to the sector
// below it, so 22.5 is Right and 67.5 is UpRight. By that rule 337.5 would be DownRight, but it
// goes to Right, which therefore owns both of its borders.
TEST(SwipeDirection, EveryBorderGoesToTheSmallerSectorAnd337_5ToRight) {
    struct Case {
        double degrees;
        Dir expected;
    } cases[] = {
        // borders
        {22.5, Dir::Right}, {67.5, Dir::UpRight}, {112.5, Dir::Up}, {157.5, Dir::UpLeft},
        {202.5, Dir::Left}, {247.5, Dir::DownLeft}, {292.5, Dir::Down}, {337.5, Dir::Right},
        // just past each border
        {22.6, Dir::UpRight}, {67.6, Dir::Up}, {112.6, Dir::UpLeft}, {157.6, Dir::Left},
        {202.6, Dir::DownLeft}, {247.6, Dir::Down}, {292.6, Dir::DownRight}, {337.4, Dir::DownRight},
        // sector centres
        {0, Dir::Right}, {45, Dir::UpRight}, {90, Dir::Up}, {135, Dir::UpLeft},
        {180, Dir::Left}, {225, Dir::DownLeft}, {270, Dir::Down}, {315, Dir::DownRight}, {359.9, Dir::Right},
    };
    // Two lengths for each angle show that the size of the vector has no influence on its
    // direction.
    for (const Case& c : cases)
        for (float length : {1.0f, 250.0f}) {
            // Sine and cosine are narrowed to float, so a vector built for a border angle may lie
            // a tiny bit to either side of it. The border rows hold only if GetSwipeDirection
            // absorbs that rounding, yet it must still separate angles 0.1 degree away.
            double r = c.degrees * 3.14159265358979323846 / 180.0;
            Vector2 v{static_cast<float>(std::cos(r) * length), static_cast<float>(std::sin(r) * length)};
            EXPECT_EQ(Gesture::GetSwipeDirection(v), c.expected) << c.degrees << "° at length " << length;
        }
    EXPECT_EQ(Gesture::GetSwipeDirection({0, 0}), Dir::Right);  // the zero vector has angle 0
    EXPECT_EQ(Gesture::GetSwipeDirection({1, 1}), Dir::UpRight);
    EXPECT_EQ(Gesture::GetSwipeDirection({-3, -3}), Dir::DownLeft);
    EXPECT_EQ(Gesture::GetSwipeDirection({0, -2}), Dir::Down);
}

// Values copied out of a gesture while its event is running, so the checks after the touches do
// not depend on the gesture object still being there. The positions are those of the first finger.
struct Seen {
    Gesture::State state;
    int fingers;
    Vector2 position, startPosition;
    bool tap;
    std::string picked;
};

class GestureTest : public testing_support::EngineTest {
protected:
    GestureTest() {
        // Clears whatever an earlier test left in the static input state before the first frame of
        // this one.
        Input::Reset();
        Input::SetScreenSize(800, 600);
        // The handler captures this and hangs on a static event that outlives the fixture, so the
        // connection is kept and removed in the destructor.
        connection_ = engine::GestureManager::OnGestureEvent().Add([this](const Gesture& g) {
            auto* tap = dynamic_cast<const engine::TapGesture*>(&g);
            // A gesture without fingers is recorded with zero positions, and a tap that hit
            // nothing with an empty name, so an empty picked can mean a missed tap or a gesture of
            // another kind; the tap flag distinguishes them.
            seen_.push_back(Seen{g.state, g.fingerCount(), g.fingers.empty() ? Vector2{} : g.fingers[0].position,
                                 g.fingers.empty() ? Vector2{} : g.fingers[0].startPosition, tap != nullptr,
                                 tap && tap->pickObject ? tap->pickObject->name() : ""});
        });
        manager_ = engine().CreateGameObject("gestures");
        manager_->AddComponent<engine::GestureManager>();
        drag_ = manager_->AddComponent<engine::DragRecognizer>();
        tap_ = manager_->AddComponent<engine::TapRecognizer>();
    }
    // Undoes the static registrations while the fixture still exists. The picker is cleared as
    // well because a test may have installed one that captures an object of this test's engine.
    ~GestureTest() override {
        engine::GestureManager::OnGestureEvent().Remove(connection_);
        engine::GestureManager::SetScenePicker(nullptr);
        Input::Reset();
    }
    std::vector<Gesture::State> States() const {
        std::vector<Gesture::State> out;
        for (auto& s : seen_) out.push_back(s.state);
        return out;
    }
    // One call is one frame. To give two fingers an event in the same frame, a test injects the
    // first directly and uses Touch for the second.
    void Touch(TouchPhase phase, Vector2 p, int finger = 0) {
        Input::InjectTouch(finger, phase, p);
        Frame();
    }

    // The input and gesture systems are members, so they are in place before the constructor body
    // adds recognizers and are destroyed only after the destructor body has removed the handlers.
    engine::InputSystem input_{engine()};
    engine::GestureSystem gestures_{engine()};
    engine::GameObject* manager_ = nullptr;
    engine::DragRecognizer* drag_ = nullptr;
    engine::TapRecognizer* tap_ = nullptr;
    std::vector<Seen> seen_;
    engine::Connection connection_;
};

using S = Gesture::State;

TEST_F(GestureTest, DragSequenceBeganChangedPerMovingFrameEnded) {
    // With taps off, anything recorded must come from the drag recognizer.
    tap_->SetEnabled(false);
    std::vector<S> own;
    drag_->OnGesture.Add([&](const engine::DragGesture& g) { own.push_back(g.state); });

    Touch(TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Moved, {103, 100});  // within the 5 px tolerance
    EXPECT_TRUE(seen_.empty());
    // About 22 px from the touch-down point, so the drag begins here and not at the earlier 3 px
    // move.
    Touch(TouchPhase::Moved, {120, 110});
    Touch(TouchPhase::Moved, {140, 120});
    Frame();  // the finger rests: no event
    Touch(TouchPhase::Moved, {160, 130});
    Touch(TouchPhase::Ended, {160, 130});
    EXPECT_EQ(States(), (std::vector<S>{S::Began, S::Changed, S::Changed, S::Ended}));
    EXPECT_EQ(own, States());  // the recognizer's own event sees the same, first
    for (auto& s : seen_) {
        EXPECT_EQ(s.fingers, 1);
        EXPECT_EQ(s.startPosition, (Vector2{100, 100}));  // finger 0's touch-down point
    }
    // Began reports where the finger is when the tolerance is passed; the touch-down point stays
    // available as startPosition. Index 2 is the last Changed, after the resting frame that added
    // no event.
    EXPECT_EQ(seen_[0].position, (Vector2{120, 110}));
    EXPECT_EQ(seen_[2].position, (Vector2{160, 130}));
}

TEST_F(GestureTest, SecondFingerEndsAOneFingerDrag) {
    tap_->SetEnabled(false);
    Touch(TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Moved, {130, 100});
    // The finger count no longer matches the required one, which ends the running drag. The first
    // finger's next move must not start a new one while both are down.
    Touch(TouchPhase::Began, {400, 400}, 1);
    Touch(TouchPhase::Moved, {150, 100});
    EXPECT_EQ(States(), (std::vector<S>{S::Began, S::Ended}));

    seen_.clear();
    drag_->requiredFingerCount = 2;
    // Both fingers are lifted before the next part, so that the two-finger drag starts from fresh
    // touches.
    Touch(TouchPhase::Ended, {150, 100});
    Touch(TouchPhase::Ended, {400, 400}, 1);
    Input::InjectTouch(0, TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Began, {200, 100}, 1);
    // Both fingers travel 40 px in the same frame, which gives a single Began that carries two
    // fingers.
    Input::InjectTouch(0, TouchPhase::Moved, {100, 140});
    Touch(TouchPhase::Moved, {200, 140}, 1);
    ASSERT_EQ(States(), std::vector<S>{S::Began});
    EXPECT_EQ(seen_[0].fingers, 2);
}

TEST_F(GestureTest, NothingIsRecognizedWhileTheManagerOrRecognizerIsOff) {
    tap_->SetEnabled(false);
    // One jump of 100 px: when recognition is on, it yields Began and then Ended, with no Changed
    // because there is just one moving frame.
    auto drag = [&] {
        Touch(TouchPhase::Began, {100, 100});
        Touch(TouchPhase::Moved, {200, 100});
        Touch(TouchPhase::Ended, {200, 100});
    };
    // The two switches are tested one at a time, first the manager off with the recognizer on,
    // then the reverse, so either one alone must be enough to silence the drag.
    manager_->GetComponent<engine::GestureManager>()->SetEnabled(false);
    drag();
    drag_->SetEnabled(false);
    manager_->GetComponent<engine::GestureManager>()->SetEnabled(true);
    drag();
    EXPECT_TRUE(seen_.empty());
    drag_->SetEnabled(true);
    drag();
    EXPECT_EQ(States(), (std::vector<S>{S::Began, S::Ended}));

    // Turned off mid-drag: the gesture is dropped, and no stray end arrives later.
    seen_.clear();
    Touch(TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Moved, {200, 100});
    // Deactivating the object drops the gesture without an end event. After reactivation the
    // finger is still down from before, and lifting it must not produce an Ended for the dropped
    // drag.
    manager_->SetActive(false);
    Touch(TouchPhase::Moved, {300, 100});
    manager_->SetActive(true);
    Touch(TouchPhase::Ended, {300, 100});
    EXPECT_EQ(States(), std::vector<S>{S::Began});
}

TEST_F(GestureTest, TapReportsItsPositionAndPickedObject) {
    engine::GameObject* bus = engine().CreateGameObject("GameObjectTest");
    // Splits the screen at x = 400: the tap at 123 picks the object and the one at 600 picks
    // nothing.
    engine::GestureManager::SetScenePicker([bus](Vector2 p) { return p.x < 400 ? bus : nullptr; });
    Touch(TouchPhase::Began, {120, 80});
    // The wobble is about 3.6 px, below the drag tolerance as well, so the enabled drag recognizer
    // adds nothing and exactly two events are expected.
    Touch(TouchPhase::Moved, {123, 82});  // a small wobble still taps
    Touch(TouchPhase::Ended, {123, 82});
    Touch(TouchPhase::Began, {600, 80});
    Touch(TouchPhase::Ended, {600, 80});
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_TRUE(seen_[0].tap);
    EXPECT_EQ(seen_[0].state, S::Ended);
    EXPECT_EQ(seen_[0].position, (Vector2{123, 82}));
    EXPECT_EQ(seen_[0].picked, "GameObjectTest");
    EXPECT_EQ(seen_[1].picked, "");

    // Too long, or moved too far: no tap.
    seen_.clear();
    Touch(TouchPhase::Began, {120, 80});
    Frames(40);
    Touch(TouchPhase::Ended, {120, 80});
    // The next touch moves 40 px, which would count as a drag and fill seen_. The long press
    // before it did not move, so the recognizer could stay on until here.
    drag_->SetEnabled(false);
    Touch(TouchPhase::Began, {120, 80});
    Touch(TouchPhase::Moved, {160, 80});
    Touch(TouchPhase::Ended, {160, 80});
    EXPECT_TRUE(seen_.empty());
}

TEST_F(GestureTest, GesturesWorkAtTimeScaleZero) {
    tap_->SetEnabled(false);
    // Stands for a paused game, in which scaled time does not advance; recognition must not depend
    // on it.
    engine().time().timeScale = 0;
    Touch(TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Moved, {150, 100});
    Touch(TouchPhase::Ended, {150, 100});
    EXPECT_EQ(States(), (std::vector<S>{S::Began, S::Ended}));
}

// The minimap's arrangement: a drag surface of the interface tells whether a drag began on it, and
// the global gesture handler reads that flag. The gesture's end must still see the drag.
class Surface : public engine::Component, public engine::IBeginDragHandler, public engine::IDragHandler,
                public engine::IEndDragHandler {
public:
    bool dragging = false;
    void OnBeginDrag(engine::PointerEventData&) override { dragging = true; }
    // The interface asks for this method, but the test needs no more than the begin and end calls
    // that flip the flag.
    void OnDrag(engine::PointerEventData&) override {}
    void OnEndDrag(engine::PointerEventData&) override { dragging = false; }
};

TEST_F(GestureTest, GestureEndComesBeforeTheInterfaceDragEnds) {
    tap_->SetEnabled(false);
    engine::RegisterUiTypes(engine().types());
    // A local object, so it is gone before the fixture takes down the input system and the engine.
    engine::EventSystem events(engine());
    engine::GameObject* canvas = engine::CreateUiObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* panel = engine::CreateUiObject("panel", &canvas->transform());
    // As large as the screen size set in the fixture, so that the touches at x = 100 to 160 fall
    // on the panel.
    static_cast<engine::RectTransform&>(panel->transform()).SetSizeDelta({800, 600});
    panel->AddComponent<engine::Image>();
    Surface* surface = panel->AddComponent<Surface>();
    std::vector<std::pair<S, bool>> steps;
    // Pairs each gesture state with the flag as it stood at that moment, which turns the order of
    // the two systems within a frame into something that can be compared.
    auto c = engine::GestureManager::OnGestureEvent().Add([&](const Gesture& g) { steps.emplace_back(g.state, surface->dragging); });

    Touch(TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Moved, {130, 100});
    Touch(TouchPhase::Moved, {160, 100});
    Touch(TouchPhase::Ended, {160, 100});
    // The handler refers to local variables of this test, so it must be off the static event
    // before they go out of scope.
    engine::GestureManager::OnGestureEvent().Remove(c);
    // Began fires in the frame the interface drag begins, before it; Changed and Ended see it.
    EXPECT_EQ(steps, (std::vector<std::pair<S, bool>>{{S::Began, false}, {S::Changed, true}, {S::Ended, true}}));
    // The interface drag did end in that last frame, but after the gesture's Ended, which still
    // saw true.
    EXPECT_FALSE(surface->dragging);
}

}  // namespace
