/*
 * Drives the garage's showroom through its button operations: browsing vehicles, buying them with
 * coins, unlocking one by a rewarded advert and leaving for the driving scene. The tests load a
 * small JSON garage, call the showroom directly and read the result from the panels that are
 * visible and from the stored preferences. The store survives a scene load, so opening the garage
 * twice stands for two launches, and tests that loop over cases clear it themselves. An owned
 * vehicle and a finished set-up are both stored as 3. Adverts, scene loads and the notice's timer
 * advance only as frames are run, at 60 a second.
 */
#include "garage/vehicle_select.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/ads_controller.h"
#include "economy/ads_types.h"
#include "economy/coin_controller.h"
#include "garage/garage_types.h"
#include "platform/kit/kit.h"
#include "platform/ads/ads.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "progress/player_prefs_util.h"
#include "support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using Orvane::Utils::PlayerPrefsUtil;

// Three vehicles priced 0, 2500 and 800, shown on a turned spot; every panel is a plain object.
const char* const kGarage = R"({"objects": [
  {"id": "ads", "name": "Ads", "components": [{"type": "AdsController", "androidAdMobAppId": "app",
    "androidRewardedAdUnitID": "rewarded"}]},
  {"id": "wallet", "name": "Wallet", "components": [{"type": "CoinController"}]},
  {"id": "spot", "name": "Spot", "transform": {"position": [10, 0, 5], "euler": [0, 90, 0]}},
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "lock", "name": "Lock", "rect": {}},
    {"id": "shop", "name": "Shop", "rect": {}, "active": false, "children": [
      {"id": "shoptext", "name": "ShopText", "rect": {}, "components": [{"type": "Text"}]}]},
    {"id": "buy", "name": "Buy", "rect": {}},
    {"id": "free", "name": "Free", "rect": {}},
    {"id": "price", "name": "Price", "rect": {}, "components": [{"type": "Text"}]},
    {"id": "loading", "name": "Loading", "rect": {}, "active": false, "children": [
      {"id": "bar", "name": "Bar", "rect": {}, "components": [{"type": "Image", "imageType": "Filled", "fillAmount": 0}]},
      {"id": "percent", "name": "Percent", "rect": {}, "components": [{"type": "Text"}]}]},
    {"id": "main", "name": "MainMenu", "rect": {}},
    {"id": "customize", "name": "CustomizeMenu", "rect": {}},
    {"id": "select", "name": "SelectButtons", "rect": {}}]},
  {"id": "showroom", "name": "Showroom", "components": [{"type": "VehicleSelect",
    "vehicles": [{"asset": "prefabs/bus0.json"}, {"asset": "prefabs/bus1.json"}, {"asset": "prefabs/bus2.json"}],
    "point": {"ref": "spot", "component": "Transform"}, "Values": [0, 2500, 800],
    "Lock": {"ref": "lock"}, "Shop": {"ref": "shop"}, "Buy": {"ref": "buy"}, "Free": {"ref": "free"},
    "vehiclePriceText": {"ref": "price", "component": "Text"}, "Loading": {"ref": "loading"},
    "LoadingImage": {"ref": "bar", "component": "Image"}, "LoadingText": {"ref": "percent", "component": "Text"},
    "mainMenu": {"ref": "main"}, "customizeMenu": {"ref": "customize"}, "selectButtons": {"ref": "select"},
    "ShopText": {"ref": "shoptext", "component": "Text"}}]}]})";

