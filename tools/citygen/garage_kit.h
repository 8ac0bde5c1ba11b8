// The garage's workshop: the parts on every vehicle (exhausts, guards, horns), the kit's shop
// window, money store, upgrade menu and first-run set-up, the customization, upgrade and
// statistics panels, the orbit camera, and the settings panel that any scene can carry.
#pragma once

#include <string>
#include <vector>

#include "citygen/bay.h"
#include "citygen/content.h"
#include "citygen/scene_kit.h"

namespace citygen {

// The three horn sounds, by variant.
const std::vector<std::string>& HornSounds();
// The body-colour palette of the colour buttons and every vehicle's colour loader.
Json PaletteJson();
// Writes the horn sounds.
void AddWorkshopSounds(std::vector<ContentFile>& out);

// The part holders and their variant models for vehicle `number`, one child object "parts".
Obj VehicleParts(const VehicleShape& v, int number);
// What the driving template carries of the kit: the horn by the chosen horn, the colour loader
// over the body, and the upgrade loader scaled to the vehicle's own tuning.
void AddDrivingKit(Obj& root, const VehicleShape& v, double scale, double baseTorque, double baseBrake);

// The settings panel: a holder `<prefix>settings` with the Settings component (its Open and Close
// show and hide the panel, hidden at first) under a canvas of its own at `sortingOrder`, and the
// scene's SettingsLoader on the main camera `cameraId` with `ambientSourceId`'s audio source.
Json SettingsCanvas(const std::string& prefix, int sortingOrder);
Json SettingsLoaderObject(const std::string& cameraId, const std::string& ambientSourceId);

// The garage's workshop canvas: kit objects, the buttons that open the panels, and the panels.
Json WorkshopCanvas();

}  // namespace citygen
