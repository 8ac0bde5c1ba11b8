// The bus of the handling scene: driving, limits, parking pace, the engine, fuel, damage and
// repair, the control flag and the handbrake, and the player's smoothed controls.
#include <cmath>

#include "vehicle_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
namespace Mathf = engine::Mathf;
using engine::Vector3;

// Nothing is shared beyond the base fixture: each test loads its own bus, then steers it through a
// scripted driver, the injected keys or the gamepad. A scripted driver's Set takes throttle,
// steering and an optional brake, and keeps them until the next Set, so later steps often rely on
// a pedal pressed much earlier.
class VehicleTest : public testing_support::BusTest {};

TEST_F(VehicleTest, AScriptedDriveAcceleratesTurnsAndStopsWithinAMeasuredDistance) {
    LoadBus();
    auto* driver = Drive();
    driver->Set(1, 0);
    // Until returns the seconds it took, and gives up at its limit. A bus that never reached 50
    // km/h would return about 30 and fail the upper bound.
    float t50 = Until([&] { return Kmh() >= 50; }, 30);
    EXPECT_GT(t50, 9);
    EXPECT_LT(t50, 17);
    EXPECT_LT(std::fabs(Position().x), 0.2f);  // straight ahead, along +z
    EXPECT_GT(Position().z, 40);

    // A right turn at 50 km/h: the heading swings right and the bus stays upright.
    driver->Set(0.3f, 0.5f);
    Seconds(3);
    // DeltaAngle gives a signed turn, so a swing to the left fails: a heading of 350 counts as
    // -10, not as 350.
    float turned = Mathf::DeltaAngle(0, Heading());
    EXPECT_GT(turned, 25);
    EXPECT_GT(Position().x, 5);
    EXPECT_GT(bus->transform().up().y, 0.98f);

    driver->Set(0, 0, 1);
    // Converted to m/s for the stopping distance v²/(2a). From 50 km/h, or 13.9 m/s, the bounds
    // below would be about 13.8 m and 24.1 m.
    const float v = Kmh() / 3.6f;
    const Vector3 from = Position();
    float stopTime = Until([&] { return Kmh() < 0.1f; }, 10);
    const float distance = (Position() - from).magnitude();
    EXPECT_LT(stopTime, 5);
    EXPECT_GT(distance, v * v / (2 * 7.0f));  // no better than 7 m/s²
    EXPECT_LT(distance, v * v / (2 * 4.0f));  // no worse than 4 m/s²
}

TEST_F(VehicleTest, TopSpeedIsAboutSeventyAndReverseIsSlow) {
    LoadBus();
    auto* driver = Drive();
    driver->Set(1, 0);
    Seconds(60);
    EXPECT_NEAR(Kmh(), 70, 3);
    // Pulling back first brakes, then reverses.
    driver->Set(-1, 0);
    // Kmh() is signed. After three seconds the bus must be slower but still rolling forwards; only
    // later does the same pedal take it below zero.
    Seconds(3);
    EXPECT_LT(Kmh(), 30);
    EXPECT_GT(Kmh(), 0);
    Seconds(20);
    EXPECT_NEAR(Kmh(), -15, 1.5f);
}

TEST_F(VehicleTest, FullLockAtLowSpeedTurnsInACityStreetCircle) {
    LoadBus();
    auto* driver = Drive();
    driver->Set(0.25f, 1);
    Until([&] { return Kmh() > 8; }, 20);
    const Vector3 start = Position();
    const float startHeading = Heading();
    float across = 0;
    // The condition also does the measuring, once per check. On a circle the point farthest from
    // the start lies opposite it, so the greatest distance over half a turn is the diameter.
    Until([&] {
        across = std::max(across, (Position() - start).magnitude());
        // The absolute angle peaks at 180 and then falls again. Stopping at 179 leaves a window of
        // two degrees, which a frame's small turn cannot jump over.
        return std::fabs(Mathf::DeltaAngle(startHeading, Heading())) > 179;
    }, 60);
    // Diameter of the path of the bus's middle; kerb to kerb adds about four metres.
    EXPECT_GT(across, 15);
    EXPECT_LT(across, 22);
}

