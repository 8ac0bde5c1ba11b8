/*
 * Puts stored garage choices onto materials and vehicle controllers. ColorPicker writes a palette
 * index per vehicle number, paints that vehicle's body material, and repaints from the stored
 * indices at start. UpgradeLoader only reads: it takes the current vehicle's three upgrade levels,
 * looks each up in its own array and writes the results to the controller on its object.
 */
#include "garage/paint_and_upgrades.h"

#include <algorithm>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/game_object.h"
#include "platform/core/prefs.h"
#include "platform/kit/car_controller.h"
#include "platform/kit/kit_shop.h"
#include "platform/render/material.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

// Shared by the writing and the reading side so that the keys match: vehicle 2 uses "TruckColor2".
std::string ColorKey(int vehicle) { return "TruckColor" + engine::Format::Int(vehicle); }

}  // namespace

// ---- ColorPicker ---------------------------------------------------------------------------------

engine::Material* ColorPicker::BodyOf(int vehicle) const {
    if (vehicle == 0) return renk.get();
    if (vehicle == 1) return mini.get();
    // Vehicles 0 and 1 have their own fields, so the list starts at 2: vehicle 5 is entry 3.
    // Negative numbers and numbers past the list give null.
    const int slot = vehicle - 2;
    return slot >= 0 && slot < static_cast<int>(bodies.size()) ? bodies[static_cast<size_t>(slot)].get() : nullptr;
}

void ColorPicker::Paint(int vehicle, int index) {
    // The index may come straight from the store, so it is checked against the present palette
    // before use.
    if (index < 0 || index >= static_cast<int>(Colors.size())) return;
    if (engine::Material* m = BodyOf(vehicle)) m->SetColor(Colors[static_cast<size_t>(index)]);
}

void ColorPicker::SetColor(int id) {
    const int n = engine::kit::CurrentVehicle();
    // Stored before painting and without depending on it, so the choice is kept even if the
    // vehicle has no material here.
    engine::PlayerPrefs::SetInt(ColorKey(n), id);
    Paint(n, id);
}

void ColorPicker::Start() {
    // The two single fields plus the list: three entries in bodies cover vehicles 0 to 4.
    const int count = 2 + static_cast<int>(bodies.size());
    // Without the HasKey test, a vehicle with no stored colour would read as index 0 and be
    // painted with the first palette entry.
    for (int n = 0; n < count; ++n)
        if (engine::PlayerPrefs::HasKey(ColorKey(n))) Paint(n, engine::PlayerPrefs::GetInt(ColorKey(n)));
}

void ColorPicker::Reflect(engine::Reflector<ColorPicker>& r) {
    r.Field("renk", &ColorPicker::renk)
        .Field("mini", &ColorPicker::mini)
        .Field("Colors", &ColorPicker::Colors)
        .Field("bodies", &ColorPicker::bodies);
    r.Method("SetColor", &ColorPicker::SetColor);
}

// ---- UpgradeLoader -------------------------------------------------------------------------------

bool UpgradeLoader::AppliesIn(const std::string& sceneName) {
    // The test is by substring: "Garage" and "MainMenu" are refused, "drift" is accepted.
    return sceneName.find("Garage") == std::string::npos && sceneName.find("Menu") == std::string::npos;
}

float UpgradeLoader::ValueAt(const std::vector<float>& values, int level, float keep) {
    if (values.empty()) return keep;
    // With values 100, 150 and 200, level 1 gives 150 and level 7 gives 200; a negative level
    // gives 100.
    return values[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(values.size()) - 1))];
}

void UpgradeLoader::Start() {
    if (!AppliesIn(engine::Engine::Get().activeSceneName())) return;
    const int n = engine::kit::CurrentVehicle();
    // The first argument selects the upgrade: 0 engine, 1 speed, 2 brake.
    const int engineLevel = engine::UpgradeMenu::Level(0, n);
    const int speedLevel = engine::UpgradeMenu::Level(1, n);
    const int brakeLevel = engine::UpgradeMenu::Level(2, n);
    if (engine::CarController* car = GetComponent<engine::CarController>()) {
        // The present value is passed as the fallback, so an empty array changes nothing. Level 0
        // is not neutral: it writes entry 0 over the controller's own value.
        car->enginePower = ValueAt(enginePower, engineLevel, car->enginePower);
        car->maxSpeed = ValueAt(maxSpeed, speedLevel, car->maxSpeed);
        car->brakePower = ValueAt(brakeUpgrade, brakeLevel, car->brakePower);
        // If an object carries both controllers, only the CarController is upgraded.
        return;
    }
    if (engine::VehicleController* bus = GetComponent<engine::VehicleController>()) {
        bus->maxMotorTorque = ValueAt(enginePower, engineLevel, bus->maxMotorTorque);
        bus->maxSpeed = ValueAt(maxSpeed, speedLevel, bus->maxSpeed);
        bus->brakeTorque = ValueAt(brakeUpgrade, brakeLevel, bus->brakeTorque);
        return;
    }
    engine::Debug::LogError("UpgradeLoader on '" + name() + "': no vehicle controller on its object; nothing upgraded");
}

void UpgradeLoader::Reflect(engine::Reflector<UpgradeLoader>& r) {
    r.Field("enginePower", &UpgradeLoader::enginePower)
        .Field("maxSpeed", &UpgradeLoader::maxSpeed)
        .Field("brakeUpgrade", &UpgradeLoader::brakeUpgrade);
}
