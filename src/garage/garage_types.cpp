#include "garage/garage_types.h"

#include "garage/menus.h"
#include "garage/vehicle_select.h"
#include "platform/core/reflect.h"

namespace citybus::garage {

void RegisterGarageTypes(engine::TypeRegistry& types) {
    types.Register<VehicleSelect>("VehicleSelect");
    types.Register<MainMenu>("MainMenu");
    types.Register<Success>("Success");
    types.Register<LevelLoader>("LevelLoader");
    types.Register<Statistics>("Statistics");
}

}  // namespace citybus::garage
