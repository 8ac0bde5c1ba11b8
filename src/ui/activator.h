// On a vehicle: shows and hides groups of scene objects by the vehicle camera's mode, but only
// while this vehicle is the package's active player vehicle. It applies the current mode when it
// is enabled, before its first frame, and on every camera change while enabled.
//
// Leaving a mode restores nothing: each mode's entries must list what to show and what to hide.
// Where entries or records touch the same object, the last one walked decides.
//
// The first enabling comes before the vehicle controller is looked up, so it normally applies
// nothing (an active vehicle is not the still-empty controller); the application before the
// first frame then sets the objects.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/vehicle/vehicle_camera.h"

namespace engine {
class VehicleController;
}

namespace Orvane::UI {

struct ActivatorObjects {
    // The activity the parts receive.
    bool enable = false;
    std::vector<engine::Ref<engine::GameObject>> parts;

    static void Reflect(engine::Reflector<ActivatorObjects>& r) {
        r.Field("enable", &ActivatorObjects::enable).Field("parts", &ActivatorObjects::parts);
    }
};

struct ActivatorList {
    engine::VehicleCamera::CameraMode mode = engine::VehicleCamera::CameraMode::Chase;
    std::vector<ActivatorObjects> objects;

    static void Reflect(engine::Reflector<ActivatorList>& r) {
        r.Field("mode", &ActivatorList::mode).Field("objects", &ActivatorList::objects);
    }
};

class Activator : public engine::Component {
public:
    std::vector<ActivatorList> activators;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(engine::Reflector<Activator>& r);

private:
    // The active player camera's mode, or none without a camera.
    static std::optional<engine::VehicleCamera::CameraMode> CurrentMode();
    void Apply(std::optional<engine::VehicleCamera::CameraMode> mode);

    engine::Ref<engine::VehicleController> rController_;
    engine::Connection cameraConnection_;
};

}  // namespace Orvane::UI
