// The body colour chosen in the garage (ColorPicker) and the performance upgrades applied to a
// vehicle when it is made in a driving scene (UpgradeLoader).
//
// Saved progress (plain keys): "TruckColor" + n = the palette index of vehicle n; "Engine" + n,
// "Speed" + n and "Brake" + n = its upgrade levels 0-10 (bought in the kit's upgrade menu).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Material;
}

// The colour buttons of the garage. `renk` and `mini` are the body materials of vehicles 0 and 1;
// `bodies` carries the body material of every further vehicle by number (entry 0 for vehicle 2),
// so a colour shows on every vehicle of the showroom. At start the stored colours are put on the
// materials, so the showroom shows them before any button is pressed.
class ColorPicker : public engine::Component {
public:
    engine::Ref<engine::Material> renk;
    engine::Ref<engine::Material> mini;
    std::vector<engine::Color> Colors;
    std::vector<engine::Ref<engine::Material>> bodies;

    // Stores `id` for the current vehicle ("TruckID") and paints its body material. An index
    // outside the palette is stored but paints nothing.
    void SetColor(int id);
    // The body material of vehicle n, or null.
    engine::Material* BodyOf(int vehicle) const;

    void Start() override;

    static void Reflect(engine::Reflector<ColorPicker>& r);

private:
    void Paint(int vehicle, int index);
};

// On the vehicle's own object; acts once at start, outside scenes whose name contains "Garage"
// or "Menu". Level L of each upgrade sets the controller's value to the array's entry L (a level
// past the array's end takes its last entry; an empty array leaves the value alone). It drives the
// kit's CarController (engine power, top speed, brake power) and, on the driving scene's bus, the
// VehicleController (motor torque per driven wheel, top speed, brake torque).
class UpgradeLoader : public engine::Component {
public:
    std::vector<float> enginePower, maxSpeed, brakeUpgrade;

    // Whether a scene of this name applies upgrades.
    static bool AppliesIn(const std::string& sceneName);
    // The array's value for a level, or `keep` when the array is empty.
    static float ValueAt(const std::vector<float>& values, int level, float keep);

    void Start() override;

    static void Reflect(engine::Reflector<UpgradeLoader>& r);
};
