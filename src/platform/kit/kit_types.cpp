// What scene files may set on the kit's components.
#include "platform/kit/kit.h"

namespace engine {

void KitWheel::Reflect(Reflector<KitWheel>& r) {
    r.Field("collider", &KitWheel::collider)
        .Field("model", &KitWheel::model)
        .Field("steer", &KitWheel::steer)
        .Field("drive", &KitWheel::drive);
}

void CarController::Reflect(Reflector<CarController>& r) {
    r.Field("wheels", &CarController::wheels)
        .Field("enginePower", &CarController::enginePower)
        .Field("maxSpeed", &CarController::maxSpeed)
        .Field("brakePower", &CarController::brakePower)
        .Field("maxSteerAngle", &CarController::maxSteerAngle)
        .Field("coastBrake", &CarController::coastBrake);
}

void RegisterKitTypes(TypeRegistry& types) { types.Register<CarController>("CarController"); }

}  // namespace engine
