// Placement of a scene object: local position, rotation and scale relative to the parent.
//
// Conventions (shared by physics, rendering and every game component):
//   - left-handed coordinates, y up, z forward, x right; one world unit is one metre;
//   - rotations are quaternions; Euler angles are in degrees and apply z, then x, then y about
//     the fixed axes (so yaw is y, pitch is x, roll is z);
//   - forward = rotation * (0,0,1), up = rotation * (0,1,0), right = rotation * (1,0,0);
//   - world = parent world * translate(localPosition) * rotate(localRotation) * scale(localScale).
// World values are computed from the parent chain on demand, which is cheap for the shallow
// hierarchies of this game. Every change marks the transform and its descendants `hasChanged`,
// which the physics layer reads to tell a teleport from its own motion.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

// Told whenever the world placement of a watched transform changes (its own change or an
// ancestor's), and when its object changes layer or gains a component, so caches of world values
// and of what an object carries update on change instead of checking every object every frame.
// Observers remove themselves before they go away.
class TransformObserver {
public:
    virtual void OnTransformChanged() = 0;
    virtual void OnObjectChanged() {}

protected:
    ~TransformObserver() = default;
};

class Transform : public Component {
public:
    Transform() = default;

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    // Product of the scales up the chain; exact without rotated non-uniform scales.
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());

    // Hierarchy.
    Transform* parent() const;
    Transform* root() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    // A direct child by name, or a path of names joined by "/".
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform& other) const;
    // Moves this object under `parent` (null: a root of the running scene). With worldPositionStays
    // the world placement is kept, otherwise the local values are. Raises OnEnable/OnDisable if
    // activeInHierarchy changes.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    bool hasChanged = true;
    // Changes with every change of this transform's world placement (its own or an ancestor's).
    // Unlike hasChanged nobody resets it, so caches of world values can key on it.
    std::uint64_t version() const { return version_; }

    // At most a few observers per transform (its renderers); not copied with the object.
    void AddObserver(TransformObserver* observer);
    void RemoveObserver(TransformObserver* observer);
    // The object's layer or component list changed (GameObject calls this).
    void NotifyObjectChanged();

private:
    void MarkChanged();

    std::vector<TransformObserver*> observers_;

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    std::uint64_t version_ = 0;
    // localToWorldMatrix as of worldCacheVersion_ (no version is ever the maximum).
    mutable Matrix4x4 worldCache_;
    mutable std::uint64_t worldCacheVersion_ = ~std::uint64_t{0};
};

}  // namespace engine
