/*
 * Runs adverts from load to close against an AdNetwork on a headless interface, and checks how its
 * JSON settings are read. Tests step the engine by hand, 60 frames to the second, and the handlers
 * append "name:event" texts to one shared list, so comparing the list checks both content and
 * order. An advert goes from Idle through Loading to loaded, Show uses the load up, and a close
 * brings it back to Idle, while Destroyed is final. The settings tests need no network: they write
 * a file, read it back and inspect the values and the captured log.
 */
#include "platform/ads/ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/ads_internal.h"
#include "platform/ui/ui_fixture.h"
#include "build_paths.h"

namespace {

using engine::ads::AdNetwork;
using engine::ads::Advert;
using engine::ads::AdsConfig;
using engine::ads::InterstitialAd;
using engine::ads::Reward;
using engine::ads::RewardedAd;
using Strings = std::vector<std::string>;

// Fields not set here, such as fillRate and rewardAfterClose, keep the defaults of AdsConfig; a
// test that needs another value changes the returned copy before SetConfig. The amount 2.5 has a
// fraction so that a reward cut to a whole number would show up in the event text.
AdsConfig Config(float loadDelay, float advertSeconds, bool closeWhenFinished = false) {
    AdsConfig c;
    c.loadDelaySeconds = loadDelay;
    c.advertSeconds = advertSeconds;
    c.closeWhenFinished = closeWhenFinished;
    c.reward = {"coins", 2.5};
    return c;
}

// One network over the headless interface; every event of the adverts it watches is noted in order.
class AdsTest : public ui_test::UiTest {
protected:
    void Watch(const std::shared_ptr<RewardedAd>& ad, const std::string& name) {
        WatchCommon(*ad, name);
        ad->OnUserEarnedReward.Add([this, name](RewardedAd&, const Reward& r) {
            events_.push_back(name + ":reward " + r.type + " " + engine::Format::Double(r.amount));
        });
    }
    // Handlers copy the name, because callers pass temporaries, and do not capture the advert. An
    // owning pointer captured here would keep the advert alive through its own handler list, and
    // the expired() check in ClosedHandlerMayReplaceItsOwnAdvert would fail.
    void WatchCommon(Advert& ad, const std::string& name) {
        ad.OnAdLoaded.Add([this, name](Advert&) { events_.push_back(name + ":loaded"); });
        ad.OnAdClosed.Add([this, name](Advert&) { events_.push_back(name + ":closed"); });
    }
    // Works only while the configured load delay is at most 0.5 s, which the 30 frames cover. It
    // empties the whole event list, including events of other adverts, so tests call it before the
    // part they measure. EXPECT is used since ASSERT cannot return from a function that yields a
    // value.
    std::shared_ptr<RewardedAd> LoadedRewarded(const std::string& name) {
        auto ad = RewardedAd::Create("unit");
        Watch(ad, name);
        ad->LoadAd(engine::ads::AdRequest::Builder().Build());
        Frames(30);
        EXPECT_TRUE(ad->IsLoaded());
        events_.clear();
        return ad;
    }

