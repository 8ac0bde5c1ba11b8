// The kit's controller: Move drives, reverses and holds the handbrake on the next steps, and the
// writable engine power, top speed and brake power change what its physics does.
#include <cmath>

#include "platform/physics/physics_fixture.h"
#include "platform/kit/kit.h"

namespace {

using engine::CarController;

// Loads a flat ground and a truck from scene text, lets physics run frame by frame, and judges the
// controller by the speed and position that result. Truck builds the scene and hands back its
// controller, and TimeTo then drives it at full throttle and reports how long it took. Frames are
// counted as sixtieths of a second, so limits in seconds are multiplied by 60.
class CarControllerTest : public testing_support::PhysicsTest {
protected:
    CarControllerTest() { engine::RegisterKitTypes(engine().types()); }

    // An eight-tonne truck on four wheels, configured as a scene file would.
    CarController* Truck(const std::string& extra = "") {
        std::string wheel = R"({"type": "WheelCollider", "radius": 0.5, "suspensionDistance": 0.3,
                                "suspensionSpring": 250000, "suspensionDamper": 18000})";
        // The extra text is spliced in right after the controller's type string and before its
        // closing brace, so it must be empty or start with a comma, as in `, "maxSpeed": 80`.
        std::string scene = R"({"objects": [
          {"id": "ground", "name": "Ground", "transform": {"position": [0, -0.5, 0]},
           "components": [{"type": "BoxCollider", "size": [4000, 1, 4000]}]},
          {"id": "truck", "name": "Truck", "transform": {"position": [0, 0.05, 0]},
           "components": [{"type": "Rigidbody", "mass": 8000, "centerOfMass": [0, 0.8, 0]},
                          {"type": "BoxCollider", "size": [2.4, 2.5, 8], "center": [0, 1.6, 0]},
                          {"type": "CarController")" + extra + R"(}],
           "children": [
             {"id": "fl", "name": "FL", "transform": {"position": [-1, 0.72, 2.5]}, "components": [)" + wheel + R"(]},
             {"id": "fr", "name": "FR", "transform": {"position": [1, 0.72, 2.5]}, "components": [)" + wheel + R"(]},
             {"id": "rl", "name": "RL", "transform": {"position": [-1, 0.72, -2.5]}, "components": [)" + wheel + R"(]},
             {"id": "rr", "name": "RR", "transform": {"position": [1, 0.72, -2.5]}, "components": [)" + wheel + R"(]}]}
        ]})";
        engine().LoadSceneFromText("kit", scene, "scenes/kit.json");
        auto* car = engine().FindByName("Truck")->GetComponent<CarController>();
        // A second of frames lets the truck settle on its suspension before a test measures it.
        Frames(60);
        return car;
    }
    // Seconds of full throttle from rest to the speed, or the time limit.
    float TimeTo(CarController* car, float kmh, float limit = 60) {
        int frames = 0;
        // A speed that is never reached ends the loop at the limit, and the limit is returned: 60
        // seconds is 3600 frames.
        while (car->currentSpeed() < kmh && frames < limit * 60) {
            car->Move(1, 0, false);
            Frame();
            ++frames;
        }
        return frames / 60.0f;
    }
};

TEST_F(CarControllerTest, MoveDrivesReversesSteersAndHoldsTheHandbrake) {
    CarController* car = Truck(R"(, "enginePower": 9000, "maxSpeed": 80)");
    EXPECT_FLOAT_EQ(car->enginePower, 9000);
    EXPECT_FLOAT_EQ(car->maxSpeed, 80);
    car->Move(1, 0, false);
    EXPECT_EQ(car->throttle(), 1);
    Frames(180);
    EXPECT_GT(car->currentSpeed(), 15);
    EXPECT_LT(std::fabs(car->transform().position().x), 0.2f);

    car->Move(1, 1, false);
    Frames(120);
    EXPECT_GT(car->transform().position().x, 2);  // right

    car->Move(0, 0, true);
    Frames(240);
    EXPECT_NEAR(car->currentSpeed(), 0, 0.1f);

    car->Move(-1, 0, false);
    Frames(180);
    EXPECT_LT(car->currentSpeed(), -10);  // backwards
    // Reversing speed is negative, so slowing down means rising towards zero: from -12 the check
    // needs more than -10, yet still below 0.
    const float reversing = car->currentSpeed();
    car->Move(0, 0, false);
    Frames(300);
    EXPECT_GT(car->currentSpeed(), reversing + 2);  // rolls out on its own
    EXPECT_LT(car->currentSpeed(), 0);
}

TEST_F(CarControllerTest, EnginePowerTopSpeedAndBrakePowerAreUsedByItsPhysics) {
    CarController* car = Truck();
    const float weak = TimeTo(car, 40);
    car->Move(0, 0, true);
    // Ten seconds on the handbrake bring the truck to rest, so the second run starts like the
    // first.
    Frames(600);
    car->enginePower *= 2;
    const float strong = TimeTo(car, 40);
    EXPECT_LT(strong, 0.7f * weak);

    car->maxSpeed = 50;
    // 1000 km/h is out of reach, so this is simply 30 seconds at full throttle.
    TimeTo(car, 1000, 30);
    EXPECT_NEAR(car->currentSpeed(), 50, 2);

    // Braking from 50 km/h: a stronger brake stops in a shorter distance.
    float distances[2];
    for (int i = 0; i < 2; ++i) {
        car->brakePower = i == 0 ? 4000 : 12000;
        TimeTo(car, 49);
        engine::Vector3 from = car->transform().position();
        for (int f = 0; f < 900 && car->currentSpeed() > 0.1f; ++f) {
            car->Move(0, 0, true);
            Frame();
        }
        distances[i] = (car->transform().position() - from).magnitude();
    }
    // If distance fell in proportion, three times the brake power would need a third of it, so a
    // half leaves some margin.
    EXPECT_LT(distances[1], 0.5f * distances[0]);
}

}  // namespace
