/*
 * Tests the panel that sells repair and fuel in the driving scene, for coins or for a watched
 * advert. Open() stores a balance, loads a scene with wallet, adverts controller, bus and panel,
 * and runs one frame; the tests then call the panel's methods directly and look at the bus, the
 * wallet, the bars and the buttons. The panel judges its free buttons when it is shown, so a test
 * that expects them on lets the adverts load and calls Reopen(). Advert time is counted in frames:
 * 30 for a load, 60 for playing out.
 */
#include "economy/buy_gas_ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "economy/ads_controller.h"
#include "economy/ads_types.h"
#include "economy/coin_controller.h"
#include "platform/ads/ads.h"
#include "platform/core/core.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "platform/physics/physics_fixture.h"
#include "progress/player_prefs_util.h"

namespace {

using engine::Button;
using engine::Image;
using engine::Text;
using Orvane::Controllers::CoinController;
using Orvane::UI::BuyGasUI;

std::string Bool(bool b) { return b ? "true" : "false"; }

// The driving scene's panel over a bus standing still (kinematic) with `fuel` of 60 litres.
std::string DrivingScene(float fuel, bool repaired) {
    // Each ref names the id of an object further down in this text, so an id has to be changed in
    // both places. The bus starts without control, which lets the tests see the panel give it
    // back.
    return R"({"objects": [
  {"id": "ads", "name": "Ads", "components": [{"type": "AdsController", "androidRewardedAdUnitID": "rewarded"}]},
  {"id": "wallet", "name": "Wallet", "components": [{"type": "CoinController", "coinsText": {"ref": "counter", "component": "Text"}}]},
  {"id": "bus", "name": "Bus", "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "VehicleController", "usePlayerInput": false, "canControl": false, "fuelCapacity": 60,
     "fuel": )" + engine::Format::Float(fuel) + R"(, "repaired": )" + Bool(repaired) + R"(}]},
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "counter", "name": "Counter", "rect": {}, "components": [{"type": "Text"}]},
    {"id": "panel", "name": "Panel", "rect": {}, "components": [{"type": "BuyGasUI",
      "coinsText": {"ref": "coins", "component": "Text"}, "damageCoinsText": {"ref": "damagePrice", "component": "Text"},
      "fuelCoinsText": {"ref": "fuelPrice", "component": "Text"},
      "damageFillImage": {"ref": "damageBar", "component": "Image"}, "fuelFillImage": {"ref": "fuelBar", "component": "Image"},
      "damageButton": {"ref": "repair", "component": "Button"}, "fuelButton": {"ref": "refuel", "component": "Button"},
      "freeDamageButton": {"ref": "freeRepair", "component": "Button"},
      "freeFuelButton": {"ref": "freeRefuel", "component": "Button"}}],
     "children": [
      {"id": "coins", "name": "Coins", "rect": {}, "components": [{"type": "Text"}]},
      {"id": "damagePrice", "name": "DamagePrice", "rect": {}, "components": [{"type": "Text"}]},
      {"id": "fuelPrice", "name": "FuelPrice", "rect": {}, "components": [{"type": "Text"}]},
      {"id": "damageBar", "name": "DamageBar", "rect": {}, "components": [{"type": "Image", "imageType": "Filled"}]},
      {"id": "fuelBar", "name": "FuelBar", "rect": {}, "components": [{"type": "Image", "imageType": "Filled"}]},
      {"id": "repair", "name": "Repair", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"}]},
      {"id": "refuel", "name": "Refuel", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"}]},
      {"id": "freeRepair", "name": "FreeRepair", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"}]},
      {"id": "freeRefuel", "name": "FreeRefuel", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"}]}]}]}]})";
}

// Keeps the coins in a preference store of its own and runs the adverts on a scripted network, so
// no test depends on saved settings.
class BuyGasUITest : public testing_support::PhysicsTest {
protected:
    // Types come first because scenes name their components by type; the store must be current
    // before Open() writes a balance.
    BuyGasUITest() {
        engine::RegisterUiTypes(engine().types());
        engine::RegisterVehicleTypes(engine().types());
        Orvane::Controllers::RegisterEconomyTypes(engine().types());
        Orvane::Controllers::RegisterAdsTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);
        WriteAsset("scenes/Garage.json", R"({"objects": [{"name": "Showroom"}]})");
        engine::ads::AdsConfig c;
        c.loadDelaySeconds = 0.5f;
        c.advertSeconds = 1;
        network_ = std::make_unique<engine::ads::AdNetwork>(engine(), c);
    }
    // The store is a member and dies right after this body, so the global pointer to it is cleared
    // first.
    ~BuyGasUITest() override { engine::PreferenceStore::SetCurrent(nullptr); }

    // Loads the scene and runs its first frame (the wallet reads `balance`, the panel checks).
    BuyGasUI& Open(int balance, float fuel, bool repaired) {
        Orvane::Utils::PlayerPrefsUtil::SetCoins(balance);
        engine().LoadSceneFromText("Day_Scene", DrivingScene(fuel, repaired), "scenes/Day_Scene.json");
        Frame();
        return *Get<BuyGasUI>("Panel");
    }
    // Hides and shows the panel again, as the HUD does.
    void Reopen() {
        engine().FindByName("Panel")->SetActive(false);
        // The hidden panel is reached through its parent, which is still active, so this does not
        // depend on a search by name finding inactive objects.
        engine().FindByName("Canvas")->transform().Find("Panel")->gameObject().SetActive(true);
    }
    template <class T>
    T* Get(const char* name) {
        engine::GameObject* o = engine().FindByName(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    bool Interactable(const char* name) { return Get<Button>(name)->interactable; }
    // Paid repair, paid fuel, free repair, free fuel.
    std::string Buttons() {
        // One digit a button, 1 for usable: "0101" means that both ways to refuel are on and both
        // ways to repair are off.
        std::string s;
        for (const char* b : {"Repair", "Refuel", "FreeRepair", "FreeRefuel"}) s += Interactable(b) ? '1' : '0';
        return s;
    }
    engine::VehicleController& Bus() { return *Get<engine::VehicleController>("Bus"); }

    engine::PreferenceStore store_;
    engine::TweenSystem tweens_{engine()};
    std::unique_ptr<engine::ads::AdNetwork> network_;
};

TEST_F(BuyGasUITest, PricesAreComparedStrictly) {
    // Each service costs 50 and the balance must exceed it, so 50 coins buy nothing and 51 open
    // both. With no fuel and a damaged bus only the price can hold a paid button off.
    struct Case {
        int balance;
        const char* buttons;
    } cases[] = {{50, "0000"}, {51, "1100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        Open(c.balance, 0, false);
        EXPECT_EQ(Buttons(), c.buttons);  // the free ones: no advert loaded yet
        EXPECT_EQ(Get<Text>("Coins")->text, engine::Format::Int(c.balance) + " $");
        EXPECT_EQ(Get<Text>("DamagePrice")->text, "50 $");
        EXPECT_EQ(Get<Text>("FuelPrice")->text, "50 $");
    }
}

TEST_F(BuyGasUITest, BarsAndButtonsFollowTheVehicleWhenThePanelOpens) {
    // With 1000 coins the price plays no part. The fuel bar is fuel over capacity, 45 / 60 = 0.75;
    // the damage bar shows 1 for a repaired bus and 0.5 for a damaged one.
    struct Case {
        float fuel;
        bool repaired;
        const char* buttons;
        float damageFill, fuelFill;
    } cases[] = {
        {60, true, "0000", 1, 1},      // nothing to do
        {0, true, "0101", 1, 0},       // fuel 0 of 60
        {45, false, "1111", 0.5f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        Open(1000, c.fuel, c.repaired);
        Frames(30);  // the adverts load
        // The panel came up before the adverts were loaded; opening it anew makes it look again
        // and turn the free buttons on where there is something to do.
        Reopen();
        EXPECT_EQ(Buttons(), c.buttons);
        EXPECT_FLOAT_EQ(Get<Image>("DamageBar")->fillAmount(), c.damageFill);
        EXPECT_FLOAT_EQ(Get<Image>("FuelBar")->fillAmount(), c.fuelFill);
    }
}

TEST_F(BuyGasUITest, FullFuelPaysFillsAndHandsTheBusBack) {
    Open(1000, 0, false);
    Get<BuyGasUI>("Panel")->FullFuel();
    EXPECT_EQ(CoinController::Instance()->Coins(), 950);
    EXPECT_EQ(Get<Text>("Counter")->text, "950 $");  // the wallet's counter
    EXPECT_EQ(Get<Text>("Coins")->text, "950 $");  // the panel's own agrees with the counter
    EXPECT_EQ(Bus().fuel, 60);
    EXPECT_TRUE(Bus().canControl);
    EXPECT_TRUE(Bus().engineStarting());
    EXPECT_EQ(Buttons(), "1000");
    EXPECT_EQ(Get<Image>("FuelBar")->fillAmount(), 1);
    Frames(120);  // the bar's tween plays out without undoing the fill
    EXPECT_EQ(Get<Image>("FuelBar")->fillAmount(), 1);
    EXPECT_TRUE(Bus().engineRunning);
    Reopen();
    EXPECT_EQ(Get<Text>("Coins")->text, "950 $");
}

// A payment that leaves too little for the other service turns its button off at once, and the
// balance shown is the wallet's, whichever service was paid.
TEST_F(BuyGasUITest, AfterAPaymentTheBalanceAndTheOtherButtonFollowTheWallet) {
    // Fuel is 0 and the bus damaged, so both services start open. From 100 coins a payment leaves
    // 50, which is not more than the price, and the other button goes off; from 101 it leaves 51
    // and the button stays on.
    struct Case {
        const char* what;
        void (BuyGasUI::*pay)();
        int balance;
        const char* buttons;
    } cases[] = {
        {"fuel, then too little to repair", &BuyGasUI::FullFuel, 100, "0000"},
        {"fuel, enough left to repair", &BuyGasUI::FullFuel, 101, "1000"},
        {"repair, then too little for fuel", &BuyGasUI::FullDamage, 100, "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.balance, 0, false);
        ASSERT_EQ(Buttons(), "1100");
        (Get<BuyGasUI>("Panel")->*c.pay)();
        EXPECT_EQ(Buttons(), c.buttons);
        EXPECT_EQ(Get<Text>("Coins")->text, engine::Format::Int(c.balance - 50) + " $");
        EXPECT_EQ(Get<Text>("Coins")->text, Get<Text>("Counter")->text);
    }
}

TEST_F(BuyGasUITest, FullDamagePaysAndSetsRepairNow) {
    Open(1000, 30, false);
    Get<BuyGasUI>("Panel")->FullDamage();
    EXPECT_EQ(CoinController::Instance()->Coins(), 950);
    // Only a request so far: the vehicle acts on it in the frame below, yet the panel's button and
    // bar already show the repair as done.
    EXPECT_TRUE(Bus().repairNow);
    EXPECT_EQ(Buttons(), "0100");
    EXPECT_EQ(Get<Image>("DamageBar")->fillAmount(), 1);
    Frame();
    EXPECT_TRUE(Bus().repaired);  // the package repairs it at its next step
    EXPECT_EQ(Bus().fuel, 30);
}

TEST_F(BuyGasUITest, FreeServicesWaitForTheRewardAndNeedALoadedAdvert) {
    BuyGasUI& panel = Open(1000, 0, false);
    panel.FreeFuel();  // nothing loaded
    panel.FreeDamage();
    EXPECT_EQ(network_->showing(), nullptr);
    // Covers a load of 30 frames plus an advert of 60: the calls made too early must not be
    // carried out once the adverts arrive.
    Frames(90);
    EXPECT_EQ(Bus().fuel, 0);
    EXPECT_FALSE(Bus().repairNow);
    EXPECT_EQ(Buttons(), "1100");  // loaded while the panel was open: the free buttons stay off

    panel.FreeFuel();
    ASSERT_NE(network_->showing(), nullptr);
    Frames(59);
    EXPECT_EQ(Bus().fuel, 0);
    Frame();  // the reward
    EXPECT_EQ(Bus().fuel, 60);
    EXPECT_TRUE(Bus().canControl);
    EXPECT_EQ(CoinController::Instance()->Coins(), 1000);
    EXPECT_EQ(Buttons().substr(1, 1) + Buttons().substr(3, 1), "00");
    // One advert can be on screen at a time, so this one has to go before the repair advert is
    // asked for.
    network_->CloseShowing();
    Frame();

    panel.FreeDamage();
    Frames(60);
    // The flag is still set at the end of the reward's frame; the vehicle carries the repair out
    // in the next one.
    EXPECT_TRUE(Bus().repairNow);
    Frame();
    EXPECT_TRUE(Bus().repaired);
    EXPECT_EQ(CoinController::Instance()->Coins(), 1000);
}

TEST_F(BuyGasUITest, ARewardAfterTheSceneHasGoneTouchesNothing) {
    Open(1000, 0, false);
    Frames(30);
    Get<BuyGasUI>("Panel")->FreeFuel();
    ASSERT_NE(network_->showing(), nullptr);
    // The next driving scene's bus is the active vehicle by the time the reward arrives.
    engine().LoadSceneFromText("Day_Scene", DrivingScene(0, false), "scenes/Day_Scene.json");
    // The reward falls due within these frames. The adverts controller outlives the scene but the
    // panel that asked is gone, so the new bus must keep the empty tank and the missing control
    // its scene text gave it.
    Frames(60);
    EXPECT_EQ(Bus().fuel, 0);
    EXPECT_FALSE(Bus().canControl);
}

TEST_F(BuyGasUITest, GoToGarageLoadsTheGarageAtTheFrameEnd) {
    Open(1000, 0, false).GoToGarage();
    EXPECT_EQ(engine().activeSceneName(), "Day_Scene");
    Frame();
    EXPECT_EQ(engine().activeSceneName(), "Garage");
}

}  // namespace
