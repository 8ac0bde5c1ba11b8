// Parts, colours and upgrades on a small garage: two vehicle models (the second hidden, as the
// showroom hides the one not shown), each with three exhausts and two guards and horns; the kit's
// shop window with exhaust prices and lock signs; the three panels; a colour picker for three
// vehicles' body materials; and vehicles with upgrade loaders.
#include "garage/customization.h"

#include <gtest/gtest.h>

#include <string>

#include "garage/garage_types.h"
#include "garage/paint_and_upgrades.h"
#include "platform/core/core.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::PlayerPrefs;

// Builds a garage scene as JSON text, loads it and checks how saved preferences turn into visible
// parts, body colours and vehicle tuning. Model writes one vehicle with its variants, Garage joins
// two of them with the shop window and panels, and Open loads the result and runs a frame. The
// fixture's preference store outlives each scene load, so a test can write keys, open the garage,
// act through a panel or the picker, and open it again to see what was kept. The colour and
// upgrade tests load small scenes of their own instead.
std::string Model(int n, bool active) {
    const std::string id = "m" + std::to_string(n);
    // Ids and names are built differently: for model 0, exhaust 1 has the id "m0e1", used by the
    // references, and the name "e0_1", used by Shown to look it up.
    auto part = [&](const char* kind, int i) {
        return R"({"id": ")" + id + kind + std::to_string(i) + R"(", "name": ")" + kind + std::to_string(n) + "_" + std::to_string(i) + "\"}";
    };
    // The order of the references in each list is the variant number, so entry 2 of Exhausts is
    // the part whose id ends in "e2".
    return R"({"id": ")" + id + R"(", "name": "Model)" + std::to_string(n) + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "children": [)" + part("e", 0) + "," + part("e", 1) + "," + part("e", 2) + "," + part("g", 0) + "," + part("g", 1) +
           "," + part("h", 0) + "," + part("h", 1) + R"(], "components": [
      {"type": "T_Exhaust", "carID": )" + std::to_string(n) + R"(, "Exhausts": [{"ref": ")" + id + R"(e0"}, {"ref": ")" + id +
           R"(e1"}, {"ref": ")" + id + R"(e2"}]},
      {"type": "T_Guard", "carID": )" + std::to_string(n) + R"(, "Guards": [{"ref": ")" + id + R"(g0"}, {"ref": ")" + id + R"(g1"}]},
      {"type": "T_Horn", "carID": )" + std::to_string(n) + R"(, "Horns": [{"ref": ")" + id + R"(h0"}, {"ref": ")" + id + R"(h1"}]}]})";
}

std::string Garage() {
    // Both price entries refer to the same Text, so a later write replaces an earlier one; the
    // first test expects 300 there, the price at index 1.
    return R"({"objects": [)" + Model(0, true) + "," + Model(1, false) + R"(,
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "window", "name": "Window", "rect": {}, "active": false},
    {"id": "lock0", "name": "Lock0", "rect": {}}, {"id": "lock1", "name": "Lock1", "rect": {}}, {"id": "lock2", "name": "Lock2", "rect": {}},
    {"id": "price1", "name": "Price1", "rect": {}, "components": [{"type": "Text"}]}]},
  {"id": "shop", "name": "Shop", "components": [{"type": "ShopWindow", "exhaustPrices": [0, 300, 600],
    "exhaustLocks": [{"ref": "lock0"}, {"ref": "lock1"}, {"ref": "lock2"}],
    "exhaustPriceTexts": [{"ref": "price1", "component": "Text"}, {"ref": "price1", "component": "Text"}],
    "window": {"ref": "window"}}]},
  {"id": "panels", "name": "Panels", "components": [{"type": "T_ExhaustSelection"}, {"type": "T_GuardSelection"},
    {"type": "T_HornSelection"}]}]})";
}

