// An on-screen button the player can drag elsewhere. On release it is assigned to the nearer side
// (left when its anchored x is below 0, else right), and that side's position is remembered in
// "DragIconPosX" and "DragIconPosY"; the icon moves there when its scene next starts, and until
// then it stays where it was dropped.
//
// While dragged its button is disabled, so a drag never counts as a press; only the end of the
// drag enables it again. A press and release without a drag leave the button alone (the press
// counts) and still remember the side of wherever the icon stands.
//
// Positions are anchored positions of the icon's rectangle in canvas units; pointer positions are
// converted into local points of `canvas` through the camera the press entered by.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/pointer_events.h"

namespace engine {
class Button;
class RectTransform;
}  // namespace engine

namespace Orvane::Gestures {

class DragIcon : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IDragHandler,
                 public engine::IPointerUpHandler,
                 public engine::IEndDragHandler {
public:
    static constexpr const char* kPosXKey = "DragIconPosX";
    static constexpr const char* kPosYKey = "DragIconPosY";

    engine::Ref<engine::RectTransform> canvas;
    // Side markers; only their local x is used.
    engine::Ref<engine::RectTransform> left;
    engine::Ref<engine::RectTransform> right;
    engine::Ref<engine::Button> button;

    void Start() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    static void Reflect(engine::Reflector<DragIcon>& r);

private:
    // The pointer's point in `canvas`, or false when it cannot be converted.
    bool LocalPoint(const engine::PointerEventData& eventData, engine::Vector2& point) const;

    engine::Ref<engine::RectTransform> imgRect_;
    engine::Vector2 offset_;
    float offsetX_ = 100;
};

}  // namespace Orvane::Gestures
