// On a button of the driving scene: each time it is enabled, once the player's level
// ("TruckLevelID") is the last authored one, the button on its object stops being interactable.
// Nothing here makes it interactable again.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace Orvane::UI {

class DisableButtonWhenLevelsComplete : public engine::Component {
public:
    void OnEnable() override;

    static void Reflect(engine::Reflector<DisableButtonWhenLevelsComplete>&) {}
};

}  // namespace Orvane::UI