class CustomizationTest : public testing_support::EngineTest {
protected:
    // The types have to be registered before a scene is loaded, since the scene text names its
    // components by type. Making store_ current gives each test its own empty preferences.
    CustomizationTest() {
        engine::RegisterUiTypes(engine().types());
        engine::RegisterRenderTypes(engine().types());
        engine::RegisterRenderAssetLoaders(engine().assets());
        engine::RegisterPhysicsTypes(engine().types());
        engine::RegisterVehicleTypes(engine().types());
        engine::RegisterKitTypes(engine().types());
        citybus::garage::RegisterGarageTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);
    }
    // The current store is a pointer to a member of this fixture, so it is taken back before the
    // member is destroyed.
    ~CustomizationTest() override { engine::PreferenceStore::SetCurrent(nullptr); }
    // The frame after loading lets the components start and apply the saved choices. The store is
    // not cleared, so calling this again acts as a later visit to the garage.
    void Open() {
        engine().LoadSceneFromText("Garage", Garage(), "scenes/Garage.json");
        Frame();
    }
    GameObject* Find(const std::string& name) { return engine().FindByName(name); }
    // A root object, shown or hidden (finds see active objects only).
    GameObject* Root(const std::string& name) {
        // Walks the scene's roots directly, which also reaches a hidden model. The result is null
        // when no root has the name, and the callers here use it unchecked.
        for (auto& root : engine().roots())
            if (root->name() == name) return root.get();
        return nullptr;
    }
    // What the showroom does on browsing: hide one model, show the other.
    void ShowModel(int n) {
        // 1 - n gives the other model only for n = 0 or 1, the two that Garage creates.
        Root("Model" + std::to_string(1 - n))->SetActive(false);
        Root("Model" + std::to_string(n))->SetActive(true);
    }
    // The active variants of a model's category, as "010".
    std::string Shown(int n, char kind, int count) {
        std::string s;
        engine::Transform& model = Root("Model" + std::to_string(n))->transform();
        for (int i = 0; i < count; ++i) {
            const std::string name = std::string(1, kind) + std::to_string(n) + "_" + std::to_string(i);
            engine::Transform* part = model.Find(name);
            // Reads the part's own flag, so the answer does not depend on whether the model is
            // shown. A part that is not found counts as '0', the same as a hidden one.
            s += part && part->gameObject().activeSelf() ? '1' : '0';
        }
        return s;
    }
    // Treats an object that cannot be found as not active, which is what a hidden window or lock
    // sign amounts to.
    bool Active(const char* name) {
        GameObject* o = engine().FindByName(name);
        return o && o->activeInHierarchy();
    }
    T_ExhaustSelection& Exhausts() { return *Find("Panels")->GetComponent<T_ExhaustSelection>(); }
    engine::ShopWindow& Shop() { return *Find("Shop")->GetComponent<engine::ShopWindow>(); }

    engine::PreferenceStore store_;
};

TEST_F(CustomizationTest, AVehicleNeverCustomizedShowsVariantZeroAndASavedChoiceIsRestored) {
    // The key starts with the vehicle's number: "0GuardID" holds the guard chosen for vehicle 0.
    // Its exhaust and horn have no key, so they fall back to variant 0, giving "100" and "10",
    // while the guard gives "01".
    PlayerPrefs::SetInt("0GuardID", 1);
    PlayerPrefs::SetInt("1ExhaustID", 2);  // the hidden model's, restored when it is shown
    Open();
    EXPECT_EQ(Shown(0, 'e', 3), "100");
    EXPECT_EQ(Shown(0, 'g', 2), "01");
    EXPECT_EQ(Shown(0, 'h', 2), "10");
    ShowModel(1);
    // The second model was hidden while the scene started, so its parts are checked only after a
    // frame in which it is active.
    Frame();
    EXPECT_EQ(Shown(1, 'e', 3), "001");
    EXPECT_EQ(Find("Price1")->GetComponent<engine::Text>()->text, "300");  // no currency sign
}

