// The vehicle camera: the camera-changed event on each mode change, cycling by key, and where
// each mode puts the camera relative to the bus.
#include <cmath>
#include <vector>

#include "vehicle_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::Vector3;
using Mode = engine::VehicleCamera::CameraMode;

class VehicleCameraTest : public testing_support::BusTest {
protected:
    void Listen() {
        connection_ = engine::VehicleCamera::OnCameraChanged.Add([this](Mode m) { changes.push_back(static_cast<int>(m)); });
    }
    ~VehicleCameraTest() override { engine::VehicleCamera::OnCameraChanged.Remove(connection_); }
    // The camera's position in the bus's frame.
    Vector3 Local() { return bus->transform().InverseTransformPoint(camera->transform().position()); }
    Vector3 ViewDirection() { return camera->transform().forward(); }

    std::vector<int> changes;
    engine::Connection connection_;
};

TEST_F(VehicleCameraTest, EveryModeChangeRaisesTheStaticEventWithTheNewMode) {
    LoadBus();
    Listen();
    ASSERT_EQ(camera->mode(), Mode::Chase);
    camera->SetMode(Mode::TopDown);
    camera->SetMode(Mode::TopDown);  // no change, no event
    camera->NextMode();              // top-down is followed by the driver's seat
    camera->NextMode();
    EXPECT_EQ(changes, (std::vector<int>{5, 1, 2}));
    EXPECT_EQ(camera->mode(), Mode::Wheel);

    // Key C cycles through all six, once per press: the parking view comes right after the chase.
    changes.clear();
    for (int i = 0; i < 6; ++i) {
        Input::InjectKey(KeyCode::C, true);
        Frame();
        Input::InjectKey(KeyCode::C, false);
        Frame();
    }
    EXPECT_EQ(changes, (std::vector<int>{3, 4, 0, 5, 1, 2}));

    changes.clear();
    camera->allowCycling = false;
    Input::InjectKey(KeyCode::C, true);
    Frames(2);
    EXPECT_TRUE(changes.empty());
}

TEST_F(VehicleCameraTest, EachModePlacesTheCameraAroundTheBus) {
    LoadBus();
    auto* driver = Drive();
    driver->Set(0.5f, 0.3f);
    Seconds(4);  // moving and turning, so the modes must follow
    Vector3 ahead = bus->transform().forward();

    camera->SetMode(Mode::Chase);
    Frame();
    EXPECT_LT(Local().z, -10);  // behind
    EXPECT_GT(Local().y, 3);    // and above
    EXPECT_GT(Vector3::Dot(ViewDirection(), ahead), 0.8f);

    camera->SetMode(Mode::FirstPerson);
    Frame();
    EXPECT_NEAR((Local() - camera->firstPersonOffset).magnitude(), 0, 0.05f);
    EXPECT_GT(Vector3::Dot(ViewDirection(), bus->transform().forward()), 0.98f);

    camera->SetMode(Mode::Wheel);
    Frame();
    EXPECT_NEAR((Local() - camera->wheelOffset).magnitude(), 0, 0.05f);

    camera->SetMode(Mode::TopDown);
    Frame();
    EXPECT_NEAR(Local().y, camera->topDownHeight, 0.5f);
    EXPECT_LT(ViewDirection().y, -0.99f);

    for (Mode m : {Mode::Fixed, Mode::Cinematic}) {
        camera->SetMode(m);
        Frame();
        Vector3 toBus = (bus->transform().position() - camera->transform().position()).normalized();
        EXPECT_GT(Vector3::Dot(ViewDirection(), toBus), 0.95f) << static_cast<int>(m);  // watching the bus
    }

    // The fixed camera stands still while the bus drives on, and moves on once it is far.
    camera->SetMode(Mode::Fixed);
    Frame();
    Vector3 spot = camera->transform().position();
    Seconds(1);
    EXPECT_EQ(camera->transform().position(), spot);
    driver->Set(1, 0);
    Until([&] { return camera->transform().position() != spot; }, 60);
    EXPECT_NE(camera->transform().position(), spot);
    EXPECT_LT((camera->transform().position() - bus->transform().position()).magnitude(), camera->fixedRange);
}

TEST_F(VehicleCameraTest, TheActiveCameraFollowsTheActiveVehicleAndClearsWhenDestroyed) {
    LoadBus();
    camera->target = nullptr;  // follow whichever vehicle is the player's
    engine::Instantiate(bus->gameObject(), {40, 0.05f, 0}, engine::Quaternion::identity());
    camera->SetMode(Mode::TopDown);
    Frame();
    EXPECT_NEAR(camera->transform().position().x, 40, 0.5f);
    engine::VehicleSceneManager::SetActivePlayerVehicle(bus);
    Frame();
    EXPECT_NEAR(camera->transform().position().x, 0, 0.5f);

    engine::Destroy(&camera->gameObject());
    EXPECT_EQ(engine::VehicleSceneManager::activePlayerCamera(), nullptr);
}

}  // namespace

namespace {

TEST_F(VehicleCameraTest, TheChaseCameraComesInFrontOfAWallBehindTheBusAndGoesBackOnceItIsGone) {
    LoadBus();
    camera->SetMode(Mode::Chase);
    Frames(30);
    const float free = -Local().z;
    ASSERT_GT(free, 10);
    // A wall across the way 8 m behind the bus, taller than the camera stands.
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    wall->transform().SetPosition(bus->transform().TransformPoint({0, 0, -8}));
    wall->transform().SetRotation(bus->transform().rotation());
    wall->AddComponent<engine::BoxCollider>()->SetSize({30, 30, 1});
    Frame();
    // At once, not over the smoothing: in front of the wall's near face, 7.5 m back.
    EXPECT_GT(Local().z, -7.5f + 0.05f);
    EXPECT_LT(Local().z, -2);
    EXPECT_GT(Vector3::Dot(ViewDirection(), bus->transform().forward()), 0.5f) << "still looking along the bus";
    engine::DestroyImmediate(wall);
    Frames(120);
    EXPECT_NEAR(-Local().z, free, 0.5f) << "the camera did not go back out";
}

}  // namespace

namespace {

TEST_F(VehicleCameraTest, TheRoadsideAndCirclingCamerasStayOnTheBussSideOfBuildingsBesideTheRoad) {
    LoadBus();
    // A street lined by two long walls 5 m either side of the bus, higher than any camera stands.
    for (float x : {-6.0f, 6.0f}) {
        engine::GameObject* wall = engine::GameObject::Create("Building");
        wall->transform().SetPosition(bus->transform().TransformPoint({x, 0, 0}));
        wall->transform().SetRotation(bus->transform().rotation());
        wall->AddComponent<engine::BoxCollider>()->SetSize({2, 40, 300});
    }
    for (Mode m : {Mode::Fixed, Mode::Cinematic}) {
        camera->SetMode(m);
        for (int i = 0; i < 240; ++i) {  // four seconds: the circling camera passes both sides
            Frame();
            ASSERT_LT(std::abs(Local().x), 5.0f) << static_cast<int>(m) << " frame " << i;
        }
    }
}

}  // namespace