// Owns the preference store and the advert network that the scene's components work against. Both
// outlive the scenes loaded during a test.
class VehicleSelectTest : public testing_support::EngineTest {
protected:
    VehicleSelectTest() {
        engine::RegisterUiTypes(engine().types());
        Orvane::Controllers::RegisterEconomyTypes(engine().types());
        Orvane::Controllers::RegisterAdsTypes(engine().types());
        citybus::garage::RegisterGarageTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);
        // The models are empty objects named Bus0 to Bus2. The showroom refers to these paths, and
        // Models counts by these names.
        for (int i = 0; i < 3; ++i)
            WriteAsset("prefabs/bus" + std::to_string(i) + ".json", R"({"name": "Bus)" + std::to_string(i) + "\"}");
        // The scene that selecting a vehicle loads, so it has to exist as a file.
        WriteAsset("scenes/Day_Scene.json", R"({"objects": [{"name": "Road"}]})");
        engine::ads::AdsConfig c;
        // At 60 frames a second an advert needs 30 frames to load and 60 to play through, which is
        // where the frame counts in the advert tests come from.
        c.loadDelaySeconds = 0.5f;
        c.advertSeconds = 1;
        network_ = std::make_unique<engine::ads::AdNetwork>(engine(), c);
    }
    // Clears the shared pointer before store_ is destroyed.
    ~VehicleSelectTest() override { engine::PreferenceStore::SetCurrent(nullptr); }

    // Opens the garage and runs its first frame (the showroom's and the wallet's Start).
    VehicleSelect& Open(const char* scene = kGarage) {
        engine().LoadSceneFromText("Garage", scene, "scenes/Garage.json");
        Frame();
        return *engine().FindByName("Showroom")->GetComponent<VehicleSelect>();
    }
    // Hidden objects are not found by name, so null counts as not shown. A name that is not in the
    // scene gives false too, so names passed here must match kGarage exactly.
    bool Shown(const char* name) {
        GameObject* o = engine().FindByName(name);
        return o && o->activeInHierarchy();
    }
    // Every showroom model in the scene, shown or hidden.
    int Models(int id) {
        // Models are roots of the scene, and hidden ones are counted as well. Matching by prefix
        // still counts a model whose name carries a suffix.
        int n = 0;
        for (auto& root : engine().roots()) n += root->name().starts_with("Bus" + std::to_string(id));
        return n;
    }
    std::string Price() { return engine().FindByName("Price")->GetComponent<engine::Text>()->text; }
    // Reached through the showroom's own reference, because the text sits under the shop panel and
    // cannot be found by name while that is closed.
    std::string NoticeText() {
        return engine().FindByName("Showroom")->GetComponent<VehicleSelect>()->ShopText->text;
    }

    engine::PreferenceStore store_;
    std::unique_ptr<engine::ads::AdNetwork> network_;
};

TEST_F(VehicleSelectTest, FirstLaunchSetsUpProgressAndASecondLaunchLeavesItAlone) {
    VehicleSelect& showroom = Open();
    EXPECT_EQ(PlayerPrefs::GetInt("Truck0"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("FirstRunShowroom"), 3);
    EXPECT_FALSE(PlayerPrefs::HasKey("FirstRun2"));  // not until the kit's half is done too
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 0);
    EXPECT_EQ(PlayerPrefsUtil::GameMode(), 0);
    // Opening the garage does not record a vehicle. The key first appears when the player browses
    // or selects.
    EXPECT_FALSE(PlayerPrefs::HasKey("TruckID"));
    // Vehicle 0 is owned: no lock, no buy, no free button; its price still shows.
    EXPECT_FALSE(Shown("Lock"));
    EXPECT_FALSE(Shown("Buy"));
    EXPECT_FALSE(Shown("Free"));
    EXPECT_TRUE(Shown("CustomizeMenu"));
    EXPECT_EQ(Price(), "0 $");
    // Only the vehicle on show has a model; the others are made when they are first browsed to. It
    // takes both position and rotation from the spot.
    ASSERT_EQ(showroom.vehiclesDict.size(), 1u);
    engine::Transform& model = showroom.vehiclesDict.at(0)->transform();
    EXPECT_EQ(model.position(), engine::Vector3(10, 0, 5));
    EXPECT_NEAR(model.eulerAngles().y, 90, 1e-3f);

    // Each value is changed to something the set-up would not write. If it ran again, "Truck0"
    // would be back and the level and mode would return to 0.
    PlayerPrefs::DeleteKey("Truck0");
    PlayerPrefsUtil::SetActiveLevel(4);
    PlayerPrefsUtil::SetGameMode(1);
    PlayerPrefs::SetInt("TruckID", 2);
    VehicleSelect& again = Open();
    EXPECT_FALSE(PlayerPrefs::HasKey("Truck0"));
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 4);
    EXPECT_EQ(PlayerPrefsUtil::GameMode(), 1);
    EXPECT_EQ(again.ID, 0);  // whatever "TruckID" holds
    EXPECT_EQ(PlayerPrefs::GetInt("TruckID"), 2);
    EXPECT_TRUE(Shown("Lock"));  // vehicle 0 is no longer owned
}

