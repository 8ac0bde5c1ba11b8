#include "economy/ads_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/ads_types.h"
#include "economy/reklam_interstitial.h"
#include "platform/ads/ads.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

using engine::ads::AdNetwork;
using engine::ads::Reward;
using Orvane::Controllers::AdsController;
using Strings = std::vector<std::string>;

// Something that asks for adverts: notes the rewards it receives.
class Requester : public engine::Component {
public:
    Strings got;
    void Ask(AdsController& ads, const std::string& slot, const std::string& tag) {
        auto note = [this, tag](const Reward& r) { got.push_back(tag + " " + engine::Format::Double(r.amount)); };
        if (slot == "car") ads.ShowCarRewardedAd(*this, note);
        if (slot == "damage") ads.ShowDamageRewardedAd(*this, note);
        if (slot == "fuel") ads.ShowFuelRewardedAd(*this, note);
    }
};

std::string ControllerScene(const std::string& appId) {
    return R"({"objects": [{"id": "ads", "name": "Ads", "components": [{"type": "AdsController",
        "androidAdMobAppId": ")" + appId + R"(", "iosAdMobAppId": "ios-app",
        "androidInterstitialAdUnitID": "android-inter", "androidRewardedAdUnitID": "android-rewarded",
        "iosRewardedAdUnitID": "ios-rewarded"}]},
      {"id": "inter", "name": "Inter", "components": [{"type": "ReklamInterstitial"}]},
      {"id": "asker", "name": "Asker", "components": [{"type": "Requester"}]}]})";
}

// Loads take half a second, adverts last one; the network's outcomes are scripted per test.
class AdsControllerTest : public testing_support::EngineTest {
protected:
    AdsControllerTest() {
        engine::RegisterUiTypes(engine().types());
        Orvane::Controllers::RegisterAdsTypes(engine().types());
        engine().types().Register<Requester>("Requester");
        engine::ads::AdsConfig c;
        c.loadDelaySeconds = 0.5f;
        c.advertSeconds = 1;
        c.reward = {"Reward", 3};
        network_ = std::make_unique<AdNetwork>(engine(), c);
    }

    AdsController& Load(const std::string& appId = "android-app") {
        engine().LoadSceneFromText("garage", ControllerScene(appId), "scenes/garage.json");
        Frame();  // Start: initialise and three loads
        return *AdsController::Instance();
    }
    Requester& Asker() { return *engine().FindByName("Asker")->GetComponent<Requester>(); }
    // Lets the advert on screen play out and closes it.
    void WatchAndClose() {
        Frames(60);
        network_->CloseShowing();
        Frame();
    }

    int Lines(const std::string& message) const {
        int n = 0;
        for (auto& e : log_.entries()) n += e.message == message;
        return n;
    }

    std::unique_ptr<AdNetwork> network_;
};

TEST_F(AdsControllerTest, NothingLoadedShowsNothingAndAFailedSlotIsNeverRetried) {
    network_->ScriptLoads({AdNetwork::LoadOutcome::Fill, AdNetwork::LoadOutcome::Fill, AdNetwork::LoadOutcome::NoFill});
    AdsController& ads = Load();
    EXPECT_EQ(network_->applicationId(), "android-app");  // desktop takes the Android ids
    EXPECT_EQ(network_->loadsStarted(), 3 + 1);  // the three slots, then the scene's interstitial
    EXPECT_FALSE(ads.IsFuelRewardedAdLoaded());
    Asker().Ask(ads, "fuel", "early");  // still loading: ignored, callback dropped
    EXPECT_EQ(network_->showing(), nullptr);

    Frames(30);
    EXPECT_TRUE(ads.IsCarRewardedAdLoaded());
    EXPECT_TRUE(ads.IsDamageRewardedAdLoaded());
    EXPECT_FALSE(ads.IsFuelRewardedAdLoaded());  // the third load found no fill
    EXPECT_EQ(Lines("OnRewardedAdLoaded event received"), 2);
    Frames(600);
    EXPECT_FALSE(ads.IsFuelRewardedAdLoaded());
    EXPECT_EQ(network_->loadsStarted(), 3 + 1);

    // An ignored request stores nothing: the reward on screen still goes to the one before it.
    engine::GameObject* other = engine().CreateGameObject("Other");
    Requester& second = *other->AddComponent<Requester>();
    Asker().Ask(ads, "car", "vehicle");
    second.Ask(ads, "fuel", "tank");
    WatchAndClose();
    EXPECT_EQ(Asker().got, Strings{"vehicle 3"});
    EXPECT_TRUE(second.got.empty());
}

