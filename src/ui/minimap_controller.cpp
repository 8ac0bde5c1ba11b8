#include "ui/minimap_controller.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/camera.h"

namespace Orvane::Controllers {

void MinimapController::Awake() {
    // At once, not at the frame's end: the older one's OnDestroy runs before this one takes over.
    engine::TakeOverInstance(instance_, this);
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
