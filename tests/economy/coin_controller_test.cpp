#include "economy/coin_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "progress/object_pool.h"
#include "progress/player_prefs_util.h"
#include "support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using Orvane::Controllers::CoinController;
using Orvane::Utils::PlayerPrefsUtil;

// A wallet whose coins fly from a small, half-scaled rectangle at the bottom left to the counter's
// icon at the top right. The coin template is anchored differently from the start rectangle and
// scaled 2, so a coin that does not take the start's placement shows up off the mark.
const char* const kScene = R"({"objects": [
  {"id": "canvas", "name": "Canvas", "rect": {"sizeDelta": [800, 600]}, "components": [{"type": "Canvas"}],
   "children": [
    {"id": "from", "name": "From", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                            "anchoredPosition": [100, 100], "sizeDelta": [40, 40], "scale": [0.5, 0.5, 1]}},
    {"id": "to", "name": "To", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                                        "anchoredPosition": [-50, -40], "sizeDelta": [30, 30]}},
    {"id": "container", "name": "Container", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"id": "coin", "name": "Coin", "active": false, "rect": {"sizeDelta": [10, 10], "scale": [2, 2, 1]},
     "components": [{"type": "Image"}]},
    {"id": "counter", "name": "Counter", "rect": {}, "components": [{"type": "Text"}]}]},
  {"id": "wallet", "name": "Wallet", "components": [
    {"type": "AudioSource", "playOnAwake": false},
    {"type": "CoinController", "animateFrom": {"ref": "from", "component": "RectTransform"},
     "animateTo": {"ref": "to", "component": "RectTransform"},
     "animationContainer": {"ref": "container", "component": "RectTransform"},
     "coinPrefab": {"ref": "coin", "component": "RectTransform"},
     "audioSource": {"ref": "wallet", "component": "AudioSource"},
     "coinClip": {"asset": "sounds/coin.json"},
     "coinsText": {"ref": "counter", "component": "Text"},
     "animationDuration": 0.5}]}]})";

class CoinControllerTest : public testing_support::EngineTest {
protected:
    CoinControllerTest() {
        engine::RegisterUiTypes(engine().types());
        engine::RegisterAudioTypes(engine().types(), engine().assets());
        Orvane::Controllers::RegisterEconomyTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);
        WriteAsset("sounds/coin.json", R"({"generator": "tone", "frequency": 1320, "seconds": 5})");
    }
    ~CoinControllerTest() override { engine::PreferenceStore::SetCurrent(nullptr); }

    // Loads the scene and runs its first frame, in which the wallet reads the store.
    CoinController& Start() {
        engine().LoadSceneFromText("wallet", kScene, "scenes/wallet.json");
        Frame();
        EXPECT_NE(CoinController::Instance(), nullptr);
        return *CoinController::Instance();
    }
    std::string CounterText() { return engine().FindByName("Counter")->GetComponent<engine::Text>()->text; }
    RectTransform& Rect(const char* name) {
        return *dynamic_cast<RectTransform*>(&engine().FindByName(name)->transform());
    }
    std::vector<GameObject*> CoinsOf(const CoinController& wallet) {
        std::vector<GameObject*> coins;
        for (auto& ref : wallet.CoinPool()->instantiatedObjects) coins.push_back(ref.get());
        return coins;
    }
    int ActiveCoins(const CoinController& wallet) {
        int n = 0;
        for (GameObject* c : CoinsOf(wallet)) n += c && c->activeSelf();
        return n;
    }
    int CoinSounds() {
        int n = 0;
        for (const std::string& clip : audio_.silentBackend()->PlayedClips()) n += clip == "coin";
        return n;
    }
    // Runs frames until `seconds` of game time have passed, noting every change of the counter.
    std::vector<std::string> RunNotingCounter(float seconds) {
        std::vector<std::string> seen;
        std::string last = CounterText();
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Frame();
            if (CounterText() != last) seen.push_back(last = CounterText());
        }
        return seen;
    }

    engine::PreferenceStore store_;
    engine::TweenSystem tweens_{engine()};
    engine::AudioSystem audio_{std::make_unique<engine::SilentAudioBackend>(), engine()};
};

TEST_F(CoinControllerTest, FirstStartShowsTheStartingBalanceWithoutStoringIt) {
    CoinController& wallet = Start();
    EXPECT_EQ(wallet.Coins(), 500);
    EXPECT_EQ(CounterText(), "500 $");
    Frames(120);  // the store writes itself only when something changed
    EXPECT_EQ(PlayerPrefsUtil::Coins(), -1);
    EXPECT_FALSE(store_.dirty());
}

