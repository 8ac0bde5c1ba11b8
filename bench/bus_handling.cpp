// Handling figures of the bus of the handling test scene, measured by driving it with a script
// at the engine's fixed step: acceleration, top speed, braking, turning circle, parking pace,
// stability in a fast lane change, and fuel use; then acceleration, top speed and braking with
// the city bus's garage upgrades at level 0 and level 10 (the arrays of its prefab's upgrade
// loader). Prints one line per figure; asserts nothing.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "garage/paint_and_upgrades.h"
#include "platform/core/prefs.h"

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "build_paths.h"

namespace {

using engine::Vector3;

// The city bus prefab's upgrade loader, as the driving scene carries it.
nlohmann::json PrefabUpgrades() {
    // The path is built by joining adjacent string literals, so CITYBUS_SOURCE_DIR has to expand
    // to a literal, not a variable.
    std::ifstream in(CITYBUS_SOURCE_DIR "/assets/prefabs/bus_city.json");
    nlohmann::json prefab = nlohmann::json::parse(in);
    for (const auto& c : prefab["components"])
        if (c["type"] == "UpgradeLoader") return c;
    return {};
}

// One fresh world per measurement: the constructor loads the scene and starts the bus, and main
// then alternates script->Set with Seconds or Until. The current preference store is a shared
// setting that the constructor takes and the destructor clears, so two Runs must not be alive at
// once; main keeps each in its own block.
struct Run {
    // upgradeLevel >= 0: the bus carries the prefab's upgrade loader with all three upgrades at
    // that level (saved for vehicle 0, as the garage's upgrade menu saves them).
    explicit Run(int upgradeLevel = -1) : world(engine) {
        // Done before the scene loads and before the upgrade levels are saved, so both work
        // against this Run's own store.
        engine::PreferenceStore::SetCurrent(&prefs);
        engine.AddSystem(&world);
        engine::RegisterPhysicsTypes(engine.types());
        engine::RegisterVehicleTypes(engine.types());
        engine.SetAssetRoot(CITYBUS_SOURCE_DIR "/assets");
        engine.LoadSceneNow("test_bus_handling");
        bus = engine.FindByName("Bus")->GetComponent<engine::VehicleController>();
        if (upgradeLevel >= 0) {
            // The levels are saved before the loader is added, and its arrays are filled before a
            // frame runs.
            for (const char* key : {"Engine0", "Speed0", "Brake0"}) engine::PlayerPrefs::SetInt(key, upgradeLevel);
            const nlohmann::json arrays = PrefabUpgrades();
            auto* loader = bus->gameObject().AddComponent<UpgradeLoader>();
            loader->enginePower = arrays.value("enginePower", std::vector<float>{});
            loader->maxSpeed = arrays.value("maxSpeed", std::vector<float>{});
            loader->brakeUpgrade = arrays.value("brakeUpgrade", std::vector<float>{});
        }
        script = bus->gameObject().AddComponent<engine::ScriptedVehicleInput>();
        bus->StartEngineInstantly();
        // One second, 60 frames, with no input given, so loading and settling stay out of the
        // figures that follow.
        Seconds(1);
    }
    // Takes the world out of the engine while both still exist, since the members are destroyed
    // only after this body.
    ~Run() {
        engine.RemoveSystem(&world);
        engine::PreferenceStore::SetCurrent(nullptr);
    }
    // Rounds to whole frames: Seconds(15) runs 900.
    void Seconds(float s) { engine.RunFrames(static_cast<int>(std::lround(s * 60)), 1.0f / 60.0f); }
    // Tests the condition before each frame, so one that already holds returns 0 and runs nothing.
    // Reaching the limit is not reported separately: with maxSeconds 30 the loop stops after 1800
    // frames and returns 30.
    float Until(const std::function<bool()>& done, float maxSeconds) {
        int frames = 0;
        while (!done() && frames < maxSeconds * 60) {
            engine.Frame(1.0f / 60.0f);
            ++frames;
        }
        return frames / 60.0f;
    }
    Vector3 Position() { return bus->transform().position(); }

    // Members are built in this order and destroyed in reverse. The world is constructed from the
    // engine, so it must be declared after it, and the store outlives both.
    engine::PreferenceStore prefs;
    engine::Engine engine;
    engine::PhysicsWorld world;
    engine::VehicleController* bus = nullptr;
    engine::ScriptedVehicleInput* script = nullptr;
};

}  // namespace