TEST_F(AdsControllerTest, ClosingReloadsOnlyThatSlotAndItStaysUnloadedUntilTheNetworkReports) {
    AdsController& ads = Load();
    Frames(30);
    Asker().Ask(ads, "damage", "repair");
    WatchAndClose();
    EXPECT_EQ(Asker().got, Strings{"repair 3"});
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "OnRewardedAdRewarded event received for 3 Reward"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "OnRewardedAdClosed event received"));
    EXPECT_EQ(network_->loadsStarted(), 4 + 1);
    EXPECT_FALSE(ads.IsDamageRewardedAdLoaded());
    EXPECT_TRUE(ads.IsCarRewardedAdLoaded());
    EXPECT_TRUE(ads.IsFuelRewardedAdLoaded());
    Frames(29);
    EXPECT_FALSE(ads.IsDamageRewardedAdLoaded());
    Frame();
    EXPECT_TRUE(ads.IsDamageRewardedAdLoaded());
}

TEST_F(AdsControllerTest, ACloseDoesNotClearTheCallbackSoALateRewardStillReachesIt) {
    engine::ads::AdsConfig late = network_->config();
    late.rewardAfterClose = true;  // the network reports the close first
    network_->SetConfig(late);
    AdsController& ads = Load();
    Frames(30);
    Asker().Ask(ads, "car", "early close");
    Frames(30);
    network_->CloseShowing();  // half-way: nothing earned
    Frame();
    EXPECT_TRUE(Asker().got.empty());

    Asker().Ask(ads, "fuel", "tank");
    WatchAndClose();
    EXPECT_EQ(Asker().got, Strings{"tank 3"});
    // The reload began in the close handler, before the reward arrived.
    auto at = [&](const std::string& line) {
        for (size_t i = 0; i < log_.entries().size(); ++i)
            if (log_.entries()[i].message == line) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("OnRewardedAdClosed event received"), at("OnRewardedAdRewarded event received for 3 Reward"));
    EXPECT_EQ(network_->loadsStarted(), 5 + 1);
}

// Two requests in a row: the second requester's callback takes the first advert's reward, once.
TEST_F(AdsControllerTest, OneSharedCallbackTheLatestRequestWins) {
    AdsController& ads = Load();
    Frames(30);
    engine::GameObject* other = engine().CreateGameObject("Other");
    Requester& second = *other->AddComponent<Requester>();
    Asker().Ask(ads, "car", "first");
    second.Ask(ads, "fuel", "second");  // the car advert is on screen: the fuel one cannot show
    EXPECT_TRUE(ads.IsFuelRewardedAdLoaded());
    WatchAndClose();
    EXPECT_TRUE(Asker().got.empty());
    EXPECT_EQ(second.got, Strings{"second 3"});

    Asker().Ask(ads, "damage", "own");
    WatchAndClose();
    EXPECT_EQ(Asker().got, Strings{"own 3"});
    EXPECT_EQ(second.got, Strings{"second 3"});
}

