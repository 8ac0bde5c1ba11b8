// The kit's turn-signal flasher: while `isActive`, its lamps blink every `interval` seconds,
// and `pointer` (an arrow, when set) turns about the vertical to face `target`. Inactive, the
// lamps are off and the arrow is hidden. A trailer's flasher blinks while it is coupled; one on
// a truck points the way to the next checkpoint.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {

class TurnSignalFlasher : public Component {
public:
    static void Reflect(Reflector<TurnSignalFlasher>& r);

    bool isActive = false;
    Ref<Transform> target;
    std::vector<Ref<GameObject>> lamps;
    Ref<Transform> pointer;
    float interval = 0.5f;

    bool lampsLit() const { return lit_; }

    void Update() override;

private:
    void Light(bool on);
    float phase_ = 0;
    bool lit_ = false;
};

}  // namespace engine
