// Inside the physics module: the Bullet side of bodies, colliders and joints. Only this
// folder's .cpp files include it; nothing of Bullet reaches the public headers.
//
// Ownership: WorldImpl owns every entry and every Bullet object. Components hold a raw pointer
// to their entry, which the world clears when it removes the entry (on the component's
// OnDisable, or when the world itself goes). Entries point back at their component only while
// it is registered, so a raw pointer is safe there.
#pragma once

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion{q.x(), q.y(), q.z(), q.w()}.normalized(); }

// A placement without scale; composes like transforms.
struct Pose {
    Vector3 position;
    Quaternion rotation;
};
inline Pose operator*(const Pose& a, const Pose& b) { return {a.position + a.rotation * b.position, a.rotation * b.rotation}; }
inline Pose Inverse(const Pose& p) {
    Quaternion inv = Quaternion::Inverse(p.rotation);
    return {inv * -p.position, inv};
}
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }
Pose WorldPose(const Transform& t);

// Where a collider's shape sits: its object's pose moved by the scaled `center`.
inline Pose ShapePose(const Collider& c) {
    const Transform& t = c.transform();
    Quaternion q = t.rotation();
    return {t.position() + q * Vector3::Scale(c.center(), t.lossyScale()), q};
}
inline Vector3 AbsVector(const Vector3& v) { return {Mathf::Abs(v.x), Mathf::Abs(v.y), Mathf::Abs(v.z)}; }

enum class ShapeKind { None, Box, Sphere, Capsule, Mesh };

// Everything a collider's shape is built from; equal parameters mean the built shape is current.
struct ShapeParams {
    ShapeKind kind = ShapeKind::None;
    bool isTrigger = false;
    Vector3 center;
    Vector3 size;  // box: full size; sphere: x = radius; capsule: x = radius, y = height
    int direction = 1;
    const std::vector<Vector3>* vertices = nullptr;
    const std::vector<int>* triangles = nullptr;
    size_t vertexCount = 0, triangleCount = 0;
    int revision = 0;
    bool convex = false;

    bool operator==(const ShapeParams& o) const {
        return kind == o.kind && isTrigger == o.isTrigger && center == o.center && size == o.size &&
               direction == o.direction && vertexCount == o.vertexCount && triangleCount == o.triangleCount &&
               revision == o.revision && convex == o.convex;
    }
};

struct BodyEntry;

// What a Bullet collision object stands for: its user pointer points at one of these.
struct Handle {
    enum class Kind { Body, Collider };
    explicit Handle(Kind k) : kind(k) {}
    Kind kind;
};

// Collision groups. Static scenery never pairs with static or kinematic objects, and plain
// triggers never pair with scenery or with each other, so hundreds of each cost nothing until
// a body comes near.
enum Group : int {
    kDynamic = 1,
    kStatic = 2,
    kKinematic = 4,
    kStaticTrigger = 16,
    kBodyTrigger = 32,
};
constexpr int kDynamicMask = -1;
constexpr int kKinematicMask = kDynamic | kStaticTrigger | kBodyTrigger;
constexpr int kStaticMask = kDynamic | kBodyTrigger;
constexpr int kStaticTriggerMask = kDynamic | kKinematic | kBodyTrigger;
constexpr int kBodyTriggerMask = kDynamic | kKinematic | kStatic | kStaticTrigger | kBodyTrigger;

struct WorldImpl;

// Bullet's island bookkeeping without its per-step walk over static scenery. Bullet walks every
// collision object twice a step to number the moving ones and to mark the others as belonging
// to no island, though a static collision object's marks never change (the solver and the
// island pass only read them). So the static ones are marked once, whenever the world's list
// of objects changes, and each step walks the rest exactly as Bullet does: the same island
// numbers, the same order, the same results.
class SceneIslandManager final : public btSimulationIslandManager {
public:
    void Invalidate() { stale_ = true; }
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;

private:
    void List(btCollisionWorld& world);
    std::vector<int> others_;  // positions in the world's object list of all but static scenery
    bool stale_ = true;
};

