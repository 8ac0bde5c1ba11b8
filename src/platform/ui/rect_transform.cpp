/*
 * Turns the anchor description of a rectangle into a Transform local position and back. Sizes and
 * anchor reference points are computed on demand from the chain of parent rectangles, so a
 * parent's change moves the reference of its children. Anchored positions read from data wait in
 * pending_ until the object wakes or a position is applied. Changes to anchors, pivot or size pass
 * through Relayout, which saves the anchored positions of the subtree first and reapplies them
 * afterwards. Pointer tests run the other way, from a screen point through the rectangle's plane
 * into local coordinates.
 */
#include "platform/ui/rect_transform.h"

#include <utility>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

void FieldCodec<detail::PendingAnchoredPosition>::Read(detail::PendingAnchoredPosition& v, const FieldReader& in) {
    FieldCodec<Vector2>::Read(v.value, in);
    v.state = detail::PendingAnchoredPosition::State::Explicit;
    // ResolvePending compares against this snapshot, so a local position that differs from it
    // later makes the value read here lose.
    v.snapshot = v.owner->localPosition();
}

// The owner is not copied: d keeps the one its own constructor set, and its snapshot must come
// from that object.
void FieldCodec<detail::PendingAnchoredPosition>::Copy(detail::PendingAnchoredPosition& d,
                                                       const detail::PendingAnchoredPosition& s, const CloneMap&) {
    // The copy's local position was copied before its fields, so it is the reference now.
    d.state = s.state;
    d.value = s.value;
    d.snapshot = d.owner->localPosition();
}

void RectTransform::Reflect(Reflector<RectTransform>& r) {
    r.Field("anchorMin", &RectTransform::anchorMin_)
        .Field("anchorMax", &RectTransform::anchorMax_)
        .Field("pivot", &RectTransform::pivot_)
        .Field("sizeDelta", &RectTransform::sizeDelta_)
        .Field("anchoredPosition", &RectTransform::pending_);
}

RectTransform* RectTransform::parentRect() const { return dynamic_cast<RectTransform*>(parent()); }