TEST_F(VehicleSelectTest, BrowsingStoresTheNumberAtOnceStopsAtBothEndsAndReusesModels) {
    VehicleSelect& showroom = Open();
    showroom.NextCar();
    EXPECT_EQ(showroom.ID, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckID"), 1);  // not owned, stored all the same
    EXPECT_EQ(Price(), "2500 $");
    EXPECT_TRUE(Shown("Lock"));
    EXPECT_TRUE(Shown("Buy"));
    EXPECT_FALSE(Shown("CustomizeMenu"));
    // The model left behind is hidden and kept, which is what lets it be used again further down.
    EXPECT_FALSE(showroom.vehiclesDict.at(0)->activeSelf());
    EXPECT_TRUE(showroom.vehiclesDict.at(1)->activeSelf());

    showroom.NextCar();
    // 7 is no vehicle's number. It is still there after the call, so NextCar on the last vehicle
    // returned without storing anything.
    PlayerPrefs::SetInt("TruckID", 7);
    showroom.NextCar();  // the last vehicle: no wrap-around, nothing stored
    EXPECT_EQ(showroom.ID, 2);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckID"), 7);
    EXPECT_EQ(Price(), "800 $");

    GameObject* first = showroom.vehiclesDict.at(1).get();
    // The hidden model is moved off the spot, so finding it at (10, 0, 5) later proves that
    // showing a model places it again.
    first->transform().SetPosition({0, 50, 0});
    showroom.PrevCar();
    showroom.PrevCar();
    showroom.NextCar();
    EXPECT_EQ(showroom.vehiclesDict.at(1).get(), first);  // the same model, back on the spot
    EXPECT_EQ(first->transform().position(), engine::Vector3(10, 0, 5));
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(Models(1), 1);
    EXPECT_EQ(showroom.vehiclesDict.size(), 3u);

    // Goes from vehicle 1 to vehicle 0, and then the same marker value checks the lower end of the
    // list.
    showroom.PrevCar();
    PlayerPrefs::SetInt("TruckID", 7);
    showroom.PrevCar();  // vehicle 0: nothing
    EXPECT_EQ(showroom.ID, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckID"), 7);
}

TEST_F(VehicleSelectTest, BuyingNeedsABalanceOfAtLeastThePrice) {
    struct Case {
        // Vehicle 1 costs 2500, so the two balances lie on either side of the limit: an exact
        // match buys and leaves 0, and one coin less is refused and nothing is taken.
        int balance;
        bool bought;
    } cases[] = {{2500, true}, {2499, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        // Without this the second case would find vehicle 1 already owned from the first.
        store_.DeleteAll();
        // Stored before Open, because the wallet takes up its balance in the scene's first frame.
        PlayerPrefsUtil::SetCoins(c.balance);
        VehicleSelect& showroom = Open();
        showroom.NextCar();
        showroom.BuyCar();
        auto* wallet = Orvane::Controllers::CoinController::Instance();
        EXPECT_EQ(wallet->Coins(), c.bought ? 0 : c.balance);
        EXPECT_EQ(PlayerPrefsUtil::Coins(), c.bought ? 0 : c.balance);
        EXPECT_EQ(PlayerPrefs::GetInt("Truck1"), c.bought ? 3 : 0);
        // A missing key also reads as 0, so HasKey is needed to show that a refused purchase wrote
        // nothing at all.
        EXPECT_EQ(PlayerPrefs::HasKey("Truck1"), c.bought);
        EXPECT_EQ(Shown("Shop"), !c.bought);
        EXPECT_EQ(Shown("Lock"), !c.bought);
        EXPECT_EQ(Shown("Buy"), !c.bought);
        EXPECT_EQ(Shown("CustomizeMenu"), c.bought);
    }
}

TEST_F(VehicleSelectTest, TheFreeButtonIsDecidedWhenAVehicleIsShown) {
    VehicleSelect& showroom = Open();
    showroom.NextCar();  // the car advert is still loading
    EXPECT_FALSE(Shown("Free"));
    showroom.FreeCar();  // nothing loaded: nothing happens
    EXPECT_EQ(network_->showing(), nullptr);
    // Half a second, the load delay set in the fixture. The check after it needs the advert to be
    // ready while the same vehicle is still on show.
    Frames(30);
    ASSERT_TRUE(Orvane::Controllers::AdsController::Instance()->IsCarRewardedAdLoaded());
    EXPECT_FALSE(Shown("Free"));  // loaded meanwhile, but not shown until the next browse
    showroom.NextCar();
    EXPECT_TRUE(Shown("Free"));
    // Vehicle 1 was shown without the button before. It gets one now because each browse decides
    // again, and the advert has loaded since.
    showroom.PrevCar();
    EXPECT_TRUE(Shown("Free"));

    showroom.FreeCar();
    ASSERT_NE(network_->showing(), nullptr);
    Frames(60);  // the reward
    EXPECT_EQ(PlayerPrefs::GetInt("Truck1"), 3);
    EXPECT_FALSE(Shown("Lock"));
    EXPECT_FALSE(Shown("Free"));
    EXPECT_TRUE(Shown("CustomizeMenu"));
    // The reward goes to the vehicle on show when the advert was started, and the other locked one
    // stays locked.
    EXPECT_EQ(PlayerPrefs::GetInt("Truck2"), 0);
}

TEST_F(VehicleSelectTest, ARewardArrivingAfterTheGarageHasGoneUnlocksNothing) {
    VehicleSelect& showroom = Open();
    Frames(30);
    showroom.NextCar();
    showroom.FreeCar();
    ASSERT_NE(network_->showing(), nullptr);
    // Replaces the garage while the advert is still playing, so its reward comes when the showroom
    // no longer exists. It must neither store anything nor log an error.
    engine().LoadSceneFromText("Day_Scene", R"({"objects": [{"name": "Road"}]})", "scenes/Day_Scene.json");
    Frames(60);
    EXPECT_FALSE(PlayerPrefs::HasKey("Truck1"));
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

TEST_F(VehicleSelectTest, CustomizingIsForOwnedVehiclesOnly) {
    VehicleSelect& showroom = Open();
    // Any visible object would do as the thing to hide. The pointer is taken here because the
    // object cannot be found by name once it is hidden.
    GameObject* target = engine().FindByName("Price");
    // Vehicle 1 is locked, so both operations must leave the panels as they are. Vehicle 0 is
    // owned from the first-run set-up and lets both through.
    showroom.NextCar();
    showroom.OpenCustomizeMenu();
    showroom.GoToCustomize(target);
    EXPECT_TRUE(Shown("MainMenu"));
    EXPECT_TRUE(Shown("SelectButtons"));
    EXPECT_TRUE(Shown("Price"));
    showroom.PrevCar();
    showroom.OpenCustomizeMenu();
    EXPECT_FALSE(Shown("MainMenu"));
    EXPECT_TRUE(Shown("CustomizeMenu"));
    EXPECT_FALSE(Shown("SelectButtons"));
    showroom.GoToCustomize(target);
    EXPECT_FALSE(Shown("Price"));
}

TEST_F(VehicleSelectTest, SelectingLoadsTheDrivingSceneBehindAProgressBar) {
    VehicleSelect& showroom = Open();
    showroom.NextCar();
    showroom.SelectCar();  // not owned: refused, and the notice says why
    EXPECT_FALSE(Shown("Loading"));
    EXPECT_TRUE(Shown("Shop"));
    EXPECT_EQ(NoticeText(), VehicleSelect::kLockedText);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckID"), 1);

    showroom.PrevCar();
    // 9 is no vehicle's number, so reading 0 afterwards shows that SelectCar stores the vehicle on
    // show again and does not rely on what browsing stored.
    PlayerPrefs::SetInt("TruckID", 9);
    showroom.SelectCar();
    EXPECT_EQ(PlayerPrefs::GetInt("TruckID"), 0);
    EXPECT_TRUE(Shown("Loading"));
    // Looked up only now, since the bar and the percentage are under the loading panel and are
    // found by name only while it is open.
    auto* bar = engine().FindByName("Bar")->GetComponent<engine::Image>();
    auto* percent = engine().FindByName("Percent")->GetComponent<engine::Text>();
    EXPECT_EQ(percent->text, "0 %");
    // The routine writes at each frame's end, before the loader takes its next step.
    std::vector<std::string> seen;
    // The limit of ten entries ends the loop if the scene never changes. The name is tested again
    // after the frame because the bar and the text belong to the garage and must not be read once
    // it has been replaced.
    while (engine().activeSceneName() == "Garage" && seen.size() < 10) {
        Frame();
        if (engine().activeSceneName() == "Garage")
            seen.push_back(percent->text + " / " + engine::Format::Float(bar->fillAmount()));
    }
    // Two frames end while the garage is still active. The text and the bar show the same progress
    // in both, 0 and then 0.3.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 % / 0", "30 % / 0.3"}));
    EXPECT_EQ(engine().activeSceneName(), "Day_Scene");
}

TEST_F(VehicleSelectTest, AFailedLoadTakesTheLoadingPanelAway) {
    VehicleSelect& showroom = Open();
    // No such scene is written by the fixture, so the load fails after the loading panel has
    // already been opened.
    showroom.levelName = "Missing_Scene";
    showroom.SelectCar();
    Frames(3);
    EXPECT_FALSE(Shown("Loading"));
    EXPECT_EQ(engine().activeSceneName(), "Garage");
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "Missing_Scene"));
}

TEST_F(VehicleSelectTest, ProgressTextRoundsUp) {
    // 0.444 is 44.4 per cent and reads 45, and anything above nothing reads at least 1. The float
    // 0.3f lies slightly above 0.3, so a plain ceiling of its exact product with 100 would give
    // 31, yet the text has to be "30 %".
    struct Case {
        float progress;
        const char* text;
    } cases[] = {{0.444f, "45 %"}, {0, "0 %"}, {0.3f, "30 %"}, {0.9f, "90 %"}, {0.001f, "1 %"}, {0.995f, "100 %"}, {1, "100 %"}};
    for (const Case& c : cases) EXPECT_EQ(VehicleSelect::ProgressText(c.progress), c.text) << c.progress;
}

// The showroom's and the kit's halves of the first-run set-up, in every order a fresh install can
// meet them: both in the garage, the garage without the kit's half and the kit's later in a driving
// scene, and the kit's alone first. Each half runs exactly once; "FirstRun2" says both are done.
TEST_F(VehicleSelectTest, AFreshInstallGetsBothFirstRunSetUpsWhicheverRunsFirst) {
    // The fixture does not register the kit's types, so a test that puts FirstRunSetup in a scene
    // does so before loading.
    engine::RegisterKitTypes(engine().types());
    // Copied into a string so that it can be cut after its first '[', where the list of objects
    // begins. The kit's object is put in front of the rest, which places it first in the scene.
    const std::string garage = kGarage;
    // The kit's set-up placed before the showroom in the garage scene.
    const std::string withKit = R"({"objects": [{"id": "kit", "name": "Kit", "components": [{"type": "FirstRunSetup",
        "startingMoney": 700, "vehicleCount": 3}]},)" + garage.substr(garage.find('[') + 1);
    const std::string kitScene = R"({"objects": [{"id": "kit", "name": "Kit", "components": [{"type": "FirstRunSetup",
        "startingMoney": 700, "vehicleCount": 3}]}]})";
    struct Case {
        const char* what;
        std::vector<std::string> scenes;  // loaded in this order, one frame each
    } cases[] = {
        {"both in the garage", {withKit}},
        {"the showroom first, the kit later", {garage, kitScene}},
        {"the kit first, the garage later", {kitScene, garage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteAll();
        for (const std::string& scene : c.scenes) {
            engine().LoadSceneFromText("Scene", scene, "scenes/Scene.json");
            Frame();
        }
        EXPECT_EQ(PlayerPrefs::GetInt("Truck0"), 3);
        EXPECT_EQ(PlayerPrefsUtil::GameMode(), 0);
        EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 0);
        // The keys are a vehicle number, a part and a 0, such as "0Ring0" or "2Horn0". With three
        // vehicles, 0 and 2 are the first and the last, and the check below the loop shows that
        // there is no entry for a fourth.
        for (const char* word : {"Ring", "Horn", "Guard", "Roof", "Exhaust"})
            for (int n : {0, 2}) EXPECT_EQ(PlayerPrefs::GetInt(std::to_string(n) + word + "0"), 3) << n << word;
        EXPECT_FALSE(PlayerPrefs::HasKey("3Exhaust0"));  // vehicleCount 3
        EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 700);
        EXPECT_EQ(PlayerPrefs::GetInt("TruckLevelNum"), 1);
        EXPECT_EQ(PlayerPrefs::GetInt("FirstRun2"), 3);

        // Neither half runs again, in either scene.
        PlayerPrefs::SetInt("Coins", 5);
        // A set-up that ran again would write "Truck0" back as 3, the level as 0 and the coins as
        // 700, so each of the three values here would give it away.
        PlayerPrefs::DeleteKey("Truck0");
        PlayerPrefsUtil::SetActiveLevel(2);
        // The first scene holds both halves and the second the kit's alone, so each is offered
        // another chance to run.
        for (const std::string& scene : {withKit, kitScene}) {
            engine().LoadSceneFromText("Scene", scene, "scenes/Scene.json");
            Frame();
        }
        EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 5);
        EXPECT_FALSE(PlayerPrefs::HasKey("Truck0"));
        EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 2);
    }
}