// Bullet's world with three per-step passes cut short (the island pass above is the third): it
// refreshes the bounds of every active object each step, and every trigger is active (so that it keeps reporting what stands in it),
// though static colliders and triggers only move when game code moves them, and SyncIn refreshes
// those by hand. So only bodies are refreshed here.
class SceneDynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    SceneDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                       btCollisionConfiguration* configuration);
    SceneIslandManager& islands() { return *static_cast<SceneIslandManager*>(m_islandManager); }

    // Any change to the list of objects re-lists them for the island pass.
    void addCollisionObject(btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override {
        btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
        islands().Invalidate();
    }
    void removeCollisionObject(btCollisionObject* object) override {
        btDiscreteDynamicsWorld::removeCollisionObject(object);
        islands().Invalidate();
    }
    void addRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::addRigidBody(body);
        islands().Invalidate();
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        islands().Invalidate();
    }
    void removeRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::removeRigidBody(body);
        islands().Invalidate();
    }

    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (m_forceUpdateAllAabbs || body->isActive()) updateSingleAabb(body);
        }
    }
    // Bullet walks every collision object here, scenery and triggers included, in case a body
    // turned kinematic after it was added; ApplyMode takes a body out and puts it back on every
    // such switch, so the moving bodies' list holds every kinematic body.
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
        }
    }
};

// Watches its collider's transform: a move files the entry in WorldImpl::movedColliders, so a
// step syncs only the colliders that moved instead of polling every transform. Shape setters
// file it in WorldImpl::editedColliders the same way.
struct ColliderEntry : Handle, TransformObserver {
    ColliderEntry() : Handle(Kind::Collider) {}
    void OnTransformChanged() override;
    WorldImpl* world = nullptr;
    bool moved = false;   // listed in world->movedColliders
    bool edited = false;  // listed in world->editedColliders
    Collider* collider = nullptr;
    WheelCollider* wheel = nullptr;  // set for wheels, which carry no shape
    BodyEntry* body = nullptr;       // owner; null for static colliders
    size_t index = 0;                // position in WorldImpl::colliders

    ShapeParams built;  // what `shape` was built from
    Vector3 builtScale;
    bool builtHull = false;
    bool dirty = true;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;

    // Static colliders and every trigger are collision objects of their own.
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
    btTransform localToBody = btTransform::getIdentity();  // triggers on a body, in its mass frame
    int childIndex = -1;                                     // solid colliders of a body
    int wheelIndex = -1;                                     // wheels of a body
};

// What the wheel rays of one vehicle hit, recorded by its raycaster.
struct WheelRay {
    const btCollisionObject* object = nullptr;
    int childIndex = -1;
    btVector3 point, normal;
};

class WheelRaycaster;

struct BodyEntry : Handle {
    BodyEntry() : Handle(Kind::Body) {}
    ~BodyEntry();
    Rigidbody* rigidbody = nullptr;
    size_t index = 0;
    int depth = 0;  // ancestors in the hierarchy, so parents write back before children

    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;  // still in `compound` until the rebuild
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    bool dirty = true;                     // members changed: rebuild the compound
    std::vector<ColliderEntry*> members;   // every collider that belongs to this body
    std::vector<ColliderEntry*> solids;    // by compound child index
    std::vector<ColliderEntry*> wheels;    // by wheel index
    Vector3 comOffset;                     // centre of mass in the object's frame, scaled

    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<WheelRay> wheelRays;
    bool vehicleDirty = true;

    bool hasMovePosition = false, hasMoveRotation = false;
    bool kinematicMoved = false;
    Vector3 movePosition;
    Quaternion moveRotation;

    // Interpolation: object poses after the previous and the last step.
    Pose previous, latest;
    bool hasLatest = false;

    // Contacts of the last step.
    float stepImpulse = 0;
    Collider* stepImpulseOther = nullptr;
};

struct JointEntry {
    ConfigurableJoint* joint = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    btRigidBody* bodyA = nullptr;
    btRigidBody* bodyB = nullptr;  // null: joined to the world
    bool inWorld = false;
    bool collisionDisabled = false;
    bool dirty = true;
};

