#include "ui/minimap_controller.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/camera.h"

namespace Orvane::Controllers {

void MinimapController::Awake() {
    if (MinimapController* older = instance_.get(); older && older != this) {
        engine::GameObject& olderObject = older->gameObject();
        // Destroying an object that holds this newcomer would free it inside its own Awake; then
        // only the older component goes.
        bool holdsThis = false;
        for (const engine::GameObject* o = &gameObject(); o; o = o->parent()) holdsThis = holdsThis || o == &olderObject;
        if (holdsThis) engine::DestroyImmediate(older);
        else engine::DestroyImmediate(&olderObject);
    }
    instance_ = this;
}

void MinimapController::OnDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void MinimapController::EnableMinimapCamera(std::int32_t selectedIndex) {
    // By index over a count taken now: activating a camera's object may run scene code.
    const size_t count = minimapCameras.size();
    for (size_t i = 0; i < count && i < minimapCameras.size(); ++i) {
        engine::Camera* camera = minimapCameras[i].get();
        if (!camera) continue;
        const bool on = selectedIndex >= 0 && static_cast<size_t>(selectedIndex) == i;
        camera->SetEnabled(on);
        camera->gameObject().SetActive(on);
    }
}

void MinimapController::Reflect(engine::Reflector<MinimapController>& r) {
    r.Field("minimapCameras", &MinimapController::minimapCameras);
    r.Method("EnableMinimapCamera", &MinimapController::EnableMinimapCamera);
}

}  // namespace Orvane::Controllers
