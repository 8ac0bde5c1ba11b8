// What scene files may set on the driving components, and the library's registration list.
#include "driving/autopilot.h"
#include "driving/checkpoints.h"
#include "driving/input_system.h"
#include "driving/road_map.h"
#include "driving/skid_marks.h"
#include "driving/trailer.h"
#include "driving/yard_course.h"
#include "driving/yard_pilot.h"
#include "platform/kit/kit.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/graphics.h"
#include "platform/vehicle/vehicle.h"

// Pairs each enumerator with its text name, so that controllType below can be set by word. A new
// input type needs its own pair here.
ENGINE_ENUM(InputType, {"Keyboard", InputType::Keyboard}, {"Mobile", InputType::Mobile});

// The strings are the names scene files use, so a C++ member can be renamed freely while its
// string stays. controller, hornComponent and camManager are left out because the start routine
// looks them up itself, and the demands because they are worked out while driving.
void InputSystem::Reflect(engine::Reflector<InputSystem>& r) {
    // A value set here holds only until the start routine switches to Mobile at the end of the
    // first frame.
    r.Field("controllType", &InputSystem::controllType)
        .Field("reverseImage", &InputSystem::reverseImage)
        .Field("reverseOffSprite", &InputSystem::reverseOffSprite)
        .Field("reverseOnSprite", &InputSystem::reverseOnSprite)
        .Field("steeringWheel", &InputSystem::steeringWheel)
        .Field("sWheel", &InputSystem::sWheel)
        .Field("arrowKeys", &InputSystem::arrowKeys)
        .Field("accelSensibility", &InputSystem::accelSensibility)
        .Field("accelSmooth", &InputSystem::accelSmooth)
        .Method("Throttle", &InputSystem::Throttle)
        .Method("ThrottleRelease", &InputSystem::ThrottleRelease)
        .Method("Steer", &InputSystem::Steer)
        .Method("SteerRelease", &InputSystem::SteerRelease)
        .Method("Brake", &InputSystem::Brake)
        .Method("ToggleReversing", &InputSystem::ToggleReversing);
}

// SetActive is registered as a method beside the plain isActive field, so a scene can either set
// the starting value or bind an event to the call.
void Trailer::Reflect(engine::Reflector<Trailer>& r) {
    r.Field("Wheel_Colliders", &Trailer::Wheel_Colliders)
        .Field("Wheel_Transforms", &Trailer::Wheel_Transforms)
        .Field("centerOfMass", &Trailer::centerOfMass)
        .Field("isActive", &Trailer::isActive)
        .Method("SetActive", &Trailer::SetActive);
}

// The key is "checkPoints" with a capital P, unlike "checkpoints" in CheckpointManager and
// YardCourse; the spelling has to match the scene's exactly.
void TrailerCamera::Reflect(engine::Reflector<TrailerCamera>& r) {
    r.Field("cameraIndex", &TrailerCamera::cameraIndex)
        .Field("helpArrow", &TrailerCamera::helpArrow)
        .Field("checkPoints", &TrailerCamera::checkPoints);
}

// Fields only: a scene can configure this component but has no method here to bind an event to.
void SkidMarks::Reflect(engine::Reflector<SkidMarks>& r) {
    r.Field("CorrespondingCollider", &SkidMarks::CorrespondingCollider)
        .Field("skidMarkPrefab", &SkidMarks::skidMarkPrefab)
        .Field("onSlip", &SkidMarks::onSlip)
        .Field("offSlip", &SkidMarks::offSlip)
        .Field("debug", &SkidMarks::debug)
        .Field("roadFX", &SkidMarks::roadFX);
}

// currentCheckpoint is open to the scene because NextCheckpoint adds one before it shows anything:
// a start of -1 leads to index 0, the default 0 to index 1.
void CheckpointManager::Reflect(engine::Reflector<CheckpointManager>& r) {
    r.Field("currentCheckpoint", &CheckpointManager::currentCheckpoint)
        .Field("checkpoints", &CheckpointManager::checkpoints)
        .Field("fLight", &CheckpointManager::fLight)
        .Method("NextCheckpoint", &CheckpointManager::NextCheckpoint);
}

// Only the label is offered; the time fields are overwritten by Start and Update, so a scene value
// for them would not last.
void Timer::Reflect(engine::Reflector<Timer>& r) { r.Field("timerLabel", &Timer::timerLabel); }

// All three references may stay unset, as OnTriggerEnter tests each before using it.
void dur::Reflect(engine::Reflector<dur>& r) {
    r.Field("muhtardur", &dur::muhtardur).Field("finish", &dur::finish).Field("yonet", &dur::yonet);
}

// Fail is the one method a scene event can call by name; everything else here is set up as data.
void YardCourse::Reflect(engine::Reflector<YardCourse>& r) {
    r.Field("title", &YardCourse::title)
        .Field("vehicle", &YardCourse::vehicle)
        .Field("bus", &YardCourse::bus)
        .Field("hide", &YardCourse::hide)
        .Field("show", &YardCourse::show)
        .Field("arrival", &YardCourse::arrival)
        .Field("checkpoints", &YardCourse::checkpoints)
        .Field("trailer", &YardCourse::trailer)
        .Field("coupling", &YardCourse::coupling)
        .Field("bay", &YardCourse::bay)
        .Field("successPanel", &YardCourse::successPanel)
        .Field("failurePanel", &YardCourse::failurePanel)
        .Field("controls", &YardCourse::controls)
        .Field("titleText", &YardCourse::titleText)
        .Field("resultText", &YardCourse::resultText)
        .Field("coins", &YardCourse::coins)
        .Field("xp", &YardCourse::xp)
        .Field("parkedSpeed", &YardCourse::parkedSpeed)
        .Field("lastCourse", &YardCourse::lastCourse)
        .Method("Fail", &YardCourse::Fail);
}

namespace citybus::driving {

// Each string is the name under which a type is registered, written without a namespace even
// though the list mixes in global classes such as InputSystem and Timer. A new driving component
// needs a line here besides its own Reflect.
void RegisterDrivingTypes(engine::TypeRegistry& types) {
    types.Register<RoadMap>("RoadMap");
    types.Register<Autopilot>("Autopilot");
    types.Register<InputSystem>("InputSystem");
    types.Register<Trailer>("Trailer");
    types.Register<TrailerCamera>("TrailerCamera");
    types.Register<SkidMarks>("SkidMarks");
    types.Register<SurfaceScript>("SurfaceScript");
    types.Register<CheckpointManager>("CheckpointManager");
    types.Register<Timer>("Timer");
    types.Register<dur>("dur");
    types.Register<YardCourse>("YardCourse");
    types.Register<YardPilot>("YardPilot");
}

}  // namespace citybus::driving
