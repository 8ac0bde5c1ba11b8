// What scene files may set on the vehicle components, and the methods they may bind.
#include "platform/vehicle/vehicle.h"
#include "platform/kit/steering_wheel.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle_audio.h"

namespace engine {

// The strings are the names scene files use, and the member pointers tie them to C++ members. A
// member can be renamed if its string stays, but changing a string cuts off scenes that use the
// old name. steer and handbrake here belong to the wheel and are separate from the demands of the
// same names in ScriptedVehicleInput.
void VehicleWheel::Reflect(Reflector<VehicleWheel>& r) {
    r.Field("collider", &VehicleWheel::collider)
        .Field("model", &VehicleWheel::model)
        .Field("steer", &VehicleWheel::steer)
        .Field("drive", &VehicleWheel::drive)
        .Field("handbrake", &VehicleWheel::handbrake);
}

// The four rates are exposed; the smoothed current_ and the shared onScreen_ are run-time state
// and stay out. Approach multiplies a rate by the frame time, so at the defaults steering goes
// from 0 to full in 1 / 1.6 = 0.625 seconds and back in 1 / 3 = 0.33 seconds. A rate of 0 would
// hold the value where it is.
void PlayerVehicleControls::Reflect(Reflector<PlayerVehicleControls>& r) {
    r.Field("steerSpeed", &PlayerVehicleControls::steerSpeed)
        .Field("steerReturnSpeed", &PlayerVehicleControls::steerReturnSpeed)
        .Field("throttleSpeed", &PlayerVehicleControls::throttleSpeed)
        .Field("throttleReleaseSpeed", &PlayerVehicleControls::throttleReleaseSpeed);
}

// A new controller member stays out of reach of this table until it gets an entry here, and
// leaving it out raises no compile error.
void VehicleController::Reflect(Reflector<VehicleController>& r) {
    r.Field("wheels", &VehicleController::wheels)
        .Field("maxMotorTorque", &VehicleController::maxMotorTorque)
        .Field("maxSpeed", &VehicleController::maxSpeed)
        .Field("maxReverseSpeed", &VehicleController::maxReverseSpeed)
        .Field("brakeTorque", &VehicleController::brakeTorque)
        .Field("handbrakeTorque", &VehicleController::handbrakeTorque)
        .Field("engineBrakeTorque", &VehicleController::engineBrakeTorque)
        .Field("rollingResistance", &VehicleController::rollingResistance)
        .Field("airDrag", &VehicleController::airDrag)
        .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .Field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .Field("engineStartUpTime", &VehicleController::engineStartUpTime)
        .Field("idleRpm", &VehicleController::idleRpm)
        .Field("maxRpm", &VehicleController::maxRpm)
        .Field("fuelCapacity", &VehicleController::fuelCapacity)
        .Field("fuelConsumption", &VehicleController::fuelConsumption)
        .Field("hardHitSpeed", &VehicleController::hardHitSpeed)
        .Field("usePlayerInput", &VehicleController::usePlayerInput)
        .Field("controls", &VehicleController::controls)
        .Field("canControl", &VehicleController::canControl)
        .Field("engineRunning", &VehicleController::engineRunning)
        .Field("fuel", &VehicleController::fuel)
        .Field("repaired", &VehicleController::repaired)
        .Field("repairNow", &VehicleController::repairNow)
        .Field("damage", &VehicleController::damage)
        .Field("handbrakeInput", &VehicleController::handbrakeInput);
    // The compiler checks the method pointers but not the names, so a mistyped string only shows
    // up at run time.
    r.Method("StartEngine", &VehicleController::StartEngine)
        .Method("StartEngineInstantly", &VehicleController::StartEngineInstantly)
        .Method("StopEngine", &VehicleController::StopEngine)
        .Method("Repair", &VehicleController::Repair);
}

void VehicleCamera::Reflect(Reflector<VehicleCamera>& r) {
    // The scene name "mode" maps to the member mode_; the two need not match, because the string
    // is what a scene refers to and the pointer is what gets accessed.
    r.Field("target", &VehicleCamera::target)
        .Field("mode", &VehicleCamera::mode_)
        .Field("allowCycling", &VehicleCamera::allowCycling)
        .Field("chaseDistance", &VehicleCamera::chaseDistance)
        .Field("chaseClearance", &VehicleCamera::chaseClearance)
        .Field("chaseMinDistance", &VehicleCamera::chaseMinDistance)
        .Field("chaseHeight", &VehicleCamera::chaseHeight)
        .Field("chaseSmoothing", &VehicleCamera::chaseSmoothing)
        .Field("firstPersonOffset", &VehicleCamera::firstPersonOffset)
        .Field("wheelOffset", &VehicleCamera::wheelOffset)
        .Field("fixedRange", &VehicleCamera::fixedRange)
        .Field("cinematicDistance", &VehicleCamera::cinematicDistance)
        .Field("cinematicHeight", &VehicleCamera::cinematicHeight)
        .Field("cinematicSpeed", &VehicleCamera::cinematicSpeed)
        .Field("topDownHeight", &VehicleCamera::topDownHeight);
    r.Method("NextMode", &VehicleCamera::NextMode);
}

// Read copies these fields as they stand, without clamping or smoothing, so a throttle of 2 set in
// a scene comes out of Read as 2. Values therefore have to be kept within the ranges given for the
// demands, and they hold until something writes the fields again.
void ScriptedVehicleInput::Reflect(Reflector<ScriptedVehicleInput>& r) {
    r.Field("throttle", &ScriptedVehicleInput::throttle)
        .Field("steer", &ScriptedVehicleInput::steer)
        .Field("brake", &ScriptedVehicleInput::brake)
        .Field("handbrake", &ScriptedVehicleInput::handbrake);
}

// Gas, brake, handbrake, left and right each have a Down and an Up method, so a scene binds press
// and release separately and needs both for a button. Horn and NextCamera are single calls.
void VehicleTouchControls::Reflect(Reflector<VehicleTouchControls>& r) {
    r.Field("panel", &VehicleTouchControls::panel)
        .Field("steeringWheel", &VehicleTouchControls::steeringWheel)
        .Field("wheelObject", &VehicleTouchControls::wheelObject)
        .Field("arrowsObject", &VehicleTouchControls::arrowsObject)
        .Field("tiltSensitivity", &VehicleTouchControls::tiltSensitivity)
        .Field("tiltSmoothing", &VehicleTouchControls::tiltSmoothing)
        .Method("GasDown", &VehicleTouchControls::GasDown)
        .Method("GasUp", &VehicleTouchControls::GasUp)
        .Method("BrakeDown", &VehicleTouchControls::BrakeDown)
        .Method("BrakeUp", &VehicleTouchControls::BrakeUp)
        .Method("HandbrakeDown", &VehicleTouchControls::HandbrakeDown)
        .Method("HandbrakeUp", &VehicleTouchControls::HandbrakeUp)
        .Method("LeftDown", &VehicleTouchControls::LeftDown)
        .Method("LeftUp", &VehicleTouchControls::LeftUp)
        .Method("RightDown", &VehicleTouchControls::RightDown)
        .Method("RightUp", &VehicleTouchControls::RightUp)
        .Method("Horn", &VehicleTouchControls::Horn)
        .Method("NextCamera", &VehicleTouchControls::NextCamera);
}

// Has to run on a registry before that registry is asked for any of these names. VehicleWheel and
// PlayerVehicleControls have field lists above but get no type name here.
void RegisterVehicleTypes(TypeRegistry& types) {
    types.Register<VehicleController>("VehicleController");
    types.Register<VehicleCamera>("VehicleCamera");
    types.Register<ScriptedVehicleInput>("ScriptedVehicleInput");
    types.Register<VehicleAudio>("VehicleAudio");
    types.Register<VehicleTouchControls>("VehicleTouchControls");
}

}  // namespace engine
