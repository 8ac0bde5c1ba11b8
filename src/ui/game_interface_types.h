// Registration of the game interface beyond the HUD: the minimap, the route picker, the start and
// finish screens, the camera-mode object switcher, the draggable control icon and the tap probe.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace Orvane::UI {

// Registers MinimapController, GestureTarget, MinimapUI, PickLevelUI, StartScreen, Startup,
// FinishLevel, DisableButtonWhenLevelsComplete, SortOrderCanvas, Activator, DragIcon and TapProbe
// under those names. Needs the interface toolkit, gestures, render and vehicle types registered
// first, for the references these types hold.
void RegisterGameInterfaceTypes(engine::TypeRegistry& types);

}  // namespace Orvane::UI
