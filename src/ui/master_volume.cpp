#include "ui/master_volume.h"

#include "platform/audio/audio.h"
#include "platform/ui/widgets.h"

namespace Orvane::UI {

void MasterVolume::OnEnable() {
    if (engine::Slider* s = slider.get()) s->SetValueWithoutNotify(engine::AudioListener::volume);
}

// Polled rather than bound: a frame's delay is nothing for a volume, and the slider needs no
// binding in the scene.
void MasterVolume::Update() {
    if (engine::Slider* s = slider.get()) engine::AudioListener::volume = s->value();
}

void MasterVolume::Reflect(engine::Reflector<MasterVolume>& r) { r.Field("slider", &MasterVolume::slider); }

}  // namespace Orvane::UI
