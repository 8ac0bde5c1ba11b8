/*
 * Keeps each object's local position, rotation and scale, and derives world values by walking up
 * the parent chain. Local setters store a value and call MarkChanged, which passes the change to
 * observers and down the subtree; world setters first convert into the parent's space and then go
 * through the local ones. Cached world matrices are checked against a version number that
 * MarkChanged renews. Hierarchy edits work on the owning child lists of game objects, or on the
 * engine's root list for objects without a parent.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace engine {

namespace {
// Shared by all transforms, so every change gets a number that no earlier change had.
std::uint64_t g_transformVersion = 0;
}  // namespace

// Recurses because a descendant's cached matrix is checked only against its own version, so a
// moved parent must renew the versions below it. Observers are called while the list is being
// iterated, so a callback must not add or remove observers on this transform.
void Transform::MarkChanged() {
    hasChanged = true;
    version_ = ++g_transformVersion;
    for (TransformObserver* o : observers_) o->OnTransformChanged();
    for (auto& c : gameObject().children()) c->transform().MarkChanged();
}

// Adding the same observer twice keeps one entry, so a single RemoveObserver is enough.
void Transform::AddObserver(TransformObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Transform::RemoveObserver(TransformObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Leaves the version and the children alone: this reports a change of the object, not of its
// placement.
void Transform::NotifyObjectChanged() {
    for (TransformObserver* o : observers_) o->OnObjectChanged();
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkChanged();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalizing here keeps rounding errors from building up over repeated rotations.
    localRotation_ = q.normalized();
    MarkChanged();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkChanged();
}

Transform* Transform::parent() const {
    GameObject* p = gameObject().parent();
    return p ? &p->transform() : nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

// World matrix, parent times local, recursing only until an ancestor's cache is current.
Matrix4x4 Transform::localToWorldMatrix() const {
    // Kept until the placement changes: a moving vehicle's parts then build on their parent's
    // matrix instead of each walking up to the root.
    if (worldCacheVersion_ == version_) return worldCache_;
    Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (Transform* p = parent()) m = p->localToWorldMatrix() * m;
    worldCache_ = m;
    worldCacheVersion_ = version_;
    return m;
}

Vector3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (Transform* p = parent(); p; p = p->parent()) q = p->localRotation_ * q;
    return q;
}

// Multiplies scales axis by axis and leaves rotations out of account.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent(); p; p = p->parent()) s = Vector3::Scale(s, p->localScale_);
    return s;
}

void Transform::SetPosition(const Vector3& p) {
    Transform* par = parent();
    SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    Transform* par = parent();
    // World rotation is parent * local, so the parent's inverse goes on the left to get the local
    // part.
    SetLocalRotation(par ? Quaternion::Inverse(par->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    Vector3 v = localRotation_ * Vector3::Scale(p, localScale_) + localPosition_;
    Transform* par = parent();
    return par ? par->TransformPoint(v) : v;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    Vector3 r = localRotation_ * Vector3::Scale(v, localScale_);
    Transform* par = parent();
    return par ? par->TransformVector(r) : r;
}

namespace {
// A zero scale axis yields 0 instead of infinity or NaN; that coordinate can't be recovered.
Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
    auto d = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

// Undoes TransformPoint from the root downwards: offset, then rotation, then scale. Without a
// parent or rotation, position 10 and scale 2 turn world 14 into (14 - 10) / 2 = 2.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    Transform* par = parent();
    Vector3 local = par ? par->InverseTransformPoint(p) : p;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (local - localPosition_), localScale_);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    Transform* par = parent();
    Vector3 local = par ? par->InverseTransformVector(v) : v;
    return SafeDivide(Quaternion::Inverse(localRotation_) * local, localScale_);
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

// The side of the product picks the axes: q on the left turns about world axes, on the right about
// the object's own.
void Transform::Rotate(const Vector3& euler, bool worldSpace) {
    Quaternion q = Quaternion::Euler(euler);
    if (worldSpace) SetRotation(q * rotation());
    else SetLocalRotation(localRotation_ * q);
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Swings the offset from the point: 180 degrees about y around x = 1 takes x = 3 to x = -1.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

int Transform::childCount() const { return static_cast<int>(gameObject().children().size()); }

Transform* Transform::GetChild(int index) const {
    auto& ch = gameObject().children();
    assert(index >= 0 && index < static_cast<int>(ch.size()) && "Child index out of range");
    return &ch[index]->transform();
}

// Follows names separated by slashes, taking the first match at each level without backtracking.
// "a/b" finds child a, then its child b; an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& c : t->gameObject().children())
            if (c->name() == part) {
                next = &c->transform();
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

int Transform::GetSiblingIndex() const {
    GameObject& self = gameObject();
    const auto& list = self.parent() ? self.parent()->children() : Engine::Get().roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &self) return static_cast<int>(i);
    // Reached when the object is in neither list, such as the root of a detached tree.
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    GameObject& self = gameObject();
    auto& list = self.parent_ ? self.parent_->children_ : Engine::Get().roots_;
    int from = GetSiblingIndex();
    if (from < 0) return;
    // Clamped against the full list, yet valid after the erase: moving A to 2 in A, B, C leaves B,
    // C and inserts at the end.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto owned = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + index, std::move(owned));
}

// The huge index is clamped to the last slot.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& self = gameObject();
    if (newParent == parent()) return;
    assert(!(newParent && newParent->IsChildOf(*this)) && "Cannot parent an object under its own descendant");
    assert((!newParent || newParent->gameObject().isTemplate() == self.isTemplate()) &&
           "Templates and scene objects do not mix in one hierarchy");
    // World values must be read before detaching, while the old parent chain still defines them.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    Engine& e = Engine::Get();
    std::unique_ptr<GameObject> owned = e.DetachFromParent(self);
    assert(owned && "Object is not in a hierarchy");
    if (newParent) {
        self.parent_ = &newParent->gameObject();
        newParent->gameObject().children_.push_back(std::move(owned));
    } else {
        e.AdoptRoot(std::move(owned));
    }
    // Both branches end in MarkChanged, so caches built under the old parent are dropped even if
    // the local values are unchanged.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // Divides out the new parent's scale: world scale 6 under a parent of scale 2 gives local
        // 3.
        SetLocalScale(SafeDivide(worldScale, ps));
    } else {
        MarkChanged();
    }
    if (!self.isTemplate()) e.ActivateTree(self);
}

}  // namespace engine
