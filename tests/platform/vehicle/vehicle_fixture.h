// The bus of the handling test scene on its ground, with input and physics running.
#pragma once

#include <cmath>
#include <string>

#include "platform/input/input.h"
#include "platform/vehicle/vehicle.h"
#include "../physics/physics_fixture.h"
#include "support/source_dir.h"

namespace testing_support {

class BusTest : public PhysicsTest {
protected:
    BusTest() : input_(engine()) {
        engine::Input::Reset();
        engine::RegisterVehicleTypes(engine().types());
        engine().SetAssetRoot(std::string(testing_support::SourceDir()) + "/assets");
    }
    ~BusTest() override { engine::Input::Reset(); }

    // Loads the handling scene and lets the bus settle on its springs.
    void LoadBus() {
        engine().LoadSceneNow("test_bus_handling");
        engine::GameObject* o = engine().FindByName("Bus");
        ASSERT_NE(o, nullptr);
        bus = o->GetComponent<engine::VehicleController>();
        ASSERT_NE(bus, nullptr);
        camera = engine().FindByName("BusCamera")->GetComponent<engine::VehicleCamera>();
        Seconds(1);
    }
    // Hands the bus to a scripted driver with the engine running.
    engine::ScriptedVehicleInput* Drive() {
        auto* s = bus->gameObject().AddComponent<engine::ScriptedVehicleInput>();
        bus->StartEngineInstantly();
        return s;
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    // Runs until the predicate holds or the time is up; returns the seconds it took.
    template <class F>
    float Until(F done, float maxSeconds) {
        int frames = 0;
        while (!done() && frames < maxSeconds * 60) {
            Frame();
            ++frames;
        }
        return frames / 60.0f;
    }
    float Kmh() { return bus->speed(); }
    engine::Vector3 Position() { return bus->transform().position(); }
    float Heading() { return bus->transform().eulerAngles().y; }

    engine::InputSystem input_;
    engine::VehicleController* bus = nullptr;
    engine::VehicleCamera* camera = nullptr;
};

}  // namespace testing_support
