/*
 * Ties the engine's physics components to Bullet objects through entries: each registered
 * component holds a raw entry_ pointer, and the world's lists own the entry behind it. Registering
 * files an entry and raises the pending flag; building Bullet objects is left to a later flush or
 * step. Colliders belong to the nearest registered body at or above them, so adding or removing a
 * body hands colliders over. Bullet objects must leave the Bullet world before they are freed, and
 * each raw pointer to an entry must go before the entry does. The rest adapts Bullet itself: pair
 * filtering, wheel rays and a cheaper island pass.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"

namespace engine {

namespace {
// The last world constructed wins. A world clears this on destruction only if it still points to
// itself, so destroying an older world leaves a newer one current.
PhysicsWorld* g_current = nullptr;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine), impl_(std::make_unique<physics_detail::WorldImpl>(engine)) {
    g_current = this;
    // Components enabled before the world existed register now: bodies first, so that
    // colliders find them.
    for (Rigidbody* rb : engine.FindObjectsOfType<Rigidbody>())
        if (rb->isActiveAndEnabled()) impl_->AddBody(*rb);
    for (Collider* c : engine.FindObjectsOfType<Collider>())
        if (c->isActiveAndEnabled()) impl_->AddCollider(*c);
    for (ConfigurableJoint* j : engine.FindObjectsOfType<ConfigurableJoint>())
        if (j->isActiveAndEnabled()) impl_->AddJoint(*j);
}

PhysicsWorld::~PhysicsWorld() {
    // Cuts the components' entry_ pointers and the transform observers first, so nothing outside
    // still points into the entries. ~WorldImpl calls Detach again, which then finds empty lists.
    impl_->Detach();
    // The engine may be gone or replaced by now, so engine_ is compared by address before it is
    // used.
    if (Engine::TryGet() == engine_) engine_->RemoveSystem(this);
    if (g_current == this) g_current = nullptr;
}

PhysicsWorld* PhysicsWorld::current() { return g_current; }

Vector3 PhysicsWorld::gravity() const { return physics_detail::FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vector3& g) {
    impl_->world.setGravity(physics_detail::ToBt(g));
    // Bodies copy the world's gravity when they are added; give it to those already there.
    for (auto& b : impl_->bodies)
        if (b->body && b->inWorld && !b->rigidbody->isKinematic() && b->rigidbody->useGravity()) {
            // Bodies that are not built yet are skipped by the test above. A sleeping body is not
            // integrated, so without the wake-up it would ignore the new gravity until something
            // touched it.
            b->body->setGravity(physics_detail::ToBt(g));
            b->body->activate(true);
        }
}

void PhysicsWorld::Flush() { impl_->Flush(); }

// These count registered entries, including ones still waiting to be built into Bullet.
int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsWorld::triggerPairCount() const { return static_cast<int>(impl_->pairs.size()); }
long long PhysicsWorld::stepCount() const { return impl_->step; }

void PhysicsWorld::OnFixedStep(float fixedDeltaTime) { impl_->Step(fixedDeltaTime); }

void PhysicsWorld::OnAfterFixedStep() {
    // The pairs must be brought up to date before Dispatch sends the events that follow from them.
    impl_->ComputeTriggers();
    impl_->Dispatch();
}

void PhysicsWorld::OnFrameUpdate(float deltaTime) { impl_->Interpolate(deltaTime); }

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

namespace physics_detail {

Pose WorldPose(const Transform& t) { return {t.position(), t.rotation()}; }

namespace {

// The user pointer holds a Handle, the common base of body and collider entries, and its kind
// tells which cast is valid. The result is null for an object without a handle and for a collider
// that belongs to no body.
BodyEntry* OwnerOf(const btCollisionObject* o) {
    auto* h = static_cast<const Handle*>(o->getUserPointer());
    if (!h) return nullptr;
    if (h->kind == Handle::Kind::Body) return const_cast<BodyEntry*>(static_cast<const BodyEntry*>(h));
    return static_cast<const ColliderEntry*>(h)->body;
}

template <class T>
void SwapRemove(std::vector<std::unique_ptr<T>>& list, T* item) {
    // Removes in constant time by moving the last item into the gap, so list order is not kept.
    // Removing index 1 of 4 moves item 3 to slot 1, rewrites its index to 1 and leaves three
    // items. The removed item is freed here, so callers must not touch it afterwards.
    size_t i = item->index;
    if (i >= list.size() || list[i].get() != item) return;
    if (i + 1 != list.size()) {
        std::swap(list[i], list.back());
        list[i]->index = i;
    }
    list.pop_back();
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    // Both sides must accept each other: each group has to be in the other's mask.
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    // Two objects with the same owner never pair, which keeps a body from meeting its own separate
    // colliders. A null owner means static, and two nulls must not count as the same body, hence
    // the test on ba.
    BodyEntry* ba = OwnerOf(static_cast<btCollisionObject*>(a->m_clientObject));
    return !ba || ba != OwnerOf(static_cast<btCollisionObject*>(b->m_clientObject));
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    struct Query : RayQuery {
        const btCollisionObject* self = nullptr;
        const btCollisionObject* hitObject = nullptr;
        int hitChild = -1;
        btVector3 normal;
        bool Accept(const btCollisionObject& o) const override {
            // Skips the car's own body, objects without contact response such as triggers, and
            // objects that carry no handle.
            return &o != self && o.hasContactResponse() && o.getUserPointer() != nullptr;
        }
        void Take(const btCollisionObject& o, int child, btScalar fraction, const btVector3& n) override {
            // Shortening closest means that later candidates have to be at least as near to
            // replace this hit.
            closest = fraction;
            hitObject = &o;
            hitChild = child;
            normal = n;
        }
    } q;
    q.self = owner_.body.get();
    q.hitFromInside = true;
    CastRay(world_, from, to, q);
    // The vehicle passes each wheel's own hard point, so its address names the wheel.
    int wheel = -1;
    for (int i = 0; owner_.vehicle && i < owner_.vehicle->getNumWheels(); ++i)
        if (&owner_.vehicle->getWheelInfo(i).m_raycastInfo.m_hardPointWS == &from) wheel = i;
    if (!q.hitObject) {
        // Clears the record of a wheel in the air, or it would keep the ground it touched last.
        if (wheel >= 0) owner_.wheelRays[wheel] = WheelRay{};
        return nullptr;
    }
    // The fraction runs from 0 at from to 1 at to, so 0.25 puts the contact a quarter of the way
    // along the ray.
    result.m_hitPointInWorld = from.lerp(to, q.closest);
    result.m_hitNormalInWorld = q.normal.normalized();
    result.m_distFraction = q.closest;
    if (wheel >= 0)
        owner_.wheelRays[wheel] = WheelRay{q.hitObject, q.hitChild, result.m_hitPointInWorld, result.m_hitNormalInWorld};
    return const_cast<btCollisionObject*>(q.hitObject);
}

BodyEntry::~BodyEntry() = default;

// ---- island bookkeeping ---------------------------------------------------------------------

namespace {
// Static scenery and triggers: plain collision objects, never rigid bodies, never moving.
bool StaticScenery(const btCollisionObject& o) { return o.isStaticObject() && !btRigidBody::upcast(&o); }
}  // namespace

void SceneIslandManager::List(btCollisionWorld& world) {
    // others_ stores positions in Bullet's object array, so it holds only as long as that array is
    // unchanged. stale_ asks for a new walk.
    stale_ = false;
    others_.clear();
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        if (!StaticScenery(*o)) {
            others_.push_back(i);
            continue;
        }
        // What Bullet's two walks leave on them every step.
        o->setIslandTag(-1);
        o->setCompanionId(-2);
        o->setHitFraction(btScalar(1.));
    }
}

void SceneIslandManager::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
    if (stale_) List(*world);
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    int index = 0;
    for (int i : others_) {
        btCollisionObject* o = objects[i];
        // Dynamic objects get consecutive tags that double as union-find slots, while kinematic
        // ones get none. With dynamic, kinematic, dynamic in the list, the tags are 0 and 1 and
        // the union-find is sized for 2.
        if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(btScalar(1.));
    }
    // The slots must exist before findUnions joins the tags of touching objects.
    initUnionFind(index);
    findUnions(dispatcher, world);
}

void SceneIslandManager::storeIslandActivationState(btCollisionWorld* world) {
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    // This walk must visit others_ in the same order and with the same test as
    // updateActivationState, or index would no longer name the slot each object was given there.
    int index = 0;
    for (int i : others_) {
        btCollisionObject* o = objects[i];
        if (!o->isStaticOrKinematicObject()) {
            o->setIslandTag(getUnionFind().find(index));
            getUnionFind().getElement(index).m_sz = i;  // where the island pass finds the object
            o->setCompanionId(-1);
            ++index;
        } else {
            o->setIslandTag(-1);
            o->setCompanionId(-2);
        }
    }
}

SceneDynamicsWorld::SceneDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                       btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
    // The base made its own manager and frees whatever m_islandManager holds (it owns it) the
    // same way: aligned memory, destroyed in place.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    void* memory = btAlignedAlloc(sizeof(SceneIslandManager), 16);
    // The destructor is virtual, so when the base destroys its manager in place it reaches this
    // class before freeing the block.
    m_islandManager = new (memory) SceneIslandManager();
}

WorldImpl::WorldImpl(Engine& e)
    : engine(e), dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Static scenery is moved by hand (SyncIn updates its bounds), so Bullet need not recompute
    // the bounds of every object each step.
    world.setForceUpdateAllAabbs(false);
    world.getPairCache()->setOverlapFilterCallback(&filter);
}

WorldImpl::~WorldImpl() { Detach(); }

void WorldImpl::Detach() {
    // Constraints refer to rigid bodies, so they go before the bodies do.
    for (auto& j : joints) {
        RemoveJointConstraint(*j);
        if (j->joint) j->joint->entry_ = nullptr;
    }
    for (auto& b : bodies) {
        RemoveVehicle(*b);
        if (b->inWorld) world.removeRigidBody(b->body.get());
        b->inWorld = false;
        if (b->rigidbody) b->rigidbody->entry_ = nullptr;
    }
    for (auto& c : colliders) {
        Unbuild(*c);
        if (c->collider) {
            // The transform can outlive this entry and would otherwise notify freed memory.
            c->collider->transform().RemoveObserver(c.get());
            c->collider->entry_ = nullptr;
        }
    }
    joints.clear();
    movedColliders.clear();
    editedColliders.clear();
    colliders.clear();
    bodies.clear();
    pairs.clear();
    pairIndex.clear();
    events.clear();
}
// ---- registration --------------------------------------------------------------------------

void ColliderEntry::OnTransformChanged() {
    // The flag keeps an entry in movedColliders at most once, and RemoveCollider relies on it to
    // know whether there is anything to erase. NoteEdited works the same way with its own list.
    if (moved) return;
    moved = true;
    world->movedColliders.push_back(this);
}

void WorldImpl::NoteEdited(ColliderEntry& e) {
    if (e.edited) return;
    e.edited = true;
    editedColliders.push_back(&e);
}

BodyEntry* WorldImpl::FindOwner(const Collider& c) const {
    // Starts at the collider's own object and climbs, so the nearest body wins. A body without an
    // entry is looked past, and the search goes on above it.
    for (GameObject* o = &c.gameObject(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->entry_ && !rb->isDestroyed()) return rb->entry_;
    return nullptr;
}

void WorldImpl::AddCollider(Collider& c) {
    if (c.entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->world = this;
    e->wheel = dynamic_cast<WheelCollider*>(&c);
    e->index = colliders.size();
    c.entry_ = e.get();
    // The reference survives the move into the list and later growth, because the vector moves the
    // owning pointers and not the entries.
    ColliderEntry& entry = *e;
    colliders.push_back(std::move(e));
    // Its first step places it wherever it stands now.
    c.transform().AddObserver(&entry);
    entry.OnTransformChanged();
    entry.body = FindOwner(c);
    if (entry.body) {
        entry.body->members.push_back(&entry);
        entry.body->dirty = true;
    }
    pending = true;
}

void WorldImpl::RemoveCollider(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    // The pairs go first, while the collider is still known. Every list holding the raw entry
    // pointer is purged before SwapRemove frees it.
    DropPairsOf(&c);
    Unbuild(*e);
    if (e->body) RemoveFromBody(*e);
    c.transform().RemoveObserver(e);
    if (e->moved) std::erase(movedColliders, e);
    if (e->edited) std::erase(editedColliders, e);
    c.entry_ = nullptr;
    e->collider = nullptr;
    SwapRemove(colliders, e);
}

void WorldImpl::Unbuild(ColliderEntry& e) {
    // Bullet keeps a raw pointer to the object, so it has to leave the world before reset frees
    // it.
    if (e.object && e.inWorld) world.removeCollisionObject(e.object.get());
    e.inWorld = false;
    e.object.reset();
}

void WorldImpl::RemoveFromBody(ColliderEntry& e) {
    BodyEntry& b = *e.body;
    std::erase(b.members, &e);
    b.dirty = true;
    pending = true;
    if (e.childIndex >= 0 && e.childIndex < static_cast<int>(b.solids.size())) {
        // The compound still points at the shape until the body is rebuilt; keep it alive
        // until then, and stop contacts of that child from naming the collider.
        b.solids[e.childIndex] = nullptr;
        if (e.shape) b.retiredShapes.push_back(std::move(e.shape));
        e.dirty = true;
    }
    e.childIndex = -1;
    e.wheelIndex = -1;
    e.body = nullptr;
}

void WorldImpl::Rehome(ColliderEntry& e) {
    BodyEntry* owner = FindOwner(*e.collider);
    // Nothing is rebuilt when the owner is unchanged. Otherwise the old and the new body are both
    // marked dirty, since each compound changes.
    if (owner == e.body) return;
    Unbuild(e);
    if (e.body) RemoveFromBody(e);
    e.body = owner;
    if (owner) {
        owner->members.push_back(&e);
        owner->dirty = true;
    }
    e.dirty = true;
    pending = true;
}

void WorldImpl::AddBody(Rigidbody& rb) {
    if (rb.entry_) return;
    auto b = std::make_unique<BodyEntry>();
    b->rigidbody = &rb;
    b->index = bodies.size();
    // Depth counts the ancestors: 0 for a body on a root object, 2 for one two levels down.
    for (GameObject* o = rb.gameObject().parent(); o; o = o->parent()) ++b->depth;
    // This must be set before the colliders are rehomed below, since FindOwner accepts only bodies
    // that have an entry.
    rb.entry_ = b.get();
    bodies.push_back(std::move(b));
    bodiesSorted = false;
    // Colliders already registered below it now belong to it (up to the next body down).
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
        if (c->entry_) Rehome(*c->entry_);
    pending = true;
}

void WorldImpl::RemoveBody(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    rb.entry_ = nullptr;  // from here on FindOwner looks past it
    // Joints and the vehicle use the Bullet body, so they are taken down before it leaves the
    // world.
    if (b->body) RemoveJointsOf(b->body.get());
    RemoveVehicle(*b);
    if (b->inWorld) world.removeRigidBody(b->body.get());
    b->inWorld = false;
    // The loop works on a copy, so the dying body's own list is already empty while its colliders
    // find new owners.
    std::vector<ColliderEntry*> members = b->members;
    b->members.clear();
    for (ColliderEntry* m : members) {
        Unbuild(*m);
        m->body = nullptr;
        m->childIndex = -1;
        m->wheelIndex = -1;
        m->dirty = true;
        // The collider passes to the next registered body above, or becomes static if there is
        // none. With body B below body A, removing B gives its colliders to A.
        m->body = FindOwner(*m->collider);
        if (m->body) {
            m->body->members.push_back(m);
            m->body->dirty = true;
        }
    }
    pending = true;
    b->rigidbody = nullptr;
    SwapRemove(bodies, b);
    // SwapRemove may have moved the last body into the gap, so the order cannot be relied on.
    bodiesSorted = false;
}

void WorldImpl::AddJoint(ConfigurableJoint& j) {
    if (j.entry_) return;
    auto e = std::make_unique<JointEntry>();
    e->joint = &j;
    j.entry_ = e.get();
    joints.push_back(std::move(e));
    pending = true;
}

void WorldImpl::RemoveJoint(ConfigurableJoint& j) {
    JointEntry* e = j.entry_;
    if (!e) return;
    RemoveJointConstraint(*e);
    j.entry_ = nullptr;
    // Joint entries are found by address with a linear search. Erasing frees the entry, so it
    // comes last.
    std::erase_if(joints, [e](const std::unique_ptr<JointEntry>& p) { return p.get() == e; });
}

void WorldImpl::DropPairsOf(const Collider* c) {
    size_t before = pairs.size();
    std::erase_if(pairs, [c](const TriggerPair& p) {
        // Pairs whose colliders no longer exist are swept out along the way.
        return !p.first || !p.second || p.first.get() == c || p.second.get() == c;
    });
    if (pairs.size() == before) return;
    // Erasing shifts the later pairs down, so the stored positions are wrong: with pair 0 of three
    // gone, the other two move from 1 and 2 to 0 and 1. The pairs themselves keep the order their
    // overlaps began.
    pairIndex.clear();
    for (size_t i = 0; i < pairs.size(); ++i) pairIndex[pairs[i].key] = i;
}
}  // namespace physics_detail
}  // namespace engine
