// The kit's shop window, money store, upgrade menu, horn and colour loader on one small garage:
// a money store with its text, a shop window with two exhaust prices and lock signs, an upgrade
// menu, and a vehicle with three horns and a painted body.
#include "platform/kit/kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

using engine::PlayerPrefs;
using Event = engine::SilentAudioBackend::Event;

// Drives the garage scene below through purchases, upgrades, horn presses and repainting, and
// checks what ends up in the preferences, on the texts and in the log of sounds played.
// Preferences are the shared state: a test stores coins, the current vehicle or a choice, opens
// the scene, acts on a component and reads the keys back. Most keys carry the vehicle's number, as
// in "2ExhaustID" or "Engine1", so the tests can also check that other vehicles are left alone.
// Sound goes to a silent backend that only records clip names.
const char* const kScene = R"({"objects": [
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "moneyText", "name": "MoneyText", "rect": {}, "components": [{"type": "Text"}]},
    {"id": "window", "name": "Window", "rect": {}, "active": false, "children": [
      {"id": "itemPrice", "name": "ItemPrice", "rect": {}, "components": [{"type": "Text"}]}]},
    {"id": "offer", "name": "Offer", "rect": {}, "active": false},
    {"id": "lock0", "name": "Lock0", "rect": {}}, {"id": "lock1", "name": "Lock1", "rect": {}},
    {"id": "engineLevel", "name": "EngineLevel", "rect": {}, "components": [{"type": "Text"}]},
    {"id": "enginePrice", "name": "EnginePrice", "rect": {}, "components": [{"type": "Text"}]},
    {"id": "brakePrice", "name": "BrakePrice", "rect": {}, "components": [{"type": "Text"}]}]},
  {"id": "sounds", "name": "Sounds", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"id": "shop", "name": "Shop", "components": [
    {"type": "MoneyStore", "moneyText": {"ref": "moneyText", "component": "Text"}},
    {"type": "ShopWindow", "exhaustPrices": [0, 250], "exhaustLocks": [{"ref": "lock0"}, {"ref": "lock1"}],
     "window": {"ref": "window"}, "itemPriceText": {"ref": "itemPrice", "component": "Text"}, "offerPanel": {"ref": "offer"},
     "soundSource": {"ref": "sounds", "component": "AudioSource"},
     "purchaseSounds": [{"asset": "sounds/cash.json"}, {"asset": "sounds/bell.json"}], "errorSound": {"asset": "sounds/buzz.json"}},
    {"type": "UpgradeMenu", "enginePrices": [100, 200, 300], "brakePrices": [],
     "engineLevelText": {"ref": "engineLevel", "component": "Text"}, "enginePriceText": {"ref": "enginePrice", "component": "Text"},
     "brakePriceText": {"ref": "brakePrice", "component": "Text"}, "offerPanel": {"ref": "offer"}}]},
  {"id": "bus", "name": "Bus", "children": [
    {"id": "body", "name": "Body", "components": [{"type": "MeshFilter", "mesh": {"asset": "builtin/cube"}},
      {"type": "MeshRenderer", "sharedMaterials": [{"asset": "materials/paint.json"}]}]},
    {"id": "other", "name": "OtherBody", "components": [{"type": "MeshFilter", "mesh": {"asset": "builtin/cube"}},
      {"type": "MeshRenderer", "sharedMaterials": [{"asset": "materials/paint.json"}]}]}],
   "components": [
    {"type": "KitHorn", "horns": [{"asset": "sounds/hornA.json"}, {"asset": "sounds/hornB.json"}, {"asset": "sounds/hornC.json"}]},
    {"type": "ColorLoader", "palette": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]], "bodies": [{"ref": "body", "component": "MeshRenderer"}]}]}]})";

