/*
 * Lets the user drag an icon across a canvas and keeps its resting place in PlayerPrefs. A press
 * records the gap between icon and pointer, each drag event adds that gap back, and a release
 * stores a side and a height. Start places the icon from the stored values.
 */
#include "ui/drag_icon.h"

#include "platform/core/game_object.h"
#include "platform/core/prefs.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace Orvane::Gestures {

using engine::PlayerPrefs;
using engine::Vector2;

void DragIcon::Start() {
    imgRect_ = dynamic_cast<engine::RectTransform*>(&transform());
    // The first start remembers the left side; the height is not stored until the first release.
    if (!PlayerPrefs::HasKey(kPosXKey))
        if (const engine::RectTransform* l = left.get()) PlayerPrefs::SetFloat(kPosXKey, l->localPosition().x + offsetX_);
    // The fallback x applies only when no x is stored and there is no left marker.
    if (engine::RectTransform* icon = imgRect_.get())
        icon->SetAnchoredPosition({PlayerPrefs::GetFloat(kPosXKey, -450), PlayerPrefs::GetFloat(kPosYKey, 0)});
}

// On false, the point must not be used: the canvas is absent or the conversion failed.
bool DragIcon::LocalPoint(const engine::PointerEventData& eventData, Vector2& point) const {
    const engine::RectTransform* area = canvas.get();
    return area && engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                       *area, eventData.position, eventData.pressEventCamera.get(), point);
}

void DragIcon::OnPointerDown(engine::PointerEventData& eventData) {
    engine::RectTransform* icon = imgRect_.get();
    Vector2 point;
    // Keeps the icon from jumping to the pointer: icon (100, 50) pressed at (90, 45) gives (10,
    // 5), so a pointer at (200, 45) puts it at (210, 50).
    if (icon && LocalPoint(eventData, point)) offset_ = icon->anchoredPosition() - point;
}

void DragIcon::OnDrag(engine::PointerEventData& eventData) {
    // The button stays off until OnEndDrag; later drag events find it already disabled.
    if (engine::Button* b = button.get(); b && b->enabled()) b->SetEnabled(false);
    engine::RectTransform* icon = imgRect_.get();
    Vector2 point;
    if (icon && LocalPoint(eventData, point)) icon->SetAnchoredPosition(offset_ + point);
}

void DragIcon::OnPointerUp(engine::PointerEventData&) {
    offset_ = {};
    const engine::RectTransform* icon = imgRect_.get();
    if (!icon) return;
    const Vector2 at = icon->anchoredPosition();
    // Exactly 0 belongs to the right side.
    const bool toLeft = at.x < 0;
    const engine::RectTransform* marker = toLeft ? left.get() : right.get();
    // Without that side's marker neither coordinate is written, so the earlier pair stays.
    if (!marker) return;
    // The offset is mirrored: were it 50, markers at -400 and 400 would give -350 and 350.
    const float x = toLeft ? marker->localPosition().x + offsetX_ : marker->localPosition().x - offsetX_;
    PlayerPrefs::SetFloat(kPosXKey, x);
    PlayerPrefs::SetFloat(kPosYKey, at.y);
}

void DragIcon::OnEndDrag(engine::PointerEventData&) {
    if (engine::Button* b = button.get()) b->SetEnabled(true);
    offset_ = {};
}

void DragIcon::Reflect(engine::Reflector<DragIcon>& r) {
    r.Field("canvas", &DragIcon::canvas)
        .Field("left", &DragIcon::left)
        .Field("right", &DragIcon::right)
        .Field("button", &DragIcon::button);
}

}  // namespace Orvane::Gestures
