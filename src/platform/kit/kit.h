// The vehicle template kit: the components of the older garage and driving scenes.
//
// Each piece is a component of its own in this folder, registered below: the controller; the
// shop window, money store, upgrade menu and first-run set-up (kit_shop.h); the horn and colour
// loader (kit_vehicle.h); the on-screen steering wheel, the camera manager and follow camera,
// the turn-signal flasher, the course pieces (checkpoint markers, collision items, trailer
// coupling), the skid trail, and the road pieces (Road, RoadMarker) that surfaces read their
// material type from.
#pragma once

#include "platform/core/reflect.h"
#include "platform/kit/camera_manager.h"
#include "platform/kit/car_controller.h"
#include "platform/kit/course_items.h"
#include "platform/kit/follow_camera.h"
#include "platform/kit/kit_shop.h"
#include "platform/kit/kit_vehicle.h"
#include "platform/kit/road.h"
#include "platform/kit/skid_trail.h"
#include "platform/kit/steering_wheel.h"
#include "platform/kit/turn_signal.h"

namespace engine {

// Registers the kit's components under their class names.
void RegisterKitTypes(TypeRegistry& types);

}  // namespace engine