TEST_F(VehicleTest, CreepsAtWalkingPaceAndStopsWithinCentimetres) {
    LoadBus();
    auto* driver = Drive();
    driver->Set(0.3f, 0);
    // The speed is read on the first frame at or above 5, so the narrow tolerance below also
    // limits how much a light throttle may add in one frame.
    Until([&] { return Kmh() >= 5; }, 20);
    EXPECT_NEAR(Kmh(), 5, 0.3f);
    driver->Set(0, 0, 1);
    const Vector3 from = Position();
    Until([&] { return Kmh() < 0.05f; }, 5);
    EXPECT_LT((Position() - from).magnitude(), 0.3f);
    // Standing with the engine running and nothing pressed, it stays put.
    driver->Set(0, 0);
    const Vector3 parked = Position();
    Seconds(5);
    EXPECT_LT((Position() - parked).magnitude(), 0.01f);
}

TEST_F(VehicleTest, StaysUprightInAFastLaneChange) {
    LoadBus();
    auto* driver = Drive();
    driver->Set(1, 0);
    Until([&] { return Kmh() >= 65; }, 60);
    const float x0 = Position().x;
    float lowestUp = 1;
    // One second each of right, left and straight, with the throttle fully down throughout.
    for (float steer : {0.7f, -0.7f, 0.0f}) {
        driver->Set(1, steer);
        for (int i = 0; i < 60; ++i) {
            Frame();
            // Sampled every frame, so a brief lean in mid-swerve counts too. The y of the up
            // vector is the cosine of the tilt: 0.99 allows about 8 degrees.
            lowestUp = std::min(lowestUp, bus->transform().up().y);
        }
    }
    EXPECT_GT(Position().x - x0, 3);  // it did change lanes
    EXPECT_GT(lowestUp, 0.99f);
    EXPECT_GT(Kmh(), 55);
}

TEST_F(VehicleTest, EngineStartsAfterAShortStartUpOrAtOnceAndStops) {
    LoadBus();
    // Added directly instead of through Drive(), which leaves the engine running; this test needs
    // it off at first.
    auto* driver = bus->gameObject().AddComponent<engine::ScriptedVehicleInput>();
    driver->Set(1, 0);
    EXPECT_FALSE(bus->engineRunning);
    bus->StartEngine();
    EXPECT_TRUE(bus->engineStarting());
    // Together with the 0.2 s below, this places the end of the start-up between 0.9 and 1.1 s.
    Seconds(0.9f);
    EXPECT_FALSE(bus->engineRunning);
    EXPECT_NEAR(Kmh(), 0, 0.1f);  // no drive while starting
    Seconds(0.2f);
    EXPECT_TRUE(bus->engineRunning);
    EXPECT_FALSE(bus->engineStarting());
    Seconds(1);
    EXPECT_GT(Kmh(), 2);

    bus->StopEngine();
    EXPECT_FALSE(bus->engineRunning);
    float coasting = Kmh();
    Seconds(1);
    EXPECT_LT(Kmh(), coasting);
    bus->StartEngineInstantly();
    EXPECT_TRUE(bus->engineRunning);
    // Game code may also just set the flag.
    bus->StopEngine();
    bus->engineRunning = true;
    Seconds(1);
    EXPECT_TRUE(bus->engineRunning);
}

