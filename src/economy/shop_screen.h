// The shop scene's own controls: the way back to the garage.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace Orvane::UI {

class ShopScreen : public engine::Component {
public:
    // Loads "Garage" (the switch happens at the end of the frame).
    void BackToGarage();

    static void Reflect(engine::Reflector<ShopScreen>& r);
};

}  // namespace Orvane::UI