    // A member of the derived fixture, so it is built after the base that supplies engine() and
    // destroyed before it. The 2 s advert lasts 120 frames.
    AdNetwork network_{engine(), Config(0.5f, 2)};
    Strings events_;
};

TEST_F(AdsTest, LoadFillsAfterTheDelayOnTheWallClockAndReportsFromTheFrame) {
    engine().time().timeScale = 0;  // a paused game still gets its adverts
    auto ad = RewardedAd::Create("unit");
    Watch(ad, "a");
    ad->LoadAd(engine::ads::AdRequest::Builder().Build());
    EXPECT_EQ(ad->state(), Advert::State::Loading);
    // 29 frames are 0.483 s, just short of the delay, so the next frame is the first one that may
    // fill.
    Frames(29);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_TRUE(events_.empty());
    Frame();  // 0.5 s
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(events_, Strings{"a:loaded"});
    ad->LoadAd(engine::ads::AdRequest::Builder().Build());  // already loaded: nothing new
    Frames(60);
    EXPECT_EQ(events_, Strings{"a:loaded"});
    // Tells an ignored second LoadAd apart from one that started a load and merely reported
    // nothing.
    EXPECT_EQ(network_.loadsStarted(), 1);
}

TEST_F(AdsTest, FailedLoadIsReportedToNobodyAndTheAdvertCanLoadAgain) {
    // Each load takes the next scripted outcome, so the first fails and the second fills.
    network_.ScriptLoads({AdNetwork::LoadOutcome::NoFill, AdNetwork::LoadOutcome::Fill});
    auto ad = RewardedAd::Create("unit");
    Watch(ad, "a");
    ad->LoadAd(engine::ads::AdRequest::Builder().Build());
    // Four times the load delay, which leaves ample time for an unwanted retry to use up the
    // second outcome.
    Frames(120);
    EXPECT_EQ(ad->state(), Advert::State::Idle);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(network_.scriptedLoadsLeft(), 1u);  // nothing retried on its own

    ad->LoadAd(engine::ads::AdRequest::Builder().Build());
    Frames(30);
    EXPECT_EQ(events_, Strings{"a:loaded"});

    // Both scripted outcomes are used by now, so the fill rate decides, and 0 never fills. A new
    // advert is needed because the first is already loaded and would ignore LoadAd.
    AdsConfig never = network_.config();
    never.fillRate = 0;
    network_.SetConfig(never);
    auto other = RewardedAd::Create("unit");
    Watch(other, "b");
    other->LoadAd(engine::ads::AdRequest::Builder().Build());
    Frames(60);
    EXPECT_EQ(other->state(), Advert::State::Idle);
    EXPECT_EQ(events_, Strings{"a:loaded"});
}

TEST_F(AdsTest, WatchedToTheEndEarnsTheRewardThenTheCloseControlCloses) {
    // A scene button under the panel: the panel must take the click, not the game.
    Load(ui_test::CanvasJson("hud", 10, R"({"name": "under", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
        "components": [{"type": "Image"}, {"type": "Button", "onClick": )" + ui_test::Bind("Hit") + "}]}") +
         "," + ui_test::kSink);
    auto ad = LoadedRewarded("a");
    ad->Show();
    ASSERT_NE(network_.panel(), nullptr);
    EXPECT_EQ(network_.showing(), ad.get());
    EXPECT_FALSE(ad->IsLoaded());  // showing uses the load up
    // The pointer is kept across frames, so the test also relies on the panel changing this one
    // text instead of rebuilding it.
    auto* countdown = network_.panel()->transform().Find("Countdown")->gameObject().GetComponent<engine::Text>();
    EXPECT_EQ(countdown->text, "2");

    // One second of two has passed, so the text shows the 1 s that remains. The 59 frames that
    // follow stop at frame 119, one short of the end.
    Frames(60);
    EXPECT_EQ(countdown->text, "1");
    EXPECT_TRUE(events_.empty());
    Frames(59);
    EXPECT_TRUE(events_.empty());
    Frame();  // 2 s: the countdown completes
    EXPECT_EQ(events_, Strings{"a:reward coins 2.5"});
    EXPECT_EQ(countdown->text, "Reward earned");
    Frames(30);
    EXPECT_NE(network_.panel(), nullptr);  // it waits for the player

    Click({10, 10});  // on the backdrop, over the scene's button
    EXPECT_TRUE(ui_test::Log().empty());
    // This is the point (696, 544) with y counted up from the bottom edge.
    Click({800 - 24 - 80, 600 - 24 - 32});  // the close control, top right
    EXPECT_EQ(events_, (Strings{"a:reward coins 2.5", "a:closed"}));
    EXPECT_EQ(network_.showing(), nullptr);
    EXPECT_EQ(ad->state(), Advert::State::Idle);
    // The network reports nothing showing right after the click, but the panel object is only
    // looked up once another frame has run.
    Frame();
    EXPECT_EQ(engine().FindByName("AdvertPanel"), nullptr);
    EXPECT_TRUE(ui_test::Log().empty());
}

TEST_F(AdsTest, ClosedEarlyEarnsNothingAndASecondAdvertWaitsItsTurn) {
    auto a = LoadedRewarded("a");
    auto b = LoadedRewarded("b");
    a->Show();
    b->Show();  // one advert on screen at a time: refused, b stays loaded
    EXPECT_EQ(network_.showing(), a.get());
    EXPECT_TRUE(b->IsLoaded());
    // One frame short of the 120 that earn the reward, the latest moment at which a close must
    // still earn nothing.
    Frames(119);
    EXPECT_TRUE(network_.CloseShowing());
    // Long enough for the rest of the countdown to run out, so a reward arriving after the close
    // would be caught.
    Frames(200);
    EXPECT_EQ(events_, Strings{"a:closed"});
    // The refused Show did not use up b's load, so b can be shown now without loading again.
    b->Show();
    EXPECT_EQ(network_.showing(), b.get());
}

TEST_F(AdsTest, HeadlessZeroLengthAdvertRewardsAndClosesByItself) {
    network_.SetConfig(Config(0, 0, /*closeWhenFinished=*/true));
    auto ad = RewardedAd::Create("unit");
    Watch(ad, "a");
    ad->LoadAd(engine::ads::AdRequest::Builder().Build());
    // Even with a zero delay the load completes in a frame and not inside LoadAd.
    Frame();
    ad->Show();
    EXPECT_EQ(events_, Strings{"a:loaded"});  // nothing is raised inside Show
    Frame();
    EXPECT_EQ(events_, (Strings{"a:loaded", "a:reward coins 2.5", "a:closed"}));
    EXPECT_EQ(network_.showing(), nullptr);
}