// The controller outlives the scene of the component that asked: the reward must not call into it.
TEST_F(AdsControllerTest, TheCallbackOfADestroyedRequesterIsDroppedUncalled) {
    AdsController& ads = Load();
    Frames(30);
    Strings calls;
    engine::Ref<Requester> asker = &Asker();
    ads.ShowCarRewardedAd(*asker, [asker, &calls](const Reward&) {
        calls.push_back(asker ? "alive" : "dead");
    });
    engine().LoadSceneFromText("driving", R"({"objects": [{"name": "Road"}]})", "scenes/driving.json");
    EXPECT_EQ(AdsController::Instance(), &ads);
    ASSERT_NE(network_->showing(), nullptr);  // the panel stays over the new scene
    WatchAndClose();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "OnRewardedAdRewarded event received for 3 Reward"));

    // Marked for destruction but not yet freed counts as gone as well: the reward comes in the
    // frame's update phase, before the object is freed at its end.
    network_->SetConfig([&] {
        auto c = network_->config();
        c.advertSeconds = 0;
        c.closeWhenFinished = true;
        return c;
    }());
    engine::GameObject* o = engine().CreateGameObject("Doomed");
    ads.ShowDamageRewardedAd(*o->AddComponent<Requester>(), [&calls](const Reward&) { calls.push_back("doomed"); });
    engine::Destroy(o);
    Frame();
    EXPECT_EQ(network_->showing(), nullptr);
    EXPECT_EQ(Lines("OnRewardedAdRewarded event received for 3 Reward"), 2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AdsControllerTest, TheFirstControllerWinsAndSurvivesSceneLoads) {
    AdsController& first = Load("first-app");
    engine().LoadSceneFromText("garage", ControllerScene("second-app"), "scenes/garage.json");
    Frames(2);
    EXPECT_EQ(AdsController::Instance(), &first);
    EXPECT_EQ(engine().FindObjectsOfType<AdsController>().size(), 1u);
    EXPECT_EQ(network_->applicationId(), "first-app");
    EXPECT_EQ(network_->loadsStarted(), 3 + 2);  // the newcomer loaded nothing; one interstitial per scene
    engine::DestroyImmediate(&first.gameObject());
    EXPECT_EQ(AdsController::Instance(), nullptr);
}

TEST_F(AdsControllerTest, InterstitialShowWaitsFrameByFrameForItsLoad) {
    Load();
    auto* inter = engine().FindByName("Inter")->GetComponent<ReklamInterstitial>();
    inter->ReklamAc(false);
    EXPECT_FALSE(log_.Contains(engine::LogLevel::Info, "Çalıştı"));
    inter->ReklamAc(true);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Çalıştı"));
    EXPECT_EQ(inter->reklamObjesi()->adUnitId(), "android-inter");
    Frames(29);  // the load takes 30 frames; the routine keeps checking
    EXPECT_EQ(network_->showing(), nullptr);
    Frame();     // loaded, reported after the routines of this frame
    Frame();     // the routine sees it
    EXPECT_EQ(network_->showing(), inter->reklamObjesi().get());
}

TEST_F(AdsControllerTest, EveryInterstitialCloseDestroysTheOldAdvertAndLoadsANewOne) {
    Load();
    auto* inter = engine().FindByName("Inter")->GetComponent<ReklamInterstitial>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Frames(30);
        inter->ReklamAc(true);
        Frame();
        std::shared_ptr<engine::ads::InterstitialAd> shown = inter->reklamObjesi();
        ASSERT_EQ(network_->showing(), shown.get());
        network_->CloseShowing();
        Frame();
        EXPECT_EQ(shown->state(), engine::ads::Advert::State::Destroyed);
        EXPECT_NE(inter->reklamObjesi(), shown);
        EXPECT_EQ(inter->reklamObjesi()->state(), engine::ads::Advert::State::Loading);
    }
    EXPECT_EQ(network_->loadsStarted(), 3 + 3);
}

TEST_F(AdsControllerTest, InterstitialWithoutAControllerLoadsNothing) {
    engine().LoadSceneFromText("menu", R"({"objects": [{"name": "Inter", "components": [{"type": "ReklamInterstitial"}]}]})",
                               "scenes/menu.json");
    Frame();
    EXPECT_EQ(engine().FindByName("Inter")->GetComponent<ReklamInterstitial>()->reklamObjesi(), nullptr);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "needs an AdsController"));
    EXPECT_EQ(network_->loadsStarted(), 0);
}

}  // namespace
