// A developer switch: with clearPlayerPrefs set, every start of the scene wipes the saved
// progress and saves the empty store, before any other component of the scene reads it back in
// its Start (components that read the store in Awake and come earlier in the file already have).
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace Orvane::UI {

class Startup : public engine::Component {
public:
    bool clearPlayerPrefs = false;

    void Awake() override;

    static void Reflect(engine::Reflector<Startup>& r);
};

}  // namespace Orvane::UI