// The store is a member, so each test starts with empty preferences, but cases looping inside one
// test share them and must clear them themselves. The types and loaders have to be registered
// before Open, because the scene text names them.
class KitShopTest : public testing_support::EngineTest {
protected:
    KitShopTest() {
        engine::RegisterUiTypes(engine().types());
        engine::RegisterAudioTypes(engine().types(), engine().assets());
        engine::RegisterRenderTypes(engine().types());
        engine::RegisterRenderAssetLoaders(engine().assets());
        engine::RegisterKitTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);
        audio_ = std::make_unique<engine::AudioSystem>(std::make_unique<engine::SilentAudioBackend>(), engine());
        // These are the clips the scene refers to. The log reports them by bare file name, which
        // is why the tests compare with "cash" and not with a path.
        for (const char* clip : {"cash", "bell", "buzz", "hornA", "hornB", "hornC"})
            WriteAsset(std::string("sounds/") + clip + ".json", R"({"generator": "tone", "frequency": 440, "seconds": 0.2})");
        WriteAsset("materials/paint.json", R"({"shader": "Standard", "color": [0.5, 0.5, 0.5]})");
        engine::Input::Reset();
    }
    ~KitShopTest() override {
        audio_.reset();
        // The store dies with the fixture just after this body, so the global pointer to it must
        // be cleared first.
        engine::PreferenceStore::SetCurrent(nullptr);
        engine::Input::Reset();
    }
    // Preferences outlive a reload because they are kept in the fixture's store. Tests therefore
    // set them before calling this, and fetch their components again afterwards.
    void Open() {
        engine().LoadSceneFromText("Garage", kScene, "scenes/Garage.json");
        Frame();
    }
    template <class T>
    T& Get(const char* name) {
        // Nothing is checked here: the object must be active and must carry a T. The text inside
        // the shop window, for instance, can be read only while the window is open.
        return *engine().FindByName(name)->GetComponent<T>();
    }
    // Finds see active objects only: a hidden panel is simply not found.
    bool Shown(const char* name) {
        engine::GameObject* o = engine().FindByName(name);
        return o && o->activeInHierarchy();
    }
    std::string TextOf(const char* name) { return Get<engine::Text>(name).text; }
    std::vector<std::string> Played() { return audio_->silentBackend()->PlayedClips(); }

    engine::PreferenceStore store_;
    std::unique_ptr<engine::AudioSystem> audio_;
};

