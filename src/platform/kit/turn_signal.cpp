/*
 * A phase clock, wrapped to one on-off period, decides whether the lamps are lit, and Light
 * touches them only when that changes.
 */
#include "platform/kit/turn_signal.h"

#include <cmath>

#include "platform/core/engine.h"

namespace engine {

void TurnSignalFlasher::Light(bool on) {
    if (on == lit_) return;
    lit_ = on;
    for (auto& l : lamps)
        if (l) l->SetActive(on);
}

void TurnSignalFlasher::Update() {
    if (!isActive) {
        phase_ = 0;
        Light(false);
        if (pointer) pointer->gameObject().SetActive(false);
        return;
    }
    phase_ += Time::deltaTime();
    // Interval 0.5 gives period 1: phase 0.3 is lit, 0.7 dark. An interval of zero or less also
    // uses 1, so fmod never divides by zero.
    const float period = interval > 0 ? 2 * interval : 1;
    phase_ = std::fmod(phase_, period);
    Light(phase_ < period / 2);
    if (Transform* p = pointer.get()) {
        p->gameObject().SetActive(target != nullptr);
        if (Transform* t = target.get()) {
            Vector3 d = t->position() - p->position();
            d.y = 0;
            if (d.sqrMagnitude() > 1e-4f) p->SetRotation(Quaternion::LookRotation(d.normalized()));
        }
    }
}

}  // namespace engine
