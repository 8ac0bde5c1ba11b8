// Wheels: suspension rest, ground hits that see through triggers, drive, steer and brake, slip,
// the world pose of the tyre, and a frozen vehicle.
#include <cmath>

#include "physics_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using engine::WheelCollider;
using engine::WheelHit;

class WheelTest : public testing_support::PhysicsTest {
protected:
    // A one-tonne car: box body, four wheels of radius 0.35 with 0.4 m of travel. At rest each
    // spring carries a quarter of the weight: 0.07 m of compression.
    void BuildCar(Vector3 at = {0, 1, 0}) {
        car = Box("Car", at, {1.8f, 0.6f, 4});
        car->GetComponent<engine::BoxCollider>()->SetCenter({0, 0.3f, 0});
        rb = Body(car, 1000);
        rb->SetCenterOfMass({0, 0.2f, 0});
        const Vector3 places[4] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = engine().CreateGameObject(names[i], car);
            w->transform().SetLocalPosition(places[i]);
            wheels[i] = w->AddComponent<WheelCollider>();
            wheels[i]->radius = 0.35f;
            wheels[i]->suspensionDistance = 0.4f;
        }
    }
    void Motor(float torque) {
        wheels[2]->motorTorque = wheels[3]->motorTorque = torque;
    }
    void Brake(float torque) {
        for (auto* w : wheels) w->brakeTorque = torque;
    }
    void Steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
    float Speed() { return rb->velocity().magnitude(); }
    float Heading() { return car->transform().eulerAngles().y; }

    GameObject* car = nullptr;
    engine::Rigidbody* rb = nullptr;
    WheelCollider* wheels[4] = {};
};

TEST_F(WheelTest, SettlesOnItsSpringsWithEveryWheelOnTheGround) {
    GameObject* ground = Ground();
    BuildCar();
    Frames(180);
    float load = 0;
    for (auto* w : wheels) {
        ASSERT_TRUE(w->isGrounded()) << w->name();
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider.get(), ground->GetComponent<engine::BoxCollider>());
        EXPECT_NEAR(hit.point.y, 0, 0.01f);
        EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
        load += hit.force;
        Vector3 p;
        engine::Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.01f);  // tyre centre one radius above the road
    }
    EXPECT_NEAR(load, 1000 * 9.81f, 150);
    EXPECT_NEAR(car->transform().position().y, 0.35f + 0.4f - 0.07f, 0.02f);
}

TEST_F(WheelTest, TriggerVolumesOnTheRoadNeitherHoldTheWheelsUpNorCountAsGround) {
    GameObject* ground = Ground();
    Box("BaySensor", {0, 0.25f, 0}, {10, 0.5f, 10}, true);
    BuildCar();
    Frames(120);
    for (auto* w : wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit)) << w->name();
        EXPECT_EQ(hit.collider->gameObject().name(), ground->name());
    }
    EXPECT_NEAR(car->transform().position().y, 0.68f, 0.02f);
}

TEST_F(WheelTest, MotorDrivesForwardSteeringTurnsRightAndBrakesStopIt) {
    Ground();
    BuildCar();
    Frames(60);
    Motor(300);  // 2 × 300 / 0.35 ≈ 1.7 kN on a tonne: 1.7 m/s²
    Frames(180);
    EXPECT_NEAR(Speed(), 1.71f * 3, 0.5f);
    EXPECT_GT(rb->velocity().z, 0.99f * Speed());  // dead ahead
    EXPECT_GT(wheels[2]->rpm(), 0);

    Steer(20);
    Frames(60);
    EXPECT_GT(car->transform().position().x, 0.5f);  // right is +x
    float heading = Heading();
    EXPECT_GT(heading, 10);
    EXPECT_LT(heading, 90);
    Vector3 p;
    engine::Quaternion q;
    wheels[0]->GetWorldPose(p, q);
    Vector3 axle = q * Vector3::right();  // the tyre's spin leaves its axle alone
    EXPECT_NEAR(engine::Mathf::Atan2(-axle.z, axle.x) * engine::Mathf::Rad2Deg, heading + 20, 2);

    Steer(0);
    Motor(0);
    Brake(800);  // four wheels × 800 / 0.35 ≈ 9 kN: about 9 m/s²
    Vector3 from = car->transform().position();
    float v = Speed();
    Frames(120);
    EXPECT_LT(Speed(), 0.05f);
    float distance = (car->transform().position() - from).magnitude();
    EXPECT_LT(distance, v * v / (2 * 5.0f));  // better than 5 m/s² of braking
    EXPECT_GT(distance, v * v / (2 * 12.0f));
}

TEST_F(WheelTest, SlipIsNearZeroWhileGrippingAndLargeWhileSliding) {
    Ground();
    BuildCar();
    Frames(60);
    Motor(300);
    Frames(120);
    WheelHit hit;
    for (auto* w : wheels) {
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.01f) << w->name();
        EXPECT_EQ(hit.forwardSlip, 0) << w->name();
    }
    // Shoved sideways at speed, every tyre slides.
    rb->SetVelocity(rb->velocity() + Vector3(6, 0, 0));
    Frame();
    for (auto* w : wheels) {
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_GT(hit.sidewaysSlip, 0.07f) << w->name();  // towards +x, the wheels' right
    }
    Frames(120);
    // Far too much torque spins the driven wheels; far too much brake locks them.
    Motor(4000);
    Frame();
    ASSERT_TRUE(wheels[2]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.1f);
    Motor(0);
    Frames(30);
    Brake(6000);
    Frame();
    ASSERT_TRUE(wheels[2]->GetGroundHit(hit));
    EXPECT_LT(hit.forwardSlip, -0.1f);
}

TEST_F(WheelTest, AFrozenVehicleIgnoresItsMotorButStillKnowsItsGround) {
    Ground();
    BuildCar();
    Frames(120);
    rb->SetIsKinematic(true);
    Vector3 at = car->transform().position();
    Motor(2000);
    Frames(60);
    EXPECT_EQ(car->transform().position(), at);
    for (auto* w : wheels) EXPECT_TRUE(w->isGrounded()) << w->name();
    rb->SetIsKinematic(false);
    Frames(60);
    EXPECT_GT(car->transform().position().z, at.z + 0.5f);
}

TEST_F(WheelTest, AnAirborneWheelHangsAtFullTravel) {
    BuildCar({0, 10, 0});
    rb->SetIsKinematic(true);
    Frame();
    for (auto* w : wheels) {
        EXPECT_FALSE(w->isGrounded());
        WheelHit hit;
        EXPECT_FALSE(w->GetGroundHit(hit));
        Vector3 p;
        engine::Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 10 - 0.4f, 1e-3f);
    }
}

}  // namespace
