/*
 * Runs tweens frame by frame and checks where their targets stand and when their callbacks fire. A
 * tween system lives beside the engine in the fixture, and tests advance it by running frames of
 * 1/60 s, so expected values come from counting frames. Tweens are started through static calls
 * and go on without their handle being kept; one is kept where a test asks about its state or
 * kills it.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

using engine::Tween;
using engine::Vector2;
using engine::Vector3;

class TweenTest : public testing_support::EngineTest {
protected:
    TweenTest() { engine::RegisterUiTypes(engine().types()); }
    engine::TweenSystem tweens_{engine()};
    std::vector<std::string> calls_;
};

// Frame times are 1/60 s: frame n ends at n/60 s of game time.
TEST_F(TweenTest, DelayThenStartFromWhereTheTargetIsThenComplete) {
    engine::GameObject* o = engine().CreateGameObject("mover");
    Tween::Move(o->transform(), Vector3(100, 0, 0), 1.0f)
        .SetDelay(0.5f)
        .SetEase(Tween::Ease::Linear)
        .OnStart([&] { calls_.push_back("start"); })
        .OnComplete([&] { calls_.push_back("complete"); });

    Frames(29);
    EXPECT_TRUE(calls_.empty());
    o->transform().SetPosition(Vector3(20, 0, 0));  // moved during the delay: the tween starts from here
    Frame();                                        // 0.5 s
    EXPECT_EQ(calls_, std::vector<std::string>{"start"});
    EXPECT_NEAR(o->transform().position().x, 20, 1e-3f);
    Frames(30);  // 1.0 s: halfway
    // Half of the way from 20, not from 0: 20 + (100 - 20) * 0.5 = 60.
    EXPECT_NEAR(o->transform().position().x, 60, 0.01f);
    // 89 frames in all, 1.483 s, just short of the 1.5 s at which delay and duration are over.
    Frames(29);
    EXPECT_EQ(calls_.size(), 1u);
    Frame();  // 1.5 s
    EXPECT_EQ(o->transform().position(), Vector3(100, 0, 0));
    EXPECT_EQ(calls_, (std::vector<std::string>{"start", "complete"}));
    EXPECT_EQ(Tween::ActiveCount(), 0);  // killed on completion
    Frames(10);
    EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(TweenTest, FrozenAtTimeScaleZero) {
    engine::GameObject* o = engine().CreateGameObject("mover");
    bool completed = false;
    Tween t = Tween::ScaleX(o->transform(), 3, 0.5f).SetEase(Tween::Ease::Linear).OnComplete([&] { completed = true; });
    Frames(15);
    float halfway = o->transform().localScale().x;
    // 15 frames are 0.25 s of 0.5 s, so the scale is midway between 1 and 3.
    EXPECT_NEAR(halfway, 2, 1e-3f);
    engine().time().timeScale = 0;
    Frames(120);
    EXPECT_EQ(o->transform().localScale().x, halfway);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_FALSE(completed);
    engine().time().timeScale = 1;
    // The 120 frozen frames count for nothing: 15 + 15 moving frames make up the 0.5 s.
    Frames(15);
    EXPECT_TRUE(completed);
    EXPECT_EQ(o->transform().localScale(), Vector3(3, 1, 1));
}

// A target whose setter calls can be counted, so a write that leaves the value unchanged still
// shows.
class Probe : public engine::Component {
public:
    float value = 0;
    int writes = 0;
};

TEST_F(TweenTest, DestroyedTargetEndsTheTweenWithoutTouchingIt) {
    engine::GameObject* o = engine().CreateGameObject("probe");
    Probe* probe = o->AddComponent<Probe>();
    int callbacks = 0;
    // Both lambdas hold a bare pointer to the probe, so calling one after the object has gone
    // would use a dangling pointer.
    Tween t = Tween::To(*probe, [probe] { return probe->value; },
                        [probe](float v) { probe->value = v, ++probe->writes; }, 1, 1)
                  .OnStart([&] { ++callbacks; })
                  .OnComplete([&] { ++callbacks; });
    Frames(2);
    int writes = probe->writes;
    ASSERT_GT(writes, 0);
    // OnStart has already been counted, so the count restarts here to leave just what follows the
    // destruction.
    callbacks = 0;
    // Marked for destruction: the frame's tween step must already leave it alone.
    engine().Destroy(o);
    EXPECT_EQ(probe->writes, writes);
    Frame();
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(callbacks, 0);
    Frames(100);
    EXPECT_EQ(Tween::ActiveCount(), 0);

    // A tween of an object that dies during its delay never starts.
    engine::GameObject* late = engine().CreateGameObject("late");
    Tween::ScaleY(late->transform(), 2, 1).SetDelay(1).OnStart([&] { ++callbacks; });
    engine().DestroyImmediate(late);
    Frames(120);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TweenTest, CoinFlightLandsWithAnEqualWait) {
    // The wallet's pattern: four tweens with a delay, the size tween carrying the callbacks, and a
    // routine waiting delay + duration to update the counter.
    engine::GameObject* canvas = engine::CreateUiObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* coin = engine::CreateUiObject("coin", &canvas->transform());
    auto& rect = static_cast<engine::RectTransform&>(coin->transform());
    rect.SetLocalScale(Vector3(0.5f, 2, 1));
    rect.SetSizeDelta({10, 10});
    std::vector<std::string> log;

    class Counter : public engine::Component {
    public:
        std::vector<std::string>* log = nullptr;
        engine::Routine Wait(float seconds) {
            co_await engine::WaitForSeconds{seconds};
            log->push_back("text " + std::to_string(engine::Time::frameCount()));
        }
    };
    Counter* counter = canvas->AddComponent<Counter>();
    counter->log = &log;

    const float delay = 0.19f * 3, duration = 0.6f;
    // Four tweens share one target and run side by side; starting one does not end the others.
    Tween::Move(rect, Vector3(700, 500, 0), duration).SetDelay(delay).SetEase(Tween::Ease::OutQuint);
    Tween::ScaleX(rect, 1, duration).SetDelay(delay).SetEase(Tween::Ease::OutQuint);
    Tween::ScaleY(rect, 1, duration).SetDelay(delay).SetEase(Tween::Ease::OutQuint);
    Tween::SizeDelta(rect, {64, 48}, duration)
        .SetDelay(delay)
        .SetEase(Tween::Ease::OutQuint)
        .OnStart([&] { log.push_back("clink " + std::to_string(engine::Time::frameCount())); })
        .OnComplete([&] { log.push_back("landed " + std::to_string(engine::Time::frameCount())); });
    counter->StartCoroutine(counter->Wait(delay + duration));

    Frames(120);
    // 0.57 s is frame 35 (34.2 frames), 1.17 s frame 71 (70.2): the wait and the landing agree.
    EXPECT_EQ(log, (std::vector<std::string>{"clink 35", "text 71", "landed 71"}));
    EXPECT_EQ(rect.position(), Vector3(700, 500, 0));
    EXPECT_EQ(rect.localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(rect.sizeDelta(), (Vector2{64, 48}));
}

TEST_F(TweenTest, FillAmountBounceStaysBetweenItsEnds) {
    engine::GameObject* o = engine::CreateUiObject("bar");
    auto* bar = o->AddComponent<engine::Image>();
    bar->SetFillAmount(0.5f);
    Tween::FillAmount(*bar, 1, 1.8f).SetEase(Tween::Ease::InOutBounce);
    float lowest = 1, highest = 0;
    // 1.8 s is 108 frames, so the last round lands on the end value.
    for (int i = 0; i < 108; ++i) {
        Frame();
        lowest = std::min(lowest, bar->fillAmount());
        highest = std::max(highest, bar->fillAmount());
        if (i == 80) {
            // At i = 80, 81 frames have run, 0.75 of the way. The curve gives 0.8828 there, so the
            // fill is 0.5 + 0.5 * 0.8828 = 0.9414.
            EXPECT_NEAR(bar->fillAmount(), 0.5f + 0.5f * Tween::Evaluate(Tween::Ease::InOutBounce, 81 / 108.0f), 1e-3f);
        }
    }
    EXPECT_GE(lowest, 0.5f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_EQ(bar->fillAmount(), 1.0f);
}

TEST_F(TweenTest, EasingCurves) {
    // Goes through the enum by number up to InOutBounce; a curve declared after it would not be
    // covered.
    for (int e = 0; e <= static_cast<int>(Tween::Ease::InOutBounce); ++e) {
        EXPECT_EQ(Tween::Evaluate(Tween::Ease(e), 0), 0.0f) << e;
        EXPECT_EQ(Tween::Evaluate(Tween::Ease(e), 1), 1.0f) << e;
    }
    // 1 - (1 - 0.14)^5 = 1 - 0.4704 = 0.5296.
    EXPECT_NEAR(Tween::Evaluate(Tween::Ease::OutQuint, 0.14f), 0.5296f, 1e-4f);
    // The second half is an out-bounce squeezed into 0.5 to 1: 0.5 + 0.5 * 0.765625 = 0.8828125.
    // The value at 0.25 mirrors it: 1 - 0.8828125 = 0.1171875.
    EXPECT_NEAR(Tween::Evaluate(Tween::Ease::InOutBounce, 0.75f), 0.8828125f, 1e-5f);
    EXPECT_NEAR(Tween::Evaluate(Tween::Ease::InOutBounce, 0.25f), 0.1171875f, 1e-5f);
    EXPECT_NEAR(Tween::Evaluate(Tween::Ease::Linear, 0.3f), 0.3f, 1e-6f);
    EXPECT_GT(Tween::Evaluate(Tween::Ease::OutBack, 0.7f), 1.0f);  // overshoots
}

TEST_F(TweenTest, KillStopsOrCompletes) {
    engine::GameObject* o = engine().CreateGameObject("mover");
    int completions = 0;
    Tween a = Tween::Move(o->transform(), Vector3(10, 0, 0), 1).OnComplete([&] { ++completions; });
    Tween b = Tween::ScaleX(o->transform(), 5, 1).OnComplete([&] { ++completions; });
    Frames(6);
    // Killing with true puts the target at its end value and calls OnComplete, though just 0.1 s
    // of 1 s has passed.
    b.Kill(true);
    EXPECT_EQ(o->transform().localScale().x, 5);
    EXPECT_EQ(completions, 1);
    Vector3 where = o->transform().position();
    // Kill by target returns how many tweens it stopped: b has already ended, so a is the one
    // left. Without completion the position stays where it was and the callback is not called.
    EXPECT_EQ(Tween::Kill(o->transform()), 1);
    Frames(60);
    EXPECT_EQ(o->transform().position(), where);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(a.IsActive());
}

}  // namespace