// The prices are 0 and 250, so the cases sit on both sides of the limit: 250 coins buy part 1 and
// leave 0, while 249 are refused and stay 249. A refusal must leave no trace in the preferences
// and must bring up the offer panel.
TEST_F(KitShopTest, BuyingAPartPaysMarksItOwnedAndChosenOrOffersMoreMoney) {
    struct Case {
        const char* what;
        int money, item;
        bool bought;
        int moneyAfter;
    } cases[] = {
        {"plenty", 1000, 1, true, 750},
        {"exactly the price", 250, 1, true, 0},
        {"one short", 249, 1, false, 249},
        {"a free part with nothing", 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a part bought in an earlier case would still count as owned in the next
        // one.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("Coins", c.money);
        Open();
        // Drops what earlier cases played, so that only this purchase is compared below.
        audio_->silentBackend()->ClearLog();
        auto& shop = Get<engine::ShopWindow>("Shop");
        shop.carID = 2;
        shop.itemID = c.item;
        shop.itemType = engine::kit::Exhaust;
        shop.ShowWindow(true);
        EXPECT_TRUE(Shown("Window"));
        EXPECT_EQ(TextOf("ItemPrice"), c.item ? "250 $" : "0 $");
        shop.Buy();
        const std::string item = std::to_string(c.item);
        EXPECT_FALSE(Shown("Window"));  // closed either way
        EXPECT_EQ(PlayerPrefs::GetInt("Coins"), c.moneyAfter);
        // An owned part is stored as 3 under vehicle, type and item, here "2Exhaust1". Comparing
        // with the flag checks both outcomes in one line.
        EXPECT_EQ(PlayerPrefs::GetInt("2Exhaust" + item) == 3, c.bought);
        // The key's presence matters for the free part: its number is 0, which a missing key would
        // also read as.
        EXPECT_EQ(PlayerPrefs::HasKey("2ExhaustID"), c.bought);
        if (c.bought) EXPECT_EQ(PlayerPrefs::GetInt("2ExhaustID"), c.item);
        EXPECT_EQ(Shown(("Lock" + item).c_str()), !c.bought);
        EXPECT_EQ(Shown("Offer"), !c.bought);
        // A purchase plays both purchase sounds in the order of the scene's list, and a refusal
        // plays the error sound alone.
        const std::vector<std::string> heard = c.bought ? std::vector<std::string>{"cash", "bell"} : std::vector<std::string>{"buzz"};
        EXPECT_EQ(Played(), heard);
        // The money text is compared only after another frame, whereas the coins are checked
        // straight after buying.
        Frame();
        EXPECT_EQ(TextOf("MoneyText"), std::to_string(c.moneyAfter) + " $");
    }
}

TEST_F(KitShopTest, APartOutsideThePriceListBuysNothing) {
    PlayerPrefs::SetInt("Coins", 1000);
    Open();
    auto& shop = Get<engine::ShopWindow>("Shop");
    // The scene prices two exhausts and nothing else, so these are one past the end, one before
    // the start, a type without prices and a type number of 7. The 1000 coins would cover either
    // listed price, so a lack of money cannot be what stops the purchase.
    const std::pair<int, int> parts[] = {{engine::kit::Exhaust, 2}, {engine::kit::Exhaust, -1}, {engine::kit::Guard, 0}, {7, 0}};
    for (auto [type, item] : parts) {
        shop.itemType = type;
        shop.itemID = item;
        shop.ShowWindow(true);
        shop.Buy();
        EXPECT_FALSE(Shown("Window"));
    }
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 1000);
    EXPECT_FALSE(PlayerPrefs::HasKey("0ExhaustID"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "no price for part 2"));
}

