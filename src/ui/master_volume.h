// A slider over the master sound volume (AudioListener::volume, which every source's gain
// includes): the slider shows the volume when it is enabled, and moving it sets the volume.
// The value is not saved; the garage's settings keep the saved one.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Slider;
}

namespace Orvane::UI {

class MasterVolume : public engine::Component {
public:
    engine::Ref<engine::Slider> slider;

    void OnEnable() override;
    void Update() override;

    static void Reflect(engine::Reflector<MasterVolume>& r);
};

}  // namespace Orvane::UI
