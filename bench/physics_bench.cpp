// Cost of one fixed physics step in a street scene: the bus of the handling test scene (12 t,
// four wheels, its VehicleController driven by a script at about 40 km/h), 300 static boxes
// (houses on both sides of the road) and 200 trigger volumes (bus-stop sensors and waypoints
// along it), with listeners on the triggers. BM_FixedStep times one step: the vehicle's
// FixedUpdate and the world's whole step (pending work, transforms in, the wheels, Bullet,
// transforms out, and the trigger pass with its dispatch). BM_Frame times a whole engine frame
// of one step, with the vehicle's Update. Target for the step: under 0.3 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "build_paths.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class Counter : public engine::Component {
public:
    long long events = 0;
    void OnTriggerEnter(engine::Collider&) override { ++events; }
    void OnTriggerStay(engine::Collider&) override { ++events; }
    void OnTriggerExit(engine::Collider&) override { ++events; }
};

GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool trigger, GameObject* parent = nullptr) {
    GameObject* o = parent ? engine::Engine::Get().CreateGameObject(name, parent) : GameObject::Create(name);
    if (parent) o->transform().SetLocalPosition(at);
    else o->transform().SetPosition(at);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return o;
}

struct Street {
    static constexpr float kLength = 1500;

    Street() : world(engine) {
        engine.AddSystem(&world);
        engine::RegisterPhysicsTypes(engine.types());
        engine::RegisterVehicleTypes(engine.types());
        engine.SetAssetRoot(CITYBUS_SOURCE_DIR "/assets");
        engine.LoadSceneNow("test_bus_handling");
        for (int i = 0; i < 300; ++i)
            Box("House" + std::to_string(i), {i % 2 ? 14.0f : -14.0f, 5, 5.0f * (i / 2)}, {8, 10, 4}, false);
        for (int i = 0; i < 200; ++i) {
            GameObject* t = Box("Sensor" + std::to_string(i), {i % 4 < 2 ? 0.0f : 3.0f, 1, 7.5f * i}, {3, 2, 1}, true);
            counters.push_back(t->AddComponent<Counter>());
        }
        bus = engine.FindByName("Bus")->GetComponent<engine::VehicleController>();
        driver = bus->gameObject().AddComponent<engine::ScriptedVehicleInput>();
        bus->StartEngineInstantly();
        engine.RunFrames(60, 1.0f / 60.0f);  // settle
    }
    ~Street() { engine.RemoveSystem(&world); }

    // Holds about 40 km/h; starts again at the beginning of the street at its end.
    void Drive() {
        driver->Set(bus->speed() < 40 ? 1.0f : 0.0f, 0);
        if (bus->transform().position().z > kLength - 20) bus->transform().SetPosition({0, 0.05f, 5});
    }
    // What the engine does for one step: the vehicle's FixedUpdate, then the world.
    void Step() {
        Drive();
        bus->FixedUpdate();
        world.OnFixedStep(1.0f / 60.0f);
        world.OnAfterFixedStep();
    }
    void Frame() {
        Drive();
        engine.Frame(1.0f / 60.0f);
    }
    long long Events() const {
        long long n = 0;
        for (auto* c : counters) n += c->events;
        return n;
    }

    engine::Engine engine;
    engine::PhysicsWorld world;
    engine::VehicleController* bus = nullptr;
    engine::ScriptedVehicleInput* driver = nullptr;
    std::vector<Counter*> counters;
};

template <bool kWholeFrame>
void Run(benchmark::State& state) {
    Street street;
    // Up to speed first, so that every measured step is a driving one.
    for (int i = 0; i < 900; ++i) street.Step();
    long long steps = 0;
    const long long events = street.Events();
    for (auto _ : state) {
        if constexpr (kWholeFrame) street.Frame();
        else street.Step();
        ++steps;
    }
    state.counters["trigger_events_per_step"] =
        static_cast<double>(street.Events() - events) / static_cast<double>(std::max(steps, 1LL));
    state.counters["bus_kmh"] = street.bus->speed();
    state.SetLabel("1 bus, 300 static boxes, 200 triggers");
}

void BM_FixedStep(benchmark::State& state) { Run<false>(state); }
void BM_Frame(benchmark::State& state) { Run<true>(state); }

}  // namespace

BENCHMARK(BM_FixedStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_MAIN();
