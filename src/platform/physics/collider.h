// Colliders: the shapes of bodies, of static scenery and of trigger volumes.
//
// A collider belongs to the nearest enabled Rigidbody on its object or above it; without one it
// is static. Sizes are in the object's local space and scale with it. Shape fields may be
// edited at run time: the change is picked up at the next physics step. A trigger does not
// collide; it reports overlaps (see physics_world.h for the events and their order).
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
struct ColliderEntry;
struct WorldImpl;
struct ShapeParams;
}  // namespace physics_detail

class Collider : public Component {
public:
    static void Reflect(Reflector<Collider>& r);

    bool isTrigger = false;
    Vector3 center;  // local offset of the shape

    // The body this collider is part of, or null when it is static or not yet registered.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

protected:
    friend struct physics_detail::WorldImpl;
    // What the world builds the shape from; a change of these values rebuilds it.
    virtual void Describe(physics_detail::ShapeParams& out) const = 0;

private:
    physics_detail::ColliderEntry* entry_ = nullptr;
};

class BoxCollider : public Collider {
public:
    static void Reflect(Reflector<BoxCollider>& r);
    Vector3 size = Vector3::one();

protected:
    void Describe(physics_detail::ShapeParams& out) const override;
};

class SphereCollider : public Collider {
public:
    static void Reflect(Reflector<SphereCollider>& r);
    float radius = 0.5f;

protected:
    void Describe(physics_detail::ShapeParams& out) const override;
};

class CapsuleCollider : public Collider {
public:
    static void Reflect(Reflector<CapsuleCollider>& r);
    float radius = 0.5f;
    float height = 2;  // end to end, caps included
    int direction = 1;  // axis of the height: 0 x, 1 y, 2 z

protected:
    void Describe(physics_detail::ShapeParams& out) const override;
};

// A triangle mesh in the object's local space (three indices a triangle). Static scenery and
// kinematic bodies use it as it is; on a dynamic body, or with `convex`, its convex hull is
// used instead, since a moving concave mesh cannot collide reliably.
class MeshCollider : public Collider {
public:
    static void Reflect(Reflector<MeshCollider>& r);
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    bool convex = false;

    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);

protected:
    void Describe(physics_detail::ShapeParams& out) const override;

private:
    friend struct physics_detail::WorldImpl;
    int meshRevision_ = 0;  // bumped by SetMesh, so an edited mesh is rebuilt
};

}  // namespace engine
