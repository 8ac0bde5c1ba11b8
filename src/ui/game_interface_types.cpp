/*
 * Enters the interface's components in the type registry, one call for each class and its name.
 */
#include "ui/game_interface_types.h"

#include "platform/core/reflect.h"
#include "ui/activator.h"
#include "ui/disable_button_when_levels_complete.h"
#include "ui/drive_gauges.h"
#include "ui/drag_icon.h"
#include "ui/finger_manager.h"
#include "ui/finish_details.h"
#include "ui/finish_level.h"
#include "ui/gesture_target.h"
#include "ui/help_card.h"
#include "ui/level_select.h"
#include "ui/minimap_controller.h"
#include "ui/minimap_ui.h"
#include "ui/pause_menu.h"
#include "ui/pick_level_ui.h"
#include "ui/play_sounds.h"
#include "ui/parking_aid.h"
#include "ui/route_guide.h"
#include "ui/sort_order_canvas.h"
#include "ui/start_screen.h"
#include "ui/startup.h"

namespace Orvane::UI {

// The strings are separate from the C++ names and leave out the namespace: Gestures::DragIcon is
// entered as plain "DragIcon". Renaming or moving a class therefore does not change its entry,
// while changing a string breaks whatever looks the type up by the old one. Names from different
// namespaces share this one list, so a new entry needs a string that is not yet taken.
void RegisterGameInterfaceTypes(engine::TypeRegistry& types) {
    types.Register<Controllers::MinimapController>("MinimapController");
    types.Register<GestureTarget>("GestureTarget");
    types.Register<MinimapUI>("MinimapUI");
    types.Register<PickLevelUI>("PickLevelUI");
    types.Register<StartScreen>("StartScreen");
    types.Register<Startup>("Startup");
    types.Register<FinishLevel>("FinishLevel");
    types.Register<DisableButtonWhenLevelsComplete>("DisableButtonWhenLevelsComplete");
    types.Register<SortOrderCanvas>("SortOrderCanvas");
    types.Register<Activator>("Activator");
    types.Register<Gestures::DragIcon>("DragIcon");
    types.Register<Gestures::TapProbe>("TapProbe");
    types.Register<PauseMenu>("PauseMenu");
    types.Register<HelpCard>("HelpCard");
    types.Register<DriveGauges>("DriveGauges");
    types.Register<FinishDetails>("FinishDetails");
    types.Register<LevelSelect>("LevelSelect");
    // Each class passed here is a template argument, so a new component needs its header included
    // above as well as a line in this list.
    types.Register<ButtonSounds>("ButtonSounds");
    types.Register<StopSounds>("StopSounds");
    types.Register<VehicleSounds>("VehicleSounds");
    types.Register<RouteGuide>("RouteGuide");
    types.Register<ParkingAid>("ParkingAid");
}

}  // namespace Orvane::UI
