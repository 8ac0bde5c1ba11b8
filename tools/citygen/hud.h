// The driving scene's interface: the HUD canvas with its panels, the wallet, the minimap and the
// route-offer map with their cameras, and the autopilot's road map.
#pragma once

#include <vector>

#include "citygen/city.h"
#include "citygen/json_out.h"
#include "citygen/scene_kit.h"

namespace citygen {

// Root objects placed before the game controller (the HUD must start first).
std::vector<Json> DrivingInterface(const City& city);
// The city bus's on-screen controls, a child of the HUD canvas.
UiObj BusTouchControls();
// Root objects placed after it.
std::vector<Json> DrivingSceneExtras(const City& city);

constexpr const char* kMinimapTexture = "prefabs/textures/minimap.json";
constexpr const char* kRouteMapTexture = "prefabs/textures/route_map.json";
constexpr const char* kCoinSound = "prefabs/sounds/coin.json";

}  // namespace citygen