// A ray query over the world. Boxes, spheres and capsules (also inside compounds) are tested
// exactly: Bullet's general convex cast misses or errs by centimetres on large boxes such as a
// kilometre of road. Meshes and hulls use Bullet's own test.
struct RayQuery {
    virtual ~RayQuery() = default;
    // Objects the query wants to test at all (filters, its own vehicle).
    virtual bool Accept(const btCollisionObject& object) const = 0;
    // A hit no farther than `closest`; a closest-hit query lowers `closest` when it keeps one.
    virtual void Take(const btCollisionObject& object, int child, btScalar fraction, const btVector3& normal) = 0;
    btScalar closest = 1;
    bool hitFromInside = false;  // a ray starting inside a shape hits it at once (wheels)
};
void CastRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayQuery& query);

// The raycaster of a vehicle: the closest hit that can hold a wheel up, skipping triggers and
// the vehicle's own body, remembered per wheel so that the ground collider is known.
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(btCollisionWorld& world, BodyEntry& owner) : world_(world), owner_(owner) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    btCollisionWorld& world_;
    BodyEntry& owner_;
};

// Rejects pairs inside one body and applies the collision groups.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

struct TriggerPair {
    Ref<Collider> first, second;
    std::uint64_t key = 0;
    long long lastSeen = 0;
};

struct TriggerEvent {
    enum class Kind { Enter, Stay, Exit };
    Kind kind;
    Ref<Collider> first, second;
};

struct WorldImpl {
    explicit WorldImpl(Engine& engine);
    ~WorldImpl();

    Engine& engine;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SceneDynamicsWorld world;
    PairFilter filter;

    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    // Entries whose transform moved since the last step (each once, with `moved` set).
    std::vector<ColliderEntry*> movedColliders;
    // Entries whose shape fields were set since the last step (each once, with `edited` set).
    std::vector<ColliderEntry*> editedColliders;
    std::vector<std::unique_ptr<JointEntry>> joints;
    bool pending = false;  // some entry is dirty
    bool bodiesSorted = true;

    std::vector<TriggerPair> pairs;  // in the order their overlaps began
    std::unordered_map<std::uint64_t, size_t> pairIndex;
    std::vector<TriggerEvent> events;
    long long step = 0;
    float fixedDeltaTime = 1.0f / 60.0f;

    float interpolationTime = 0;  // scaled time since the last step, for interpolation
    int stepsThisFrame = 0;

    // Registration, from the components' OnEnable/OnDisable.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void AddJoint(ConfigurableJoint& j);
    void RemoveJoint(ConfigurableJoint& j);
    void Detach();  // the world goes: every component forgets its entry
    void NoteEdited(ColliderEntry& e);  // a shape setter ran

    // Rigidbody properties.
    void ApplyMode(BodyEntry& b);        // kinematic or dynamic, gravity
    void ApplyMassProps(BodyEntry& b);   // mass, inertia, drag, rotation freeze
    void SetJointCollision(ConfigurableJoint& j);

    void Flush();
    void Step(float dt);
    void ComputeTriggers();
    void Dispatch();
    void Interpolate(float deltaTime);

    // Helpers.
    BodyEntry* FindOwner(const Collider& c) const;
    void Rehome(ColliderEntry& e);
    void Unbuild(ColliderEntry& e);  // takes its own object out of Bullet
    void RemoveFromBody(ColliderEntry& e);
    void BuildShape(ColliderEntry& e);
    void BuildStandalone(ColliderEntry& e);
    void BuildBody(BodyEntry& b);
    void BuildVehicle(BodyEntry& b);
    void RemoveVehicle(BodyEntry& b);
    void BuildJoint(JointEntry& j);
    void RemoveJointConstraint(JointEntry& j);
    void RemoveJointsOf(btRigidBody* body);
    void SyncIn(float dt);
    void CheckShape(ColliderEntry& e);  // marks it dirty when its shape no longer matches
    void SyncWheels(BodyEntry& b, float dt);
    void WriteBack();
    void UpdateWheelStates(BodyEntry& b, float dt);
    Collider* Resolve(const btCollisionObject* object, int childIndex) const;
    Pose BodyFrame(const BodyEntry& b) const;  // object pose of the body
    void SetBodyPose(BodyEntry& b, const Pose& objectPose, bool teleport);
    void ForgetContacts(btCollisionObject* object);
    void DropPairsOf(const Collider* c);
};

}  // namespace engine::physics_detail
