// The physics world: rigid bodies, colliders, triggers, wheels and joints on Bullet 3.
//
// Ownership: whoever creates a PhysicsWorld owns it (the application, a test fixture) and adds
// it to the engine with `engine.AddSystem(&world)`; it must be removed before it dies (its
// destructor removes it from the engine that is still running). While it lives it is the
// current world, which every physics component finds through PhysicsWorld::current(). Bullet
// types never leave this folder's .cpp files.
//
// One fixed step (the engine calls OnFixedStep after every component's FixedUpdate):
//   1. pending work: bodies and colliders enabled, disabled or edited since the last step are
//      built into Bullet (a collider added with AddComponent can still have its size set in
//      the same frame);
//   2. transforms into Bullet: a transform whose `hasChanged` is set (game code moved it) is a
//      teleport: the body goes there, its velocities are cleared and it wakes. Kinematic bodies
//      follow their transforms (and MovePosition/MoveRotation targets) every step; static
//      colliders follow theirs when moved;
//   3. Bullet steps once by the fixed step;
//   4. Bullet into transforms: dynamic bodies that moved write their pose back and their
//      `hasChanged` is cleared, so the next step does not take it for a teleport; wheels
//      update their contact, slip and world pose.
// Then OnAfterFixedStep computes trigger events from the overlapping pairs (see below).
//
// Trigger events, after every step, never from inside Bullet:
//   - an overlap is a pair of colliders, at least one of them a trigger and at least one of
//     them on a rigid body (kinematic counts), whose shapes penetrate;
//   - OnTriggerEnter on the step it begins, OnTriggerStay on every step it lasts (the first one
//     included, and also while the body is asleep or kinematic), OnTriggerExit on the first
//     step it is gone;
//   - order within a step: first every exit, then every enter, then every stay. Within each
//     group, pairs go in the order their overlaps began (enters in the order found);
//   - each event of a pair goes, in this order, to the components of the first collider's
//     object (with the second collider as argument), of the second collider's object (with the
//     first), of the second collider's body object if that is another object, then of the first
//     collider's body object if that is another object. The first collider is the trigger (of
//     two triggers, the older one by instance id). Only active and enabled components receive
//     them; an exception ends only that call;
//   - a collider that is disabled, deactivated or destroyed leaves its pairs silently: no exit
//     is sent, and if it comes back while still overlapping, the overlap is new (enter again)
//     on the next step. Events of a step still pending for it are dropped.
// Colliders on the objects below a rigid body (down to the next rigid body) form one compound
// body; each keeps its own object and tag in the events above.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace engine {

class Collider;
class Rigidbody;

namespace physics_detail {
struct WorldImpl;
}

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Ref<Collider> collider;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    // The body the collider belongs to, or null for a static collider.
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// How a query treats trigger colliders.
enum class QueryTriggerInteraction { Ignore, Collide };

// What picking needs of a camera; the render layer's camera fills it in. Screen points are
// pixels with the origin at the bottom-left, as the input layer reports them.
struct CameraView {
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height, world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Rect pixelRect{0, 0, 1280, 720};
};

class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world physics components register with; null when none exists.
    static PhysicsWorld* current();

    Vector3 gravity() const;
    void SetGravity(const Vector3& g);

    // Closest hit along the ray within maxDistance on the layers of layerMask (bit per layer).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity, int layerMask = -1,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Every hit, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = -1,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // Builds what components registered since the last step, so that queries and body reads
    // in the same frame see them. Steps do this themselves.
    void Flush();

    // Counts for tests and benchmarks.
    int bodyCount() const;
    int colliderCount() const;
    int triggerPairCount() const;
    long long stepCount() const;

    void OnFixedStep(float fixedDeltaTime) override;
    void OnAfterFixedStep() override;
    void OnFrameUpdate(float deltaTime) override;

    physics_detail::WorldImpl& impl() { return *impl_; }

private:
    Engine* engine_;
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

// The ray through a screen point: from the near plane, along the view.
Ray ScreenPointToRay(const CameraView& camera, Vector2 screenPoint);

// Shorthands for the current world, as game code writes them. Without a world nothing is hit.
struct Physics {
    static Vector3 gravity();
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity, int layerMask = -1,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = -1);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = -1);
    // Tap picking: the first collider under a screen point of a camera.
    static bool RaycastFromScreen(const CameraView& camera, Vector2 screenPoint, RaycastHit& hit, int layerMask = -1);
};

}  // namespace engine