TEST_F(AdsTest, RewardCanBeReportedAfterTheClose) {
    // The advert lasts 60 frames, so the 90 run below go well past the point where the reward is
    // earned.
    AdsConfig late = Config(0.5f, 1);
    late.rewardAfterClose = true;
    network_.SetConfig(late);
    auto ad = LoadedRewarded("a");
    ad->Show();
    Frames(90);
    EXPECT_TRUE(events_.empty());  // earned, held back
    network_.CloseShowing();
    Frame();
    EXPECT_EQ(events_, (Strings{"a:closed", "a:reward coins 2.5"}));
}

TEST_F(AdsTest, DestroyEndsTheAdvertInEveryState) {
    auto loading = RewardedAd::Create("unit");
    Watch(loading, "loading");
    loading->LoadAd(engine::ads::AdRequest::Builder().Build());
    loading->Destroy();
    auto showing = LoadedRewarded("showing");
    showing->Show();
    Frames(10);
    showing->Destroy();  // on screen: the panel goes without a close
    EXPECT_EQ(network_.showing(), nullptr);
    EXPECT_EQ(network_.panel(), nullptr);
    // The destroyed advert had 110 frames left, so a countdown still running would report its
    // reward within these 200.
    Frames(200);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(loading->state(), Advert::State::Destroyed);
    loading->LoadAd(engine::ads::AdRequest::Builder().Build());  // ended for good
    Frames(60);
    EXPECT_EQ(loading->state(), Advert::State::Destroyed);

    // Reward and close queued in one frame; destroying from the reward handler drops the close.
    network_.SetConfig(Config(0.5f, 0, /*closeWhenFinished=*/true));
    auto queued = LoadedRewarded("queued");
    // Added after the handler from Watch, which must still note the reward although this one
    // destroys the sender.
    queued->OnUserEarnedReward.Add([&](RewardedAd& sender, const Reward&) { sender.Destroy(); });
    queued->Show();
    Frames(10);
    EXPECT_EQ(events_, Strings{"queued:reward coins 2.5"});
}

// The interstitial pattern: the closed handler destroys the advert that raised it and loads a new
// one; the old advert's queued events stop, the new one reports normally.
TEST_F(AdsTest, ClosedHandlerMayReplaceItsOwnAdvert) {
    std::shared_ptr<InterstitialAd> current;
    int generation = 0;
    // Captures everything by reference, itself included, so that the closed handler can call it
    // again. These locals must therefore outlive the frames that raise the events.
    std::function<void()> fresh = [&] {
        if (current) current->Destroy();
        // When called from the closed handler, this drops the test's own pointer to the advert
        // that is still raising the event. Something else has to hold that advert until its
        // handlers return.
        current = InterstitialAd::Create("inter");
        const std::string name = "i" + std::to_string(generation++);
        // Watched before the replacing handler is added, so "i0:closed" is noted before fresh
        // destroys the advert.
        WatchCommon(*current, name);
        current->OnAdClosed.Add([&](Advert&) { fresh(); });
        current->LoadAd(engine::ads::AdRequest::Builder().Build());
    };
    fresh();
    Frames(30);
    // A weak pointer observes the first advert without prolonging its life.
    std::weak_ptr<InterstitialAd> first = current;
    current->Show();
    Frame();
    network_.CloseShowing();
    Frame();
    EXPECT_TRUE(first.expired());  // the network let go of it
    EXPECT_EQ(current->state(), Advert::State::Loading);
    Frames(30);
    EXPECT_EQ(events_, (Strings{"i0:loaded", "i0:closed", "i1:loaded"}));
}

using NoNetworkTest = testing_support::EngineTest;

TEST_F(NoNetworkTest, AdvertsLoadNowhereWithoutANetworkAndPanelsDieWithIt) {
    auto ad = RewardedAd::Create("unit");
    {
        // Zero delay loads the advert in one frame, and 5 s keeps it on screen when the scope
        // ends, so the network is destroyed in the middle of showing.
        AdNetwork network(engine(), Config(0, 5));
        EXPECT_EQ(AdNetwork::Current(), &network);
        ad->LoadAd(engine::ads::AdRequest::Builder().Build());
        Frame();
        ad->Show();
        Frame();
        ASSERT_NE(engine().FindByName("AdvertPanel"), nullptr);
    }
    EXPECT_EQ(engine().FindByName("AdvertPanel"), nullptr);
    // The advert outlives its network and must not stay stuck as showing.
    EXPECT_EQ(ad->state(), Advert::State::Idle);
    EXPECT_EQ(AdNetwork::Current(), nullptr);
    ad->LoadAd(engine::ads::AdRequest::Builder().Build());
    Frames(10);
    EXPECT_EQ(ad->state(), Advert::State::Idle);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "no advert network"));
}

