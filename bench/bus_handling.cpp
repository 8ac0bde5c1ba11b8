// Handling figures of the bus of the handling test scene, measured by driving it with a script
// at the engine's fixed step: acceleration, top speed, braking, turning circle, parking pace,
// stability in a fast lane change, and fuel use. Prints one line per figure; asserts nothing.
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

namespace {

using engine::Vector3;

struct Run {
    Run() : world(engine) {
        engine.AddSystem(&world);
        engine::RegisterPhysicsTypes(engine.types());
        engine::RegisterVehicleTypes(engine.types());
        engine.SetAssetRoot(CITYBUS_SOURCE_DIR "/assets");
        engine.LoadSceneNow("test_bus_handling");
        bus = engine.FindByName("Bus")->GetComponent<engine::VehicleController>();
        script = bus->gameObject().AddComponent<engine::ScriptedVehicleInput>();
        bus->StartEngineInstantly();
        Seconds(1);
    }
    ~Run() { engine.RemoveSystem(&world); }
    void Seconds(float s) { engine.RunFrames(static_cast<int>(std::lround(s * 60)), 1.0f / 60.0f); }
    float Until(const std::function<bool()>& done, float maxSeconds) {
        int frames = 0;
        while (!done() && frames < maxSeconds * 60) {
            engine.Frame(1.0f / 60.0f);
            ++frames;
        }
        return frames / 60.0f;
    }
    Vector3 Position() { return bus->transform().position(); }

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
        r.script->Set(0, 0, 1);
        Vector3 from = r.Position();
        float t = r.Until([&] { return r.bus->speed() < 0.1f; }, 30);
        std::printf("braking 50-0 km/h         %.1f m in %.1f s\n", (r.Position() - from).magnitude(), t);
        r.script->Set(1, 0);
        r.Seconds(60);
        std::printf("top speed                 %.1f km/h\n", r.bus->speed());
        r.script->Set(0, 0);
        from = r.Position();
        t = r.Until([&] { return r.bus->speed() < 30; }, 60);
        std::printf("coasting top speed-30     %.0f m in %.1f s\n", (r.Position() - from).magnitude(), t);
        r.script->Set(0, 0, 1);
        r.Until([&] { return r.bus->speed() < 0.1f; }, 30);
        r.script->Set(-1, 0);
        r.Seconds(15);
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
        r.Until([&] {
            widest = std::max(widest, (r.Position() - start).magnitude());
            return std::fabs(engine::Mathf::DeltaAngle(startHeading, r.bus->transform().eulerAngles().y)) > 179;
        }, 60);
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
        float minUp = 1, maxRoll = 0;
        float x0 = r.Position().x;
        for (float steer : {0.6f, -0.6f, 0.0f}) {
            r.script->Set(1, steer);
            for (int i = 0; i < 60; ++i) {
                r.engine.Frame(1.0f / 60.0f);
                minUp = std::min(minUp, r.bus->transform().up().y);
                maxRoll = std::max(maxRoll, std::fabs(engine::Mathf::DeltaAngle(0, r.bus->transform().eulerAngles().z)));
            }
        }
        std::printf("lane change at 65 km/h    %.1f m sideways, worst roll %.1f deg, up.y >= %.3f\n",
                    r.Position().x - x0, maxRoll, minUp);
    }
    {
        Run r;
        float full = r.bus->fuel;
        r.Seconds(60);
        std::printf("fuel at idle              %.3f l/min\n", full - r.bus->fuel);
        full = r.bus->fuel;
        r.script->Set(1, 0);
        r.Seconds(60);
        std::printf("fuel at full throttle     %.2f l/min (ending at %.0f km/h)\n", full - r.bus->fuel, r.bus->speed());
    }
    return 0;
}
