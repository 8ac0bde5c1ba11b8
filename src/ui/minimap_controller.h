// The scene's minimap cameras, one of which is switched on at a time by the scene's controls.
//
// One per scene, reached through Instance(); the newest controller wins, and a newcomer destroys
// the older one's object at once, inside its own Awake.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Camera;
}

namespace Orvane::Controllers {

class MinimapController : public engine::Component {
public:
    // The current controller, or null.
    static MinimapController* Instance() { return instance_.get(); }

    std::vector<engine::Ref<engine::Camera>> minimapCameras;

    // The camera at `selectedIndex` is enabled and its object activated; every other one is
    // disabled and its object deactivated. An index outside the list leaves all of them off.
    void EnableMinimapCamera(std::int32_t selectedIndex);

    void Awake() override;
    void OnDestroy() override;

    static void Reflect(engine::Reflector<MinimapController>& r);

private:
    static inline engine::Ref<MinimapController> instance_;
};

}  // namespace Orvane::Controllers
