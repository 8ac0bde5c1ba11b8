#include "garage/garage_types.h"

#include "garage/vehicle_select.h"
#include "platform/core/reflect.h"

namespace citybus::garage {

void RegisterGarageTypes(engine::TypeRegistry& types) { types.Register<VehicleSelect>("VehicleSelect"); }

}  // namespace citybus::garage
