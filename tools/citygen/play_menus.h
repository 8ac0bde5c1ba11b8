// The interface around the drive: the pause menu with its HUD button (its SETTINGS opens the
// garage's settings panel that the driving scene carries hidden), the help card, the speed and
// gear gauges, and the garage's level select.
#pragma once

#include <string>

#include "citygen/city.h"
#include "citygen/json_out.h"
#include "citygen/scene_kit.h"

namespace citygen {

// Adds the gauges and the pause button to the HUD canvas, before its dimming overlay so that the
// panels cover them.
void AddPlayGauges(UiObj& hud);
// Adds the pause menu and the help card to the HUD canvas, after its other
// panels so that they draw above them, with the components that drive them and the gauges.
void AddPlayMenus(UiObj& hud);
// The figures of a finish panel: time, best time, coins (and, on the failure panel, why).
void AddFinishFigures(UiObj& panel, const std::string& prefix, double top, bool failed);
// The garage's level select: a LEVELS button and the panel it opens, one row per level.
Json LevelSelectCanvas(const City& city);

}  // namespace citygen
