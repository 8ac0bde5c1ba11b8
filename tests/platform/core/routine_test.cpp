/*
 * Checks how coroutines started on a component advance with the frame loop, and how event handlers
 * behave when the handler list changes during a raise. Each test gets a fresh Runner on its own
 * object, starts one or more of its routines, steps time with Frame or Frames, then compares the
 * trace the routines wrote. A body runs up to its first co_await inside StartCoroutine, so entries
 * can appear before a frame has passed. Expected frame numbers count from 0 at 60 frames per
 * second.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

class Runner : public Component {
public:
    std::vector<std::string> trace;

    Routine Waits(float seconds) {
        trace.push_back("begin");
        co_await WaitForSeconds{seconds};
        trace.push_back("after " + std::to_string(Time::frameCount()));
    }
    // Writes its first entry at once and one more per resumed frame, so n entries need n - 1
    // frames; one further frame lets the loop exit and the routine finish.
    Routine EveryFrame(int n) {
        for (int i = 0; i < n; ++i) {
            trace.push_back("f" + std::to_string(Time::frameCount()));
            co_await NextFrame{};
        }
    }
    Routine EndOfFrame() {
        co_await WaitForEndOfFrame{};
        trace.push_back("eof " + std::to_string(Time::frameCount()));
    }
    // Switches its object off from inside its own running body, so the routine has to be ended
    // while it is still executing. The last entry must not appear, even after reactivation.
    Routine DeactivatesSelf() {
        trace.push_back("before");
        co_await NextFrame{};
        gameObject().SetActive(false);
        co_await NextFrame{};
        trace.push_back("never");
    }
    Routine Throws() {
        // Waiting first makes the exception surface during a later frame rather than inside
        // StartCoroutine.
        co_await NextFrame{};
        throw std::runtime_error("bad step");
    }
    Routine Named() {
        trace.push_back("named");
        co_await NextFrame{};
        trace.push_back("named again");
    }
    Routine Parent() {
        co_await StartCoroutine(EveryFrame(2));
        trace.push_back("child done " + std::to_string(Time::frameCount()));
    }
    // Makes Named startable by string; a name not registered here, such as "Missing", only logs an
    // error.
    static void Reflect(Reflector<Runner>& r) { r.RoutineMethod("Named", &Runner::Named); }
};

class RoutineTest : public testing_support::EngineTest {
protected:
    RoutineTest() {
        engine().types().Register<Runner>("Runner");
        runner = GameObject::Create("runner")->AddComponent<Runner>();
    }
    // Not owned here: it dangles once a test destroys the object.
    Runner* runner;
};

TEST_F(RoutineTest, BodyRunsAtOnceAndSecondsCountScaledTime) {
    runner->StartCoroutine(runner->Waits(0.5f));
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"begin"}));
    Frames(29);  // 29/60 s: not yet
    EXPECT_EQ(runner->trace.size(), 1u);
    Frame();
    EXPECT_EQ(runner->trace.back(), "after 30");

    Time::SetTimeScale(0);
    runner->StartCoroutine(runner->Waits(0.1f));
    Frames(100);
    EXPECT_EQ(runner->trace.back(), "begin");  // frozen at timeScale 0
    Time::SetTimeScale(1);
    // 0.1 s is 6 frames at 60 per second, and the 100 frozen frames still advance the frame count:
    // 30 + 100 + 6 = 136.
    Frames(6);
    EXPECT_EQ(runner->trace.back(), "after 136");
}

TEST_F(RoutineTest, FrameWaitsResumeOnLaterFramesAndEndOfFrameInTheSameOne) {
    Frame();
    runner->StartCoroutine(runner->EveryFrame(3));
    runner->StartCoroutine(runner->EndOfFrame());
    Frames(3);
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"f1", "f2", "eof 2", "f3"}));
}

TEST_F(RoutineTest, StopByHandleByNameAndAll) {
    Coroutine a = runner->StartCoroutine(runner->EveryFrame(100));
    runner->StartCoroutine("Named");
    runner->StartCoroutine(runner->EveryFrame(100));
    runner->StopCoroutine(a);
    EXPECT_TRUE(a.done());
    runner->StopCoroutine("Named");
    Frame();
    EXPECT_EQ(std::count(runner->trace.begin(), runner->trace.end(), "named again"), 0);
    runner->StopAllCoroutines();
    // Cleared so that a routine still alive would show up as a new entry.
    runner->trace.clear();
    Frames(3);
    EXPECT_TRUE(runner->trace.empty());
    runner->StartCoroutine("Missing");
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "'Missing' is not registered"));
}

TEST_F(RoutineTest, DeactivatingItsOwnObjectEndsTheRoutineCleanly) {
    Coroutine c = runner->StartCoroutine(runner->DeactivatesSelf());
    Frames(5);
    runner->gameObject().SetActive(true);
    Frames(5);
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"before"}));
    EXPECT_TRUE(c.done());
    // Starting on an inactive object is refused.
    runner->gameObject().SetActive(false);
    EXPECT_FALSE(runner->StartCoroutine(runner->EveryFrame(1)));
}

TEST_F(RoutineTest, DisablingTheComponentDoesNotStopItsRoutines) {
    runner->StartCoroutine(runner->EveryFrame(3));
    runner->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(runner->trace.size(), 3u);
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
    runner->StartCoroutine(runner->EveryFrame(100));
    Destroy(&runner->gameObject());
    Frames(3);  // the owner is gone; nothing may touch it
    SUCCEED();
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
    runner->StartCoroutine(runner->Throws());
    runner->StartCoroutine(runner->EveryFrame(3));
    Frames(3);
    EXPECT_EQ(runner->trace.size(), 3u);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "routine of Runner on 'runner': bad step"));
}

TEST_F(RoutineTest, AwaitingAnotherRoutine) {
    runner->StartCoroutine(runner->Parent());
    Frames(3);
    // The child writes on frames 0 and 1 and returns on frame 2; the parent continues one frame
    // later, on 3.
    EXPECT_EQ(runner->trace, (std::vector<std::string>{"f0", "f1", "child done 3"}));
}

TEST_F(RoutineTest, EventsRaiseInOrderAndSurviveRemovalDuringRaise) {
    Event<void(int)> ev;
    std::vector<std::string> calls;
    Connection second;
    ev.Add([&](int v) { calls.push_back("first " + std::to_string(v)); });
    ev.Add([&](int) {
        calls.push_back("remover");
        // Captured by reference, so it sees the connection assigned below. The second raise
        // removes it again, which must do no harm.
        ev.Remove(second);
        ev.Add([&](int) { calls.push_back("added"); });
    });
    second = ev.Add([&](int) { calls.push_back("second"); });
    ev.Add(runner, [&](int) { calls.push_back("owned"); });
    ev.Add([&](int) { throw std::runtime_error("handler failed"); });
    ev.Add([&](int) { calls.push_back("last"); });
    ev.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "remover", "owned", "last"}));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "handler failed"));
    calls.clear();
    // Takes effect without a frame step, so the owner is already gone at the next raise.
    DestroyImmediate(&runner->gameObject());
    ev.Raise(2);
    // The owner is gone, so its handler is never called again; the one added mid-raise now is.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "remover", "last", "added"}));
}

}  // namespace