int main() {
    {
        Run r;
        r.script->Set(1, 0);
        float t50 = r.Until([&] { return r.bus->speed() >= 50; }, 60);
        std::printf("0-50 km/h                 %.1f s\n", t50);
        // The third argument is the brake. The bus is still at about 50 km/h here, so the distance
        // counts from this position.
        r.script->Set(0, 0, 1);
        Vector3 from = r.Position();
        float t = r.Until([&] { return r.bus->speed() < 0.1f; }, 30);
        std::printf("braking 50-0 km/h         %.1f m in %.1f s\n", (r.Position() - from).magnitude(), t);
        r.script->Set(1, 0);
        r.Seconds(60);
        std::printf("top speed                 %.1f km/h\n", r.bus->speed());
        r.script->Set(0, 0);
        // Distances are straight lines between two positions, which equals the path driven only
        // while the steering stays at 0.
        from = r.Position();
        t = r.Until([&] { return r.bus->speed() < 30; }, 60);
        std::printf("coasting top speed-30     %.0f m in %.1f s\n", (r.Position() - from).magnitude(), t);
        r.script->Set(0, 0, 1);
        r.Until([&] { return r.bus->speed() < 0.1f; }, 30);
        r.script->Set(-1, 0);
        r.Seconds(15);
        // Speed is negative in reverse, hence the sign change for printing.
        std::printf("reverse top speed         %.1f km/h\n", -r.bus->speed());
    }
    {
        Run r;
        r.script->Set(0.25f, 1);
        r.Until([&] { return r.bus->speed() > 8; }, 20);
        // Half a circle at walking-to-cycling pace: the distance across is the diameter.
        Vector3 start = r.Position();
        float startHeading = r.bus->transform().eulerAngles().y;
        float widest = 0;
        // DeltaAngle gives the shortest difference, at most 180 either way, so a half turn shows
        // as a peak near 180. Asking for more than 179 leaves a window about two degrees wide,
        // which a frame's small change of heading does not jump over. The distance is updated
        // before the test, so the last frame counts too.
        r.Until([&] {
            widest = std::max(widest, (r.Position() - start).magnitude());
            return std::fabs(engine::Mathf::DeltaAngle(startHeading, r.bus->transform().eulerAngles().y)) > 179;
        }, 60);
        // The kerb figure adds a fixed 4.05 m to the measured distance: 20.0 m across would print
        // 24.1 m.
        std::printf("turning circle (centre)   %.1f m at %.1f km/h; kerb to kerb about %.1f m\n", widest, r.bus->speed(),
                    widest + 2.55f + 1.5f);
    }
    {
        Run r;
        r.script->Set(0.2f, 0);
        float t = r.Until([&] { return r.bus->speed() >= 5; }, 30);
        std::printf("walking pace, throttle 0.2 %.1f s to 5 km/h\n", t);
        r.script->Set(0, 0);
        Vector3 from = r.Position();
        float coast = r.Until([&] { return r.bus->speed() < 0.05f; }, 60);
        std::printf("coasting from 5 km/h      %.2f m in %.1f s\n", (r.Position() - from).magnitude(), coast);
        r.script->Set(0.2f, 0);
        r.Until([&] { return r.bus->speed() >= 5; }, 30);
        r.script->Set(0, 0, 1);
        from = r.Position();
        r.Until([&] { return r.bus->speed() < 0.05f; }, 10);
        std::printf("braking from 5 km/h       %.2f m\n", (r.Position() - from).magnitude());
    }
    {
        Run r;
        r.script->Set(1, 0);
        r.Until([&] { return r.bus->speed() >= 65; }, 60);
        // Starting values that the first frame can only worsen: the up vector's y is 1 when the
        // bus is upright and falls as it tips.
        float minUp = 1, maxRoll = 0;
        float x0 = r.Position().x;
        // One second of steering one way, one second the other way, then one second straight, all
        // at full throttle, so the speed is not held at 65.
        for (float steer : {0.6f, -0.6f, 0.0f}) {
            r.script->Set(1, steer);
            for (int i = 0; i < 60; ++i) {
                r.engine.Frame(1.0f / 60.0f);
                minUp = std::min(minUp, r.bus->transform().up().y);
                // Measured from 0 with DeltaAngle so that an angle of 359 counts as a roll of 1
                // degree.
                maxRoll = std::max(maxRoll, std::fabs(engine::Mathf::DeltaAngle(0, r.bus->transform().eulerAngles().z)));
            }
        }
        std::printf("lane change at 65 km/h    %.1f m sideways, worst roll %.1f deg, up.y >= %.3f\n",
                    r.Position().x - x0, maxRoll, minUp);
    }
    {
        Run r;
        float full = r.bus->fuel;
        // Exactly one minute, so the difference in fuel is already litres per minute.
        r.Seconds(60);
        std::printf("fuel at idle              %.3f l/min\n", full - r.bus->fuel);
        // Reads the level again so the idle minute is not charged to the full-throttle one.
        full = r.bus->fuel;
        r.script->Set(1, 0);
        r.Seconds(60);
        std::printf("fuel at full throttle     %.2f l/min (ending at %.0f km/h)\n", full - r.bus->fuel, r.bus->speed());
    }
    // A new Run per level, so the saved levels and the bus's state do not carry over.
    for (int level : {0, 10}) {
        Run r(level);
        r.script->Set(1, 0);
        float t50 = r.Until([&] { return r.bus->speed() >= 50; }, 60);
        r.script->Set(0, 0, 1);
        Vector3 from = r.Position();
        r.Until([&] { return r.bus->speed() < 0.1f; }, 30);
        float stop = (r.Position() - from).magnitude();
        r.script->Set(1, 0);
        r.Seconds(60);
        std::printf("upgrades at level %-2d      0-50 km/h %.1f s, braking 50-0 %.1f m, top speed %.1f km/h\n", level, t50, stop,
                    r.bus->speed());
    }
    return 0;
}
