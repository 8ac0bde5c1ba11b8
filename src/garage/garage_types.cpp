/*
 * Hands each of the garage's component types to the engine's type registry, paired with a name
 * string.
 */
#include "garage/garage_types.h"

#include "garage/customization.h"
#include "garage/garage_camera.h"
#include "garage/settings.h"
#include "garage/menus.h"
#include "garage/paint_and_upgrades.h"
#include "garage/vehicle_select.h"
#include "platform/core/reflect.h"

namespace citybus::garage {

void RegisterGarageTypes(engine::TypeRegistry& types) {
    // The string is given separately from the type, so renaming a class does not change its
    // registered name, and a new component needs its own line here. Classes declared at global
    // scope, such as MainMenu and CameraMove, are found from inside this namespace by ordinary
    // lookup.
    types.Register<VehicleSelect>("VehicleSelect");
    types.Register<MainMenu>("MainMenu");
    types.Register<Success>("Success");
    types.Register<LevelLoader>("LevelLoader");
    types.Register<Statistics>("Statistics");
    types.Register<PanelSwitch>("PanelSwitch");
    types.Register<T_Exhaust>("T_Exhaust");
    types.Register<T_Guard>("T_Guard");
    types.Register<T_Horn>("T_Horn");
    types.Register<T_ExhaustSelection>("T_ExhaustSelection");
    types.Register<T_GuardSelection>("T_GuardSelection");
    types.Register<T_HornSelection>("T_HornSelection");
    types.Register<ColorPicker>("ColorPicker");
    types.Register<UpgradeLoader>("UpgradeLoader");
    types.Register<Settings>("Settings");
    types.Register<SettingsLoader>("SettingsLoader");
    types.Register<CameraMove>("CameraMove");
    types.Register<DragCamera>("DragCamera");
    types.Register<MenuCamera>("MenuCamera");
}

}  // namespace citybus::garage
