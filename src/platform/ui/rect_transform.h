// Rect transforms: the placement of interface objects inside their parent's rectangle.
//
// A RectTransform is the object's Transform (scene files give the object "rect" instead of
// "transform"). Its rectangle is described the usual way: anchors (fractions of the parent's
// rectangle), a pivot (a fraction of its own rectangle), the anchored position (the pivot's offset
// from the anchor reference point) and sizeDelta (its size minus the anchors' span).
//
// The Transform's local position is the stored truth, as for any object; the anchored position
// is derived from it. So moving the object through the Transform (a tween of the world position,
// SetParent keeping the world placement) and setting anchoredPosition always agree. Changing a
// rectangle's size, anchors or pivot keeps the anchored positions of the rectangle and of every
// rectangle below it, so children follow their anchors when a parent or the window resizes.
//
// World space of screen-space canvases is screen pixels, origin bottom-left, y up: world corners
// and worldRect() are what the renderer draws and what pointer positions hit.
#pragma once

#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {

class RectTransform;

namespace detail {
// The anchored position a scene file or prefab gives, kept until the object wakes (when the
// parent's rectangle is known). It remembers the local position it was read against: if
// something places the object before it wakes (Instantiate with a position), that placement wins.
struct PendingAnchoredPosition {
    enum class State { Default, Explicit, None };
    explicit PendingAnchoredPosition(RectTransform* o) : owner(o) {}
    RectTransform* owner;
    State state = State::Default;  // Default: anchored at (0, 0) unless the file placed it
    Vector2 value;
    Vector3 snapshot;
};
}  // namespace detail

template <>
struct FieldCodec<detail::PendingAnchoredPosition> {
    static void Read(detail::PendingAnchoredPosition& v, const FieldReader& in);
    static void Copy(detail::PendingAnchoredPosition& d, const detail::PendingAnchoredPosition& s, const CloneMap&);
};

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal, Vertical };

    static void Reflect(Reflector<RectTransform>& r);

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const;
    void SetAnchorMin(Vector2 value);
    void SetAnchorMax(Vector2 value);
    void SetPivot(Vector2 value);
    void SetSizeDelta(Vector2 value);
    void SetAnchoredPosition(Vector2 value);
    // Sets the size along one axis by changing sizeDelta (the anchors stay).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in local coordinates: the pivot at the origin.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    // Bottom-left, top-left, top-right, bottom-right, in world space.
    void GetWorldCorners(Vector3 corners[4]) const;
    // Axis-aligned bounds of the world corners (screen pixels under a screen-space canvas).
    Rect worldRect() const;
    // The parent's rect transform, or null at a root or under a plain Transform.
    RectTransform* parentRect() const;

    void Awake() override;

private:
    Vector2 AnchorReference() const;
    void ApplyAnchoredPosition(Vector2 value);
    // Runs `change` on this rectangle while keeping the anchored positions of it and of every
    // rectangle below it.
    template <class F>
    void Relayout(F&& change);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    // Applied when the object wakes, or by the first relayout above it.
    detail::PendingAnchoredPosition pending_{this};
    bool ResolvePending(Vector2& value) const;
    friend struct FieldCodec<detail::PendingAnchoredPosition>;
};

namespace RectTransformUtility {
// The point of `rect`'s plane under a screen point, in the rect's local coordinates. `camera` is
// the camera through which the pointer entered the interface (null for overlay canvases); canvases
// here are laid out in screen pixels, so the mapping is the same for both screen-space modes.
// Fails when the rectangle is seen edge-on or has a zero scale.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Component* camera,
                                        Vector2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Component* camera);
}  // namespace RectTransformUtility

}  // namespace engine