// The price is looked up by the present level: going from 0 to 1 costs 100 and from 1 to 2 costs
// 200, which leaves 50 of the 350 coins. The third level costs 300 and is refused.
TEST_F(KitShopTest, UpgradesRiseALevelForThePriceOfTheLevelAndStopAtTen) {
    PlayerPrefs::SetInt("TruckID", 1);
    PlayerPrefs::SetInt("Coins", 350);
    Open();
    auto& menu = Get<engine::UpgradeMenu>("Shop");
    EXPECT_EQ(TextOf("EngineLevel"), "0 / 10");
    EXPECT_EQ(TextOf("EnginePrice"), "100 $");
    menu.UpgradeEngine();
    menu.UpgradeEngine();
    EXPECT_EQ(PlayerPrefs::GetInt("Engine1"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 50);
    EXPECT_EQ(TextOf("EnginePrice"), "300 $");
    menu.UpgradeEngine();  // 300 > 50
    EXPECT_EQ(PlayerPrefs::GetInt("Engine1"), 2);
    EXPECT_TRUE(Shown("Offer"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Engine0"));  // only the current vehicle

    // The list's last price repeats; an empty list is free. Nothing passes level 10.
    PlayerPrefs::SetInt("Coins", 100000);
    // Twelve calls start from level 2, so eight succeed and four do nothing. Each of the eight
    // costs 300, the last listed price, and 97600 coins remain.
    for (int i = 0; i < 12; ++i) menu.UpgradeEngine();
    EXPECT_EQ(PlayerPrefs::GetInt("Engine1"), 10);
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 100000 - 8 * 300);
    EXPECT_EQ(TextOf("EnginePrice"), "MAX");
    // The brake list is empty in the scene, so three levels are gained without payment and the
    // price reads zero.
    for (int i = 0; i < 3; ++i) menu.UpgradeBrake();
    EXPECT_EQ(PlayerPrefs::GetInt("Brake1"), 3);
    EXPECT_EQ(TextOf("BrakePrice"), "0 $");
    EXPECT_FALSE(PlayerPrefs::HasKey("Speed1"));
}

// The choice is read from the key of the current vehicle, "4HornID". With no stored choice, or
// with 9 in a list of three, the first horn sounds.
TEST_F(KitShopTest, TheHornPlaysTheHornChosenForTheVehicle) {
    struct Case {
        const char* what;
        int stored;  // -1 = nothing stored
        const char* clip;
    } cases[] = {{"never chosen", -1, "hornA"}, {"the third", 2, "hornC"}, {"outside the list", 9, "hornA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("TruckID", 4);
        if (c.stored >= 0) PlayerPrefs::SetInt("4HornID", c.stored);
        PlayerPrefs::SetInt("0HornID", 1);  // another vehicle's choice
        Open();
        audio_->silentBackend()->ClearLog();
        engine::Input::InjectKey(engine::KeyCode::H, true);
        Frame();
        engine::Input::InjectKey(engine::KeyCode::H, false);
        // The key press has already started the horn, so this direct call must add no second entry
        // to the log.
        Get<engine::KitHorn>("Bus").Horn();  // still sounding: not again
        EXPECT_EQ(Played(), std::vector<std::string>{c.clip});
    }
}

TEST_F(KitShopTest, TheHornKeyIsQuietWhilePausedOrOutOfThePlayersHands) {
    engine::RegisterPhysicsTypes(engine().types());
    engine::RegisterVehicleTypes(engine().types());
    engine::InputSystem input(engine());  // presses begin and end frame by frame
    Open();
    auto* bus = engine().FindByName("Bus");
    // The controller sits on the same object as the horn, and its canControl flag decides whether
    // the key is heard.
    auto* vehicle = bus->AddComponent<engine::VehicleController>();
    // Returns how many sounds one full press and release started. It clears the log first, so a
    // count never includes earlier presses.
    auto press = [&] {
        audio_->silentBackend()->ClearLog();
        engine::Input::InjectKey(engine::KeyCode::H, true);
        Frame();
        engine::Input::InjectKey(engine::KeyCode::H, false);
        Frame();
        Frames(30);  // the horn has played out
        return Played().size();
    };
    vehicle->canControl = false;
    EXPECT_EQ(press(), 0u);
    // Control is given back before time is stopped, so only the pause can explain the silence that
    // follows.
    vehicle->canControl = true;
    engine::Time::SetTimeScale(0);
    EXPECT_EQ(press(), 0u);
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(press(), 1u);
    Get<engine::KitHorn>("Bus").Horn();  // a bound button works either way
    vehicle->canControl = false;
    // Gives the previous horn time to finish, since a call made while it still sounds would be
    // ignored.
    Frames(60);
    Get<engine::KitHorn>("Bus").Horn();
    // The log was last cleared inside the final press: that press, the call with control and the
    // call without it make three.
    EXPECT_EQ(Played().size(), 3u);
}

TEST_F(KitShopTest, TheColourLoaderPaintsOnlyItsBodiesAndOnlyWithAStoredColour) {
    Open();
    auto& body = Get<engine::MeshRenderer>("Body");
    EXPECT_EQ(body.sharedMaterial()->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));  // nothing stored
    PlayerPrefs::SetInt("TruckID", 3);
    // The colour is an index into the palette under the vehicle's own key, so 2 picks the third
    // entry, blue.
    PlayerPrefs::SetInt("TruckColor3", 2);
    Open();
    EXPECT_EQ(Get<engine::MeshRenderer>("Body").sharedMaterial()->color(), (engine::Color{0, 0, 1, 1}));
    // Its own copy: the other renderer on the same material keeps the paint.
    EXPECT_EQ(Get<engine::MeshRenderer>("OtherBody").sharedMaterial()->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    // The palette has three entries, so 7 paints nothing. Finding grey again also shows that the
    // blue of the previous load did not stay in the shared material.
    PlayerPrefs::SetInt("TruckColor3", 7);  // outside the palette
    Open();
    EXPECT_EQ(Get<engine::MeshRenderer>("Body").sharedMaterial()->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
}

}  // namespace
