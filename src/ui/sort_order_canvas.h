// On a pop-up panel: while enabled, its canvas draws (and takes input) at `sortingOrder` and the
// game runs at `enableTimeScale` (by default paused); when disabled or destroyed, the canvas goes
// back to previousSortingOrder and the game to `disableTimeScale`, whatever scale it had before.
//
// previousSortingOrder is taken before the first frame, which is after the first enabling: it
// is the order that enabling set, so "back" means `sortingOrder` unless the scene changes it.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Canvas;
}

namespace Orvane::UI {

class SortOrderCanvas : public engine::Component {
public:
    engine::Ref<engine::Canvas> canvas;
    std::int32_t sortingOrder = 3;
    float enableTimeScale = 0;
    float disableTimeScale = 1;

    std::int32_t PreviousSortingOrder() const { return previousSortingOrder_; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(engine::Reflector<SortOrderCanvas>& r);

private:
    void Restore();

    std::int32_t previousSortingOrder_ = 0;
};

}  // namespace Orvane::UI
