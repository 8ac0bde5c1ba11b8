// The banner placeholder: its operations are bound in the scene and do nothing. No banner advert is
// ever shown, so the network has no banner view and none is kept here.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class banner : public engine::Component {
public:
    void bannerac() {}
    void bannerkapat() {}

    static void Reflect(engine::Reflector<banner>& r) {
        r.Method("bannerac", &banner::bannerac).Method("bannerkapat", &banner::bannerkapat);
    }

private:
    [[maybe_unused]] bool reklamDurumu_ = false;
};