// A coin entry that cannot be decrypted must not stop the wallet's start (the balance stayed 0
// and the damaged file became the backup): it reads as never stored, with one error naming it.
TEST_F(CoinControllerTest, AnUndecryptableBalanceStartsAsAFirstStart) {
    // The cipher text of "Game_1_0_Coins" as the entry name (see the cipher tests), garbage as its value.
    store_.SetString("21-67-34-81-9F-74-BF-D8-7E-62-37-CB-D3-A9-B9-8D", "0F-5C-ZZ");
    engine::LogCapture log;
    CoinController& wallet = Start();
    EXPECT_EQ(wallet.Coins(), 500);
    EXPECT_EQ(CounterText(), "500 $");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"Game_1_0_Coins\" cannot be decrypted"));
    wallet.GiveCoins(10);
    EXPECT_EQ(PlayerPrefsUtil::Coins(), 510);
}

TEST_F(CoinControllerTest, GiveCoinsChangesStoresAndShowsAtOnce) {
    PlayerPrefsUtil::SetCoins(1000);
    CoinController& wallet = Start();
    EXPECT_EQ(CounterText(), "1,000 $");

    wallet.GiveCoins(-300);
    EXPECT_EQ(wallet.Coins(), 700);
    EXPECT_EQ(PlayerPrefsUtil::Coins(), 700);
    EXPECT_EQ(CounterText(), "700 $");

    // Overdrawn: the balance in memory goes below zero, the store keeps 0.
    wallet.GiveCoins(-750);
    EXPECT_EQ(wallet.Coins(), -50);
    EXPECT_EQ(PlayerPrefsUtil::Coins(), 0);
    EXPECT_EQ(CounterText(), "-50 $");
}

TEST_F(CoinControllerTest, GiveCoinsSaturatesInsteadOfWrapping) {
    PlayerPrefsUtil::SetCoins(2147483000);
    CoinController& wallet = Start();
    wallet.GiveCoins(1000);
    EXPECT_EQ(wallet.Coins(), 2147483647);
    EXPECT_EQ(PlayerPrefsUtil::Coins(), 2147483647);
}

TEST_F(CoinControllerTest, CounterFormatsUpToFiftyPlainAndAboveGrouped) {
    CoinController& wallet = Start();
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0 $"},       {50, "50 $"},        {51, "51 $"},
        {999, "999 $"},   {1000, "1,000 $"},   {1250, "1,250 $"},
        {-7, "-7 $"},     {1234567, "1,234,567 $"}, {2147483647, "2,147,483,647 $"},
    };
    for (const auto& [coins, text] : cases) {
        SCOPED_TRACE(coins);
        wallet.SetCoinsText(coins);
        EXPECT_EQ(CounterText(), text);
        EXPECT_EQ(CoinController::FormatCoins(coins), text);
    }
}

TEST_F(CoinControllerTest, PurchaseOfThousandFliesTenCoinsAndStepsTheCounter) {
    CoinController& wallet = Start();
    wallet.GiveCoinsIAP(1000);

    // The balance is there and stored at once; the counter waits for the coins.
    EXPECT_EQ(wallet.Coins(), 1500);
    EXPECT_EQ(PlayerPrefsUtil::Coins(), 1500);
    EXPECT_EQ(CounterText(), "500 $");

    // Every coin starts exactly over the start rectangle, whatever the template's placement.
    std::vector<GameObject*> coins = CoinsOf(wallet);
    ASSERT_EQ(coins.size(), 10u);
    const engine::Rect from = Rect("From").worldRect();
    for (GameObject* coin : coins) {
        auto& rect = *dynamic_cast<RectTransform*>(&coin->transform());
        EXPECT_TRUE(coin->activeSelf());
        EXPECT_EQ(rect.parent(), &Rect("Container"));
        EXPECT_NEAR(rect.worldRect().x, from.x, 1e-3f);
        EXPECT_NEAR(rect.worldRect().y, from.y, 1e-3f);
        EXPECT_NEAR(rect.worldRect().width, from.width, 1e-3f);
        EXPECT_NEAR(rect.worldRect().height, from.height, 1e-3f);
    }

    // Coin i clinks when it sets off, 0.19 s × i after the grant, and lands 0.5 s later.
    EXPECT_EQ(CoinSounds(), 0);
    EXPECT_EQ(RunNotingCounter(0.45f), std::vector<std::string>{});
    EXPECT_EQ(CoinSounds(), 3);
    EXPECT_EQ(RunNotingCounter(1.7f), (std::vector<std::string>{"600 $", "700 $", "800 $", "900 $", "1,000 $",
                                                                "1,100 $", "1,200 $", "1,300 $", "1,400 $"}));
    EXPECT_EQ(RunNotingCounter(0.1f), std::vector<std::string>{"1,500 $"});

    // Landed: each coin is at the icon with its size and scale 1, and free again.
    const RectTransform& to = Rect("To");
    for (GameObject* coin : coins) {
        auto& rect = *dynamic_cast<RectTransform*>(&coin->transform());
        EXPECT_FALSE(coin->activeSelf());
        EXPECT_NEAR(engine::Vector3::Distance(rect.position(), to.position()), 0, 1e-3f);
        EXPECT_EQ(rect.sizeDelta(), to.sizeDelta());
        EXPECT_EQ(rect.localScale(), Vector3(1, 1, 1));
    }
    EXPECT_EQ(CoinSounds(), 10);
    // The clink is 5 s long; each landing cuts whatever still sounds.
    EXPECT_TRUE(audio_.silentBackend()->voices().empty());
}