// Recurses upwards through size(). With a parent 800 wide, anchors 0 to 1 and sizeDelta -20 the
// width is 780, and pivot 0.5 puts the left edge at -390. Without a parent rectangle the size is
// sizeDelta alone.
Rect RectTransform::rect() const {
    Vector2 parentSize;
    if (RectTransform* p = parentRect()) parentSize = p->size();
    Vector2 size = Vector2::Scale(parentSize, anchorMax_ - anchorMin_) + sizeDelta_;
    return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The result is in the parent's local coordinates. A parent 800 wide with pivot 0.5 starts at
// -400; anchors 0 to 0.5 with pivot 0.5 give the fraction 0.25, so the reference is -200.
Vector2 RectTransform::AnchorReference() const {
    Rect pr;
    if (RectTransform* p = parentRect()) pr = p->rect();
    Vector2 frac = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return pr.position() + Vector2::Scale(pr.size(), frac);
}

bool RectTransform::ResolvePending(Vector2& value) const {
    using State = detail::PendingAnchoredPosition::State;
    if (pending_.state == State::None) return false;
    // Placed through the Transform since the value was read: that placement wins.
    if (localPosition() != pending_.snapshot) return false;
    value = pending_.state == State::Explicit ? pending_.value : Vector2{};
    return true;
}

Vector2 RectTransform::anchoredPosition() const {
    Vector2 pending;
    if (ResolvePending(pending)) return pending;
    Vector3 p = localPosition();
    return Vector2{p.x, p.y} - AnchorReference();
}

void RectTransform::ApplyAnchoredPosition(Vector2 value) {
    // Cleared first, or a new local position that happened to equal the snapshot would bring the
    // old pending value back.
    pending_.state = detail::PendingAnchoredPosition::State::None;
    Vector2 local = AnchorReference() + value;
    SetLocalPosition(Vector3(local, localPosition().z));
}

void RectTransform::SetAnchoredPosition(Vector2 value) { ApplyAnchoredPosition(value); }

template <class F>
void RectTransform::Relayout(F&& change) {
    // Parents before children: each child's anchor reference is computed from its parent's
    // final rectangle.
    std::vector<std::pair<RectTransform*, Vector2>> saved;
    auto collect = [&](auto& self, RectTransform& r) -> void {
        // Read while the old anchors and sizes still hold; after change() the same local position
        // would yield another anchored position. The walk stops at a plain Transform, since
        // rectangles under it have no parentRect() to depend on.
        saved.emplace_back(&r, r.anchoredPosition());
        for (auto& child : r.gameObject().children())
            if (auto* cr = dynamic_cast<RectTransform*>(&child->transform())) self(self, *cr);
    };
    collect(collect, *this);
    change();
    for (auto& [r, ap] : saved) r->ApplyAnchoredPosition(ap);
}

void RectTransform::SetAnchorMin(Vector2 value) {
    Relayout([&] { anchorMin_ = value; });
}
void RectTransform::SetAnchorMax(Vector2 value) {
    Relayout([&] { anchorMax_ = value; });
}
void RectTransform::SetPivot(Vector2 value) {
    Relayout([&] { pivot_ = value; });
}
void RectTransform::SetSizeDelta(Vector2 value) {
    if (value == sizeDelta_) return;
    Relayout([&] { sizeDelta_ = value; });
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize;
    if (RectTransform* p = parentRect()) parentSize = p->size();
    Vector2 delta = sizeDelta_;
    // Solves rect() for sizeDelta: width 300 under a parent 800 wide with an anchor span of 0.5
    // gives 300 - 400 = -100.
    if (axis == Axis::Horizontal) delta.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
    else delta.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(delta);
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    Rect r = rect();
    Matrix4x4 m = localToWorldMatrix();
    corners[0] = m.MultiplyPoint3x4(Vector3(r.xMin(), r.yMin(), 0));
    corners[1] = m.MultiplyPoint3x4(Vector3(r.xMin(), r.yMax(), 0));
    corners[2] = m.MultiplyPoint3x4(Vector3(r.xMax(), r.yMax(), 0));
    corners[3] = m.MultiplyPoint3x4(Vector3(r.xMax(), r.yMin(), 0));
}

Rect RectTransform::worldRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    // Rotation or a negative scale can make any corner the extreme one, so all four are compared.
    float x0 = Mathf::Min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = Mathf::Max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = Mathf::Min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = Mathf::Max({c[0].y, c[1].y, c[2].y, c[3].y});
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Both branches end in State::None, so from here on the local position alone decides.
void RectTransform::Awake() {
    Vector2 pending;
    if (ResolvePending(pending)) ApplyAnchoredPosition(pending);
    else pending_.state = detail::PendingAnchoredPosition::State::None;
}

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Component* camera,
                                        Vector2& localPoint) {
    (void)camera;  // screen-space canvases are laid out in pixels: the ray is the same for both modes
    Vector3 scale = rect.lossyScale();
    // A zero scale cannot be inverted by InverseTransformPoint below. On failure localPoint is
    // left untouched.
    if (Mathf::Abs(scale.x) < 1e-8f || Mathf::Abs(scale.y) < 1e-8f) return false;
    // A ray straight into the screen through the point, against the rectangle's plane.
    Vector3 normal = rect.rotation() * Vector3::forward();
    if (Mathf::Abs(normal.z) < 1e-6f) return false;
    Vector3 origin(screenPoint.x, screenPoint.y, 0);
    // Solves for the distance along the ray; normal.z is the divisor, hence the edge-on test
    // above. An unrotated rectangle at z = 5 gives t = 5, and a negative t is accepted too.
    float t = Vector3::Dot(rect.position() - origin, normal) / normal.z;
    Vector3 hit = origin + Vector3::forward() * t;
    Vector3 local = rect.InverseTransformPoint(hit);
    localPoint = Vector2{local.x, local.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Component* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    Rect r = rect.rect();
    // Both edges inside: a pointer on a button's border still presses it.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace RectTransformUtility
}  // namespace engine