class AdsConfigTest : public testing_support::EngineTest {
protected:
    // Writes to the same path on each call, so a test can read several texts in turn, each
    // replacing the last.
    AdsConfig Read(const std::string& json, bool headless) {
        WriteAsset("config/ads.json", json);
        return engine::ads::LoadAdsConfig((AssetDir() / "config/ads.json").string(), headless);
    }
};

TEST_F(AdsConfigTest, HeadlessSectionOverridesOnlyInHeadlessRuns) {
    const std::string json = R"({"loadDelaySeconds": 1.5, "fillRate": 0.25, "advertSeconds": 5,
        "reward": {"type": "Coins", "amount": 10},
        "headless": {"advertSeconds": 0, "closeWhenFinished": true}})";
    AdsConfig windowed = Read(json, false);
    // 1.5 and 0.25 have exact binary forms, so plain equality is enough for these floats.
    EXPECT_EQ(windowed.loadDelaySeconds, 1.5f);
    EXPECT_EQ(windowed.fillRate, 0.25f);
    EXPECT_EQ(windowed.advertSeconds, 5);
    EXPECT_FALSE(windowed.closeWhenFinished);
    EXPECT_EQ(windowed.reward.type, "Coins");
    EXPECT_EQ(windowed.reward.amount, 10);
    AdsConfig headless = Read(json, true);
    EXPECT_EQ(headless.advertSeconds, 0);
    EXPECT_TRUE(headless.closeWhenFinished);
    // The headless section does not name this key, so the outer value stays: the section is laid
    // over the rest and does not replace it.
    EXPECT_EQ(headless.loadDelaySeconds, 1.5f);
    EXPECT_EQ(log_.Count(engine::LogLevel::Error) + log_.Count(engine::LogLevel::Warning), 0);
}

TEST_F(AdsConfigTest, BadValuesAreNamedAndKeepTheirDefaults) {
    const AdsConfig defaults;
    // The quoted key is part of the searched text. Nested keys are reported with a dotted path,
    // and 'fillrate' shows that keys are case sensitive.
    struct Case {
        std::string json;
        std::string named;
    } cases[] = {
        {R"({"fillRate": 1.5})", "'fillRate'"},
        {R"({"fillRate": "all"})", "'fillRate'"},
        {R"({"loadDelaySeconds": -1})", "'loadDelaySeconds'"},
        {R"({"headless": {"advertSeconds": null}})", "'headless.advertSeconds'"},
        {R"({"reward": {"amount": "ten"}})", "'reward.amount'"},
        {R"({"closeWhenFinished": 1})", "'closeWhenFinished'"},
        {R"({"fillrate": 0.5})", "'fillrate'"},
        {R"([1, 2])", "not a JSON object"},
        {R"({"fillRate": )", "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        log_.Clear();
        // Read as a headless run, because one case has its bad value inside the headless section.
        AdsConfig read = Read(c.json, true);
        EXPECT_EQ(read.fillRate, defaults.fillRate);
        EXPECT_EQ(read.loadDelaySeconds, defaults.loadDelaySeconds);
        EXPECT_EQ(read.advertSeconds, defaults.advertSeconds);
        EXPECT_EQ(read.closeWhenFinished, defaults.closeWhenFinished);
        EXPECT_EQ(read.reward.amount, defaults.reward.amount);
        // Exactly one line per fault, with no follow-up messages. ASSERT stops here on an empty
        // log, since the first entry is read next.
        ASSERT_EQ(log_.entries().size(), 1u);
        EXPECT_NE(log_.entries()[0].message.find(c.named), std::string::npos) << log_.entries()[0].message;
        EXPECT_NE(log_.entries()[0].message.find("ads.json"), std::string::npos);
    }
    log_.Clear();
    engine::ads::LoadAdsConfig((AssetDir() / "config/missing.json").string(), false);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "cannot be read"));
}

TEST_F(AdsConfigTest, TheShippedFileReads) {
    AdsConfig headless = engine::ads::LoadAdsConfig(CITYBUS_SOURCE_DIR "/assets/config/ads.json", true);
    EXPECT_EQ(headless.advertSeconds, 0);
    EXPECT_TRUE(headless.closeWhenFinished);
    // Any log line fails the test and is printed, so a mistyped key in the real settings file
    // shows up by name.
    for (const auto& e : log_.entries()) ADD_FAILURE() << "unexpected log line: " << e.message;
}

}  // namespace