TEST_F(CoinControllerTest, CoinCountFollowsTheGrantInTens) {
    const std::vector<std::pair<int, size_t>> cases = {{5, 0}, {9, 0}, {10, 1}, {95, 9}, {100, 10}, {5000, 10}, {-300, 0}};
    for (const auto& [grant, flying] : cases) {
        SCOPED_TRACE(grant);
        PlayerPrefsUtil::SetCoins(1000);
        CoinController& wallet = Start();
        wallet.GiveCoinsIAP(grant);
        EXPECT_EQ(ActiveCoins(wallet), static_cast<int>(flying));
        EXPECT_EQ(wallet.Coins(), 1000 + grant);
        Frames(180);
        // With no coin flying, the counter keeps the old amount although the balance moved.
        EXPECT_EQ(CounterText(), CoinController::FormatCoins(flying ? 1000 + grant : 1000));
    }
}

TEST_F(CoinControllerTest, SmallPurchaseLeavesTheCounterAsItWas) {
    CoinController& wallet = Start();
    wallet.GiveCoinsIAP(5);
    EXPECT_EQ(wallet.Coins(), 505);
    EXPECT_EQ(PlayerPrefsUtil::Coins(), 505);
    Frames(300);
    EXPECT_EQ(CounterText(), "500 $");
    EXPECT_EQ(CoinSounds(), 0);
}

TEST_F(CoinControllerTest, LaterGrantsReuseLandedCoinsAndGrowOnlyWhileAllFly) {
    CoinController& wallet = Start();
    ASSERT_EQ(CoinsOf(wallet).size(), 1u);  // the pool starts with one coin

    wallet.GiveCoinsIAP(1000);
    EXPECT_EQ(CoinsOf(wallet).size(), 10u);
    Frames(150);  // all landed
    EXPECT_EQ(ActiveCoins(wallet), 0);
    const std::vector<GameObject*> firstCoins = CoinsOf(wallet);

    wallet.GiveCoinsIAP(1000);
    EXPECT_EQ(CoinsOf(wallet), firstCoins);
    EXPECT_EQ(ActiveCoins(wallet), 10);

    // Three more while all ten are in the air: three new coins.
    Frames(6);
    wallet.GiveCoinsIAP(30);
    EXPECT_EQ(CoinsOf(wallet).size(), 13u);
    Frames(180);
    EXPECT_EQ(ActiveCoins(wallet), 0);
    // Each coin shows the amount it carried: the earlier grant's last coin lands after the later
    // grant's and leaves its own total, not the balance.
    EXPECT_EQ(wallet.Coins(), 2530);
    EXPECT_EQ(CounterText(), "2,500 $");
}

TEST_F(CoinControllerTest, CounterWaitsInScaledTime) {
    CoinController& wallet = Start();
    wallet.GiveCoinsIAP(10);
    engine().time().timeScale = 0;
    Frames(120);
    EXPECT_EQ(CounterText(), "500 $");
    engine().time().timeScale = 1;
    Frames(40);
    EXPECT_EQ(CounterText(), "510 $");
}

TEST_F(CoinControllerTest, NewestWalletWinsAndDestroyClearsInstance) {
    CoinController& first = Start();
    engine::Ref<GameObject> firstObject = &first.gameObject();

    GameObject* other = engine().CreateGameObject("Wallet2");
    auto* second = other->AddComponent<CoinController>();
    EXPECT_FALSE(firstObject);  // gone inside the newcomer's creation, not at the frame's end
    EXPECT_EQ(CoinController::Instance(), second);

    engine().Destroy(other);
    Frame();
    EXPECT_EQ(CoinController::Instance(), nullptr);
}

}  // namespace