TEST_F(VehicleTest, FuelFallsFasterWithThrottleAndAnEmptyTankStopsTheEngine) {
    LoadBus();
    auto* driver = Drive();
    EXPECT_FLOAT_EQ(bus->fuel, bus->fuelCapacity);
    float before = bus->fuel;
    Seconds(10);
    const float idle = before - bus->fuel;
    EXPECT_GT(idle, 0);
    driver->Set(1, 0);
    before = bus->fuel;
    Seconds(10);
    const float pulling = before - bus->fuel;
    before = bus->fuel;
    Seconds(10);  // same throttle, faster engine
    const float faster = before - bus->fuel;
    EXPECT_GT(pulling, 3 * idle);
    EXPECT_GT(faster, pulling);

    // Little enough to run dry within the ten seconds allowed. The throttle stays fully down, so
    // the slowing checked afterwards means the engine no longer pulls.
    bus->fuel = 0.05f;
    Until([&] { return !bus->engineRunning; }, 10);
    EXPECT_FALSE(bus->engineRunning);
    EXPECT_FLOAT_EQ(bus->fuel, 0);
    const float rolling = Kmh();
    Seconds(2);
    EXPECT_LT(Kmh(), rolling - 1);  // coasting, no drive
    bus->StartEngine();
    bus->StartEngineInstantly();
    Seconds(0.5f);
    EXPECT_FALSE(bus->engineRunning);  // nothing to burn

    bus->fuel = bus->fuelCapacity;
    bus->StartEngine();
    Seconds(1.1f);
    EXPECT_TRUE(bus->engineRunning);
}

TEST_F(VehicleTest, AHardHitClearsRepairedAndRepairNowRestoresIt) {
    LoadBus();
    // The wall's near face is at z 59.5 and the kerb's at -8, with the bus starting between them.
    Box("Wall", {0, 1.5f, 60}, {20, 3, 1});
    Box("Kerb", {0, 0.75f, -8.5f}, {4, 1.5f, 1});
    auto* driver = Drive();
    // Backing gently into the kerb is no hard hit.
    driver->Set(-0.3f, 0);
    Seconds(5);
    EXPECT_LT(Position().z, -1);
    EXPECT_TRUE(bus->repaired);
    EXPECT_EQ(bus->damage, 0);

    driver->Set(1, 0);
    // The speed is read before the bus's middle reaches the wall, since after the hit it would say
    // nothing about the impact.
    Until([&] { return Position().z > 50; }, 30);
    const float impact = Kmh();
    EXPECT_GT(impact, 25);
    Seconds(2);
    EXPECT_FALSE(bus->repaired);
    EXPECT_GT(bus->damage, 0);

    // A request flag: the bus does the repair within a frame and clears the flag itself.
    bus->repairNow = true;
    Frame();
    EXPECT_TRUE(bus->repaired);
    EXPECT_FALSE(bus->repairNow);
    EXPECT_EQ(bus->damage, 0);
}

TEST_F(VehicleTest, WithoutControlTheBusIgnoresItsDriverButTheHandbrakeStillHolds) {
    LoadBus();
    auto* driver = Drive();
    bus->canControl = false;
    driver->Set(1, 0);
    Seconds(3);
    EXPECT_NEAR(Kmh(), 0, 0.1f);
    EXPECT_EQ(bus->inputs().throttle, 0);

    // The driver still holds full throttle from above, so giving control back is enough to set the
    // bus moving.
    bus->canControl = true;
    Until([&] { return Kmh() >= 30; }, 20);
    // A trigger pulls the handbrake: the bus stops although the driver keeps the throttle down.
    bus->handbrakeInput = 1;
    Until([&] { return Kmh() < 0.1f; }, 15);
    EXPECT_LT(Kmh(), 0.1f);
    // Two more seconds show that the bus is held, not just passing through zero.
    Seconds(2);
    EXPECT_LT(Kmh(), 0.1f);
}

