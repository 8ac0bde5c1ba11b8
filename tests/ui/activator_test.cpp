// The camera-mode object switcher on two vehicles, with and without an active player camera.
#include <gtest/gtest.h>

#include <string>

#include "interface_fixture.h"
#include "platform/vehicle/vehicle.h"
#include "ui/activator.h"

namespace {

using namespace interface_testing;
using CameraMode = engine::VehicleCamera::CameraMode;

// A vehicle with an interior (shown in first person) and a body (shown in the chase view).
std::string VehicleJson(const std::string& name, const std::string& activators) {
    return R"({"id": ")" + name + R"(", "name": ")" + name + R"(",
      "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "VehicleController"},
                     {"type": "Activator", "activators": )" +
           activators + R"(}],
      "children": [{"id": ")" + name + R"(Interior", "name": ")" + name + R"(Interior"},
                   {"id": ")" + name + R"(Body", "name": ")" + name + R"(Body"}]})";
}
std::string Entry(const std::string& mode, const std::string& records) {
    return R"({"mode": ")" + mode + R"(", "objects": [)" + records + "]}";
}
std::string Record(bool enable, const std::string& partId) {
    return std::string(R"({"enable": )") + (enable ? "true" : "false") + R"(, "parts": [{"ref": ")" + partId + R"("}]})";
}
// First person shows the interior and hides the body; the chase view the other way round.
std::string BothModes(const std::string& v) {
    return "[" + Entry("FirstPerson", Record(true, v + "Interior") + "," + Record(false, v + "Body")) + "," +
           Entry("Chase", Record(false, v + "Interior") + "," + Record(true, v + "Body")) + "]";
}
const std::string kCamera = R"({"id": "cam", "name": "BusCamera", "components": [{"type": "VehicleCamera", "allowCycling": false}]})";

class ActivatorTest : public InterfaceTest {
protected:
    engine::VehicleCamera& Camera() { return *engine::VehicleSceneManager::activePlayerCamera(); }
    bool Shown(const std::string& name) { return Find(name)->activeSelf(); }
};

TEST_F(ActivatorTest, OnlyTheActivePlayerVehicleSwitchesOnACameraChange) {
    // BusB, created last, is the active player vehicle.
    LoadObjects(kCamera + "," + VehicleJson("BusA", BothModes("BusA")) + "," + VehicleJson("BusB", BothModes("BusB")));
    Frame();
    // Before the first frame each applied the chase view, and only BusB is the active vehicle.
    EXPECT_FALSE(Shown("BusBInterior"));
    EXPECT_TRUE(Shown("BusAInterior"));

    Camera().SetMode(CameraMode::FirstPerson);
    EXPECT_TRUE(Shown("BusBInterior"));
    EXPECT_FALSE(Shown("BusBBody"));
    EXPECT_TRUE(Shown("BusAInterior") && Shown("BusABody"));

    engine::VehicleSceneManager::SetActivePlayerVehicle(&Get<engine::VehicleController>("BusA"));
    Camera().SetMode(CameraMode::Chase);
    EXPECT_FALSE(Shown("BusAInterior"));
    EXPECT_TRUE(Shown("BusBInterior")) << "no longer the active vehicle";

    // Disabled, it does not listen; enabled again, it applies the current mode at once.
    auto& activator = Get<Orvane::UI::Activator>("BusA");
    activator.SetEnabled(false);
    Camera().SetMode(CameraMode::FirstPerson);
    EXPECT_FALSE(Shown("BusAInterior"));
    activator.SetEnabled(true);
    EXPECT_TRUE(Shown("BusAInterior"));
}

TEST_F(ActivatorTest, LeavingAModeRestoresNothingAndTheLastRecordDecides) {
    const std::string table = "[" + Entry("FirstPerson", Record(true, "BusInterior") + "," + Record(false, "BusInterior")) +
                              "," + Entry("FirstPerson", Record(false, "BusBody")) + "," +
                              Entry("FirstPerson", Record(true, "BusBody")) + "]";
    LoadObjects(kCamera + "," + VehicleJson("Bus", table));
    Frame();
    Camera().SetMode(CameraMode::FirstPerson);
    EXPECT_FALSE(Shown("BusInterior"));  // the later record of the entry
    EXPECT_TRUE(Shown("BusBody"));       // the later entry
    Find("BusInterior")->SetActive(true);
    Camera().SetMode(CameraMode::Chase);  // no entry: nothing changes
    EXPECT_TRUE(Shown("BusInterior") && Shown("BusBody"));
}

TEST_F(ActivatorTest, WithoutACameraNothingSwitchesUntilTheFirstCameraChange) {
    LoadObjects(VehicleJson("Bus", BothModes("Bus")));
    Frame();
    auto& activator = Get<Orvane::UI::Activator>("Bus");
    activator.SetEnabled(false);
    activator.SetEnabled(true);
    EXPECT_TRUE(Shown("BusInterior") && Shown("BusBody"));

    auto* camera = GameObject::Create("LateCamera")->AddComponent<engine::VehicleCamera>();
    camera->SetMode(CameraMode::FirstPerson);
    EXPECT_TRUE(Shown("BusInterior"));
    EXPECT_FALSE(Shown("BusBody"));
}

}  // namespace
