// Registration of the game interface beyond the HUD: the minimap, the route picker, the start and
// finish screens, the camera-mode object switcher, the draggable control icon, the tap probe, and the
// pause menu, help card, gauges, finish figures, level select and sounds around the drive.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace Orvane::UI {

// Registers MinimapController, GestureTarget, MinimapUI, PickLevelUI, StartScreen, Startup,
// FinishLevel, DisableButtonWhenLevelsComplete, SortOrderCanvas, Activator, DragIcon, TapProbe,
// PauseMenu, HelpCard, DriveGauges, FinishDetails, LevelSelect, ButtonSounds, StopSounds and
// VehicleSounds under those names. Needs the interface toolkit, gestures, render and vehicle types registered first, for
// the references these types hold.
void RegisterGameInterfaceTypes(engine::TypeRegistry& types);

}  // namespace Orvane::UI
