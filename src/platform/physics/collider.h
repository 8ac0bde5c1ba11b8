// Colliders: the shapes of bodies, of static scenery and of trigger volumes.
//
// A collider belongs to the nearest enabled Rigidbody on its object or above it; without one it
// is static. Sizes are in the object's local space and scale with it. Shape fields may be
// edited at run time through their setters: the change is picked up at the next physics step
// (a setter files the collider for that step's look, so a step looks only at what was edited or
// moved, never at the whole city). A trigger does not collide; it reports overlaps (see
// physics_world.h for the events and their order).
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

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    const Vector3& center() const { return center_; }  // local offset of the shape
    void SetCenter(const Vector3& local);

    // The body this collider is part of, or null when it is static or not yet registered.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

protected:
    friend struct physics_detail::WorldImpl;
    // What the world builds the shape from; a change of these values rebuilds it.
    virtual void Describe(physics_detail::ShapeParams& out) const = 0;
    // Every setter of a value Describe reads calls this.
    void ShapeEdited();

    bool isTrigger_ = false;
    Vector3 center_;

private:
    physics_detail::ColliderEntry* entry_ = nullptr;
};

class BoxCollider : public Collider {
public:
    static void Reflect(Reflector<BoxCollider>& r);
    const Vector3& size() const { return size_; }
    void SetSize(const Vector3& size);

protected:
    void Describe(physics_detail::ShapeParams& out) const override;

private:
    friend struct physics_detail::WorldImpl;
    Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
public:
    static void Reflect(Reflector<SphereCollider>& r);
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    void Describe(physics_detail::ShapeParams& out) const override;

private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    static void Reflect(Reflector<CapsuleCollider>& r);
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }  // end to end, caps included
    void SetHeight(float height);
    int direction() const { return direction_; }  // axis of the height: 0 x, 1 y, 2 z
    void SetDirection(int axis);

protected:
    void Describe(physics_detail::ShapeParams& out) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2;
    int direction_ = 1;
};

// A triangle mesh in the object's local space (three indices a triangle). Static scenery and
// kinematic bodies use it as it is; on a dynamic body, or with `convex`, its convex hull is
// used instead, since a moving concave mesh cannot collide reliably.
class MeshCollider : public Collider {
public:
    static void Reflect(Reflector<MeshCollider>& r);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    bool convex() const { return convex_; }
    void SetConvex(bool convex);

protected:
    void Describe(physics_detail::ShapeParams& out) const override;

private:
    friend struct physics_detail::WorldImpl;
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    bool convex_ = false;
    int meshRevision_ = 0;  // bumped by SetMesh, so an edited mesh is rebuilt
};

}  // namespace engine