TEST_F(VehicleTest, KeyboardSteeringAndThrottleAreSmoothed) {
    LoadBus();
    bus->StartEngineInstantly();
    Input::InjectKey(KeyCode::RightArrow, true);
    Input::InjectKey(KeyCode::W, true);
    Frame();
    // A frame lasts 1/60 s, so one frame's step from zero is the speed divided by 60.
    EXPECT_NEAR(bus->controls.current().steer, bus->controls.steerSpeed / 60, 1e-4f);
    EXPECT_NEAR(bus->controls.current().throttle, bus->controls.throttleSpeed / 60, 1e-4f);
    Seconds(0.3f);
    EXPECT_GT(bus->controls.current().steer, 0.4f);
    EXPECT_LT(bus->controls.current().steer, 0.6f);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(bus->controls.current().steer, 1);
    EXPECT_FLOAT_EQ(bus->controls.current().throttle, 1);
    EXPECT_GT(bus->inputs().steer, 0.9f);  // and the physics step drives with it

    // Letting go returns the wheel faster than it went; the other way passes through centre.
    Input::InjectKey(KeyCode::RightArrow, false);
    Seconds(0.2f);
    // The wheel starts from exactly 1 and returns at a steady rate, so 0.2 s takes off 0.2 times
    // the return speed.
    EXPECT_NEAR(bus->controls.current().steer, 1 - 0.2f * bus->controls.steerReturnSpeed, 0.02f);
    Input::InjectKey(KeyCode::A, true);
    Seconds(0.5f);
    EXPECT_LT(bus->controls.current().steer, -0.3f);

    Input::InjectKey(KeyCode::Space, true);
    // Unlike steering and throttle, the handbrake is fully on after a single frame. W has been
    // held all along, so the bus is still rolling.
    Frame();
    EXPECT_EQ(bus->controls.current().handbrake, 1);
    EXPECT_GT(Kmh(), 1);
}

TEST_F(VehicleTest, AGameControllerDrivesWithItsTriggersAndStick) {
    LoadBus();
    bus->StartEngineInstantly();
    Input::SetGamepadConnected(true);
    Input::InjectGamepadAxis(engine::GamepadAxis::TriggerRight, 1);
    Input::InjectGamepadAxis(engine::GamepadAxis::LeftX, -1);
    Seconds(2);
    EXPECT_FLOAT_EQ(bus->controls.current().throttle, 1);
    EXPECT_FLOAT_EQ(bus->controls.current().steer, -1);
    EXPECT_GT(Kmh(), 3);
    EXPECT_LT(Position().x, 0);  // turning left
    Input::InjectGamepadAxis(engine::GamepadAxis::TriggerRight, 0);
    Input::InjectGamepadAxis(engine::GamepadAxis::TriggerLeft, 1);
    Seconds(1);
    // The left trigger gives negative throttle, the same demand as pulling back in a scripted
    // drive.
    EXPECT_LT(bus->controls.current().throttle, 0);
}

TEST_F(VehicleTest, TheActivePlayerVehicleIsTheNewestOrTheChosenAndClearsWhenDestroyed) {
    LoadBus();
    EXPECT_EQ(engine::VehicleSceneManager::activePlayerVehicle(), bus);
    EXPECT_EQ(engine::VehicleSceneManager::activePlayerCamera(), camera);
    // Placed 20 m to the side, clear of the first bus. Creating the copy is enough to make it the
    // active vehicle.
    engine::GameObject* copy = engine::Instantiate(bus->gameObject(), {20, 0.05f, 0}, engine::Quaternion::identity());
    auto* second = copy->GetComponent<engine::VehicleController>();
    EXPECT_EQ(engine::VehicleSceneManager::activePlayerVehicle(), second);
    engine::VehicleSceneManager::SetActivePlayerVehicle(bus);
    EXPECT_EQ(engine::VehicleSceneManager::activePlayerVehicle(), bus);
    engine::Destroy(&bus->gameObject());
    // Cleared as soon as Destroy is called, before the next frame. The second bus does not take
    // its place, then or after the frame.
    EXPECT_EQ(engine::VehicleSceneManager::activePlayerVehicle(), nullptr);
    Frame();
    EXPECT_EQ(engine::VehicleSceneManager::activePlayerVehicle(), nullptr);
    Seconds(1);
    // The copy still stands on its own wheels after the bus it was copied from is gone.
    EXPECT_TRUE(second->GetComponentsInChildren<engine::WheelCollider>()[0]->isGrounded());
}

}  // namespace