TEST_F(CustomizationTest, AnOwnedChoiceIsSavedAndClosesTheWindowAnUnownedOneIsPreviewedInIt) {
    // A stored 3 marks a variant as owned; buying writes the same value further down. Vehicle 0
    // therefore owns exhausts 0 and 2 but not 1.
    PlayerPrefs::SetInt("0Exhaust0", 3);
    PlayerPrefs::SetInt("0Exhaust2", 3);
    Open();
    // Opened beforehand so that choosing an owned part has a window to close.
    Shop().ShowWindow(true);
    Exhausts().SelectExhaust(2);
    EXPECT_EQ(Shown(0, 'e', 3), "001");
    EXPECT_EQ(PlayerPrefs::GetInt("0ExhaustID"), 2);
    EXPECT_FALSE(Active("Window"));

    Exhausts().SelectExhaust(1);  // not owned
    EXPECT_EQ(Shown(0, 'e', 3), "010");
    EXPECT_TRUE(Active("Window"));
    // The window must know which vehicle and part it is offering, because Buy takes no arguments.
    EXPECT_EQ(Shop().carID, 0);
    EXPECT_EQ(Shop().itemID, 1);
    EXPECT_EQ(Shop().itemType, 4);
    EXPECT_EQ(PlayerPrefs::GetInt("0ExhaustID"), 2);  // the saved choice is unchanged

    // Closing without buying leaves the preview on the model; the garage's next load restores the
    // saved choice.
    Shop().ShowWindow(false);
    Frame();
    EXPECT_EQ(Shown(0, 'e', 3), "010");
    EXPECT_EQ(PlayerPrefs::GetInt("0ExhaustID"), 2);
    Open();
    EXPECT_EQ(Shown(0, 'e', 3), "001");

    // Buying it in the window saves it as the choice.
    PlayerPrefs::SetInt("Coins", 300);
    // Chosen again because the reload created a new window, which has not been told about this
    // part yet.
    Exhausts().SelectExhaust(1);
    Shop().Buy();
    EXPECT_EQ(PlayerPrefs::GetInt("0ExhaustID"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("0Exhaust1"), 3);
    EXPECT_EQ(Shown(0, 'e', 3), "010");
}

TEST_F(CustomizationTest, TheLockSignsAreThoseOfTheVehicleOnDisplayWhenTheyWereLastUpdated) {
    // Vehicle 0 owns only exhaust 0, vehicle 1 owns 0 and 2. Lock2 is thus the one sign that tells
    // the two vehicles apart.
    PlayerPrefs::SetInt("0Exhaust0", 3);
    PlayerPrefs::SetInt("1Exhaust0", 3);
    PlayerPrefs::SetInt("1Exhaust2", 3);
    Open();
    EXPECT_FALSE(Active("Lock0"));
    EXPECT_TRUE(Active("Lock1"));
    EXPECT_TRUE(Active("Lock2"));
    // The showroom switches to vehicle 1: the signs stay until the panel looks again.
    ShowModel(1);
    EXPECT_TRUE(Active("Lock2"));
    // Looks up the ownership for the model now on display, so Lock2 goes off while Lock1, unowned
    // by both vehicles, stays on.
    Exhausts().UpdateLocks();
    EXPECT_FALSE(Active("Lock0"));
    EXPECT_TRUE(Active("Lock1"));
    EXPECT_FALSE(Active("Lock2"));
}

// Colours: vehicles 0 and 1 through renk and mini, vehicle 2 through the added body list.
TEST_F(CustomizationTest, AColourIsStoredForTheCurrentVehicleAndPaintsItsBody) {
    // All four materials start grey, so any other colour must come from the picker. Material 3 is
    // given to no vehicle and serves as a control.
    for (int i = 0; i < 4; ++i)
        WriteAsset("materials/paint" + std::to_string(i) + ".json", R"({"shader": "Standard", "color": [0.5, 0.5, 0.5]})");
    const char* scene = R"({"objects": [{"id": "p", "name": "Picker", "components": [{"type": "ColorPicker",
      "renk": {"asset": "materials/paint0.json"}, "mini": {"asset": "materials/paint1.json"},
      "bodies": [{"asset": "materials/paint2.json"}],
      "Colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]]}]}]})";
    // Loads by path on each call and sees the colour the picker has set, so it relies on the asset
    // cache handing out the same material.
    auto colour = [&](int i) { return engine().assets().Load<engine::Material>("materials/paint" + std::to_string(i) + ".json")->color(); };
    const engine::Color grey{0.5f, 0.5f, 0.5f, 1};
    PlayerPrefs::SetInt("TruckColor1", 1);  // stored earlier: painted at start
    engine().LoadSceneFromText("Garage", scene, "scenes/Garage.json");
    Frame();
    EXPECT_EQ(colour(1), (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(colour(0), grey);

    auto& picker = *Find("Picker")->GetComponent<ColorPicker>();
    // The rows build on each other. Vehicle 0 is first painted blue with index 2; in the last row
    // index 9 is past the three colours, so the number is stored but the body stays blue. Vehicle
    // 3 has no body material: its choice is stored too, and material 3 stays grey.
    struct Case {
        int vehicle, index, material;
        engine::Color expected;
    } cases[] = {{0, 2, 0, {0, 0, 1, 1}}, {2, 0, 2, {1, 0, 0, 1}}, {3, 1, 3, grey}, {0, 9, 0, {0, 0, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        PlayerPrefs::SetInt("TruckID", c.vehicle);
        picker.SetColor(c.index);
        EXPECT_EQ(PlayerPrefs::GetInt("TruckColor" + std::to_string(c.vehicle)), c.index);
        EXPECT_EQ(colour(c.material), c.expected);
    }
    EXPECT_EQ(colour(1), (engine::Color{0, 1, 0, 1}));  // other vehicles' bodies untouched
}

TEST_F(CustomizationTest, UpgradesApplyTheSavedLevelsOutsideGarageAndMenuScenes) {
    // The arrays differ in length on purpose: the car's maxSpeed has two entries where the bus has
    // three, and its brakeUpgrade has none.
    const char* scene = R"({"objects": [
      {"id": "kit", "name": "KitCar", "components": [{"type": "Rigidbody"}, {"type": "CarController"},
        {"type": "UpgradeLoader", "enginePower": [1000, 1100, 1200], "maxSpeed": [60, 70], "brakeUpgrade": []}]},
      {"id": "bus", "name": "Bus", "components": [{"type": "Rigidbody"}, {"type": "VehicleController"},
        {"type": "UpgradeLoader", "enginePower": [3000, 3300, 3600], "maxSpeed": [50, 55, 60], "brakeUpgrade": [7000, 9000]}]}]})";
    // The number of the current vehicle is the suffix of the upgrade keys, so both loaders read
    // Engine3, Speed3 and Brake3 and ignore Engine0.
    PlayerPrefs::SetInt("TruckID", 3);
    PlayerPrefs::SetInt("Engine3", 2);
    PlayerPrefs::SetInt("Speed3", 7);  // past the array: its last entry
    PlayerPrefs::SetInt("Brake3", 1);
    PlayerPrefs::SetInt("Engine0", 1);  // another vehicle's
    struct Case {
        const char* scene;
        // The scene's name decides. "MyGarage2" shows that the word may stand anywhere in the
        // name, and "garage" that the match is case-sensitive.
        bool applies;
    } cases[] = {{"Day_Scene", true}, {"Garage", false}, {"MyGarage2", false}, {"MainMenu", false}, {"garage", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        engine().LoadSceneFromText(c.scene, scene, "scenes/x.json");
        Frame();
        auto& car = *Find("KitCar")->GetComponent<engine::CarController>();
        auto& bus = *Find("Bus")->GetComponent<engine::VehicleController>();
        // Freshly constructed controllers supply the expected values where no upgrade applies, so
        // the test does not repeat the defaults as numbers.
        const engine::CarController carDefaults;
        const engine::VehicleController busDefaults;
        // Engine level 2 picks the entry at index 2: 1200 for the car and 3600 for the bus.
        EXPECT_FLOAT_EQ(car.enginePower, c.applies ? 1200 : carDefaults.enginePower);
        // Level 7 is cut to the last index of each array, which gives 70 for the car's two entries
        // and 60 for the bus's three.
        EXPECT_FLOAT_EQ(car.maxSpeed, c.applies ? 70 : carDefaults.maxSpeed);
        EXPECT_FLOAT_EQ(car.brakePower, carDefaults.brakePower);  // an empty array keeps the value
        EXPECT_FLOAT_EQ(bus.maxMotorTorque, c.applies ? 3600 : busDefaults.maxMotorTorque);
        EXPECT_FLOAT_EQ(bus.maxSpeed, c.applies ? 60 : busDefaults.maxSpeed);
        EXPECT_FLOAT_EQ(bus.brakeTorque, c.applies ? 9000 : busDefaults.brakeTorque);
    }
    // No saved upgrades: the level-0 values.
    PlayerPrefs::DeleteAll();
    engine().LoadSceneFromText("Day_Scene", scene, "scenes/x.json");
    Frame();
    EXPECT_FLOAT_EQ(Find("KitCar")->GetComponent<engine::CarController>()->enginePower, 1000);
    EXPECT_FLOAT_EQ(Find("Bus")->GetComponent<engine::VehicleController>()->brakeTorque, 7000);
}

}  // namespace