// A store written before the halves had markers of their own: "FirstRun2" alone stops both.
TEST_F(VehicleSelectTest, AStoreThatHoldsTheOldGuardRunsNeitherHalf) {
    engine::RegisterKitTypes(engine().types());
    // Stored before the scene is loaded, as the halves look for it when they start.
    PlayerPrefs::SetInt("FirstRun2", 3);
    const std::string garage = kGarage;
    engine().LoadSceneFromText("Garage", R"({"objects": [{"id": "kit", "name": "Kit", "components": [{"type": "FirstRunSetup"}]},)" +
                                             garage.substr(garage.find('[') + 1), "scenes/Garage.json");
    Frame();
    // "Truck0" is written by the showroom's half and the coins by the kit's, so the missing keys
    // cover both.
    EXPECT_FALSE(PlayerPrefs::HasKey("Truck0"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Coins"));
    EXPECT_FALSE(PlayerPrefs::HasKey("0Exhaust0"));
}

// The notice that the balance is short closes by itself after a few seconds, on a tap, when the
// player browses, and once the vehicle is bought; showing it again restarts its time.
TEST_F(VehicleSelectTest, TheNotEnoughCoinsNoticeCloses) {
    struct Case {
        const char* how;
        std::function<void(VehicleSelect&)> act;
        float frames;  // frames at 60 a second after the act, before the notice is looked at
    };
    // The timed case waits 182 frames, the three seconds of the notice and two frames to spare.
    // The others wait for none, so the notice must be gone as soon as the act returns.
    const Case cases[] = {
        {"after its time", [](VehicleSelect&) {}, 3 * 60 + 2},
        {"on a tap", [](VehicleSelect& s) { s.CloseShop(); }, 0},
        {"when browsing on", [](VehicleSelect& s) { s.NextCar(); }, 0},
        {"when browsing back", [](VehicleSelect& s) { s.PrevCar(); }, 0},
        {"when bought", [](VehicleSelect& s) {
             // The store and the running wallet are both raised well above the price of 2500, so
             // the BuyCar that follows succeeds.
             PlayerPrefsUtil::SetCoins(5000);
             Orvane::Controllers::CoinController::Instance()->GiveCoins(5000);
             s.BuyCar();
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        store_.DeleteAll();
        // 100 coins cannot pay for vehicle 1, so the first BuyCar is refused and opens the notice.
        PlayerPrefsUtil::SetCoins(100);
        VehicleSelect& showroom = Open();
        showroom.NextCar();
        showroom.BuyCar();
        ASSERT_TRUE(Shown("Shop"));
        EXPECT_EQ(NoticeText(), VehicleSelect::kNotEnoughCoinsText);
        Frames(2 * 60);
        EXPECT_TRUE(Shown("Shop")) << "still up after two seconds";
        // The notice has been up for two of its three seconds here. The wait in the timed case is
        // counted from this call.
        showroom.BuyCar();  // again: the full time anew
        c.act(showroom);
        Frames(static_cast<int>(c.frames));
        EXPECT_FALSE(Shown("Shop"));
    }
}

}  // namespace
