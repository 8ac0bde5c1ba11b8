// Trigger events after each step, from the dispatcher's contact manifolds, and the contact
// impulses that damage models read.
#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"

namespace engine::physics_detail {

namespace {

// Turns the contact manifolds left by a physics step into trigger events and per-body contact
// impulses. ComputeTriggers walks the manifolds once: solid contacts update the hardest impulse of
// each body, while overlaps with a non-responding object are matched against the pairs remembered
// from earlier steps. Comparing each pair's lastSeen with the current step yields Enter, Stay and
// Exit events, which wait in the events list until Dispatch hands them to components through
// Deliver. ComputeTriggers clears that list, so Dispatch has to run between two calls or the
// earlier events are lost.
std::uint64_t PairKey(const Collider& a, const Collider& b) {
    // The first id fills the high half and the second the low half, so order matters: ids 1 and 2
    // give 0x0000000100000002, ids 2 and 1 another key. The 32-bit casts keep a negative id from
    // spilling sign bits into the other half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.GetInstanceID())) << 32) |
           static_cast<std::uint32_t>(b.GetInstanceID());
}

}  // namespace

// Maps a Bullet object and the child index of a contact point to the collider behind it. The user
// pointer must be null or a Handle, whose kind decides the downcast; callers have to cope with a
// null result.
Collider* WorldImpl::Resolve(const btCollisionObject* object, int childIndex) const {
    if (!object) return nullptr;
    auto* h = static_cast<const Handle*>(object->getUserPointer());
    if (!h) return nullptr;
    if (h->kind == Handle::Kind::Collider) return static_cast<const ColliderEntry*>(h)->collider;
    const auto* b = static_cast<const BodyEntry*>(h);
    // For a body the child index is a position in solids, and an empty slot there resolves to
    // null.
    if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size()))
        return b->solids[childIndex] ? b->solids[childIndex]->collider : nullptr;
    // A triangle mesh inside a compound reports its triangle, not its child: fall back to the
    // only solid when there is one.
    if (b->solids.size() == 1 && b->solids[0]) return b->solids[0]->collider;
    // With several solids and an index out of range there is no telling which one was hit.
    return nullptr;
}
// ---- triggers ------------------------------------------------------------------------------

void WorldImpl::ComputeTriggers() {
    // Zeroed for every body first, so that one without a solid contact in this step reports no
    // impulse and no collider.
    for (auto& b : bodies) {
        b->stepImpulse = 0;
        b->stepImpulseOther = nullptr;
    }
    std::vector<size_t> entered;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (!a->getUserPointer() || !b->getUserPointer()) continue;
        if (a->hasContactResponse() && b->hasContactResponse()) {
            // A solid contact: remember the hardest one of each body for damage models.
            float impulse = 0;
            // Sums over the whole manifold: points of 2, 5 and 1 count as one contact of 8, and a
            // later manifold of 6 does not replace it.
            for (int k = 0; k < points; ++k) impulse += m->getContactPoint(k).getAppliedImpulse();
            if (impulse <= 0) continue;
            auto record = [&](const btCollisionObject* self, const btCollisionObject* other, bool otherIsBody1) {
                auto* h = static_cast<const Handle*>(self->getUserPointer());
                if (h->kind != Handle::Kind::Body) return;
                auto* be = const_cast<BodyEntry*>(static_cast<const BodyEntry*>(h));
                if (impulse <= be->stepImpulse) return;
                const btManifoldPoint& pt = m->getContactPoint(0);
                be->stepImpulse = impulse;
                // Each point carries one child index per side, so the index has to come from the
                // same side as the other object.
                be->stepImpulseOther = Resolve(other, otherIsBody1 ? pt.m_index1 : pt.m_index0);
            };
            record(a, b, true);
            record(b, a, false);
            continue;
        }
        // A pair the broadphase has not dropped yet can keep stale points; objects whose
        // bounds are apart do not overlap, whatever the points say.
        const btBroadphaseProxy* pa = a->getBroadphaseHandle();
        const btBroadphaseProxy* pb = b->getBroadphaseHandle();
        if (!pa || !pb || !TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) continue;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet's distance is negative when shapes penetrate; merely touching at 0 is no
            // overlap.
            if (pt.getDistance() >= 0) continue;
            Collider* ca = Resolve(a, pt.m_index0);
            Collider* cb = Resolve(b, pt.m_index1);
            if (!ca || !cb || ca == cb || ca->isDestroyed() || cb->isDestroyed()) continue;
            // The trigger goes first; of two triggers, the older one.
            bool ta = ca->entry_ && ca->entry_->built.isTrigger;
            bool tb = cb->entry_ && cb->entry_->built.isTrigger;
            // Bullet may list the two objects either way round, and the key depends on order. A
            // trigger with id 9 and a solid with id 4 stay trigger first; two triggers with ids 9
            // and 4 become 4, 9.
            if ((tb && !ta) || (ta && tb && cb->GetInstanceID() < ca->GetInstanceID())) std::swap(ca, cb);
            std::uint64_t key = PairKey(*ca, *cb);
            auto it = pairIndex.find(key);
            // Several points or manifolds can name the same pair in one step; only the first
            // sighting adds it, so it enters once.
            if (it == pairIndex.end()) {
                pairIndex.emplace(key, pairs.size());
                entered.push_back(pairs.size());
                pairs.push_back(TriggerPair{ca, cb, key, step});
            } else {
                pairs[it->second].lastSeen = step;
            }
        }
    }
    for (auto& b : bodies) {
        b->rigidbody->lastContactImpulse_ = b->stepImpulse;
        b->rigidbody->lastContactCollider_ = b->stepImpulseOther;
    }

    events.clear();
    bool anyExit = false;
    for (const TriggerPair& p : pairs)
        if (p.lastSeen != step) {
            events.push_back(TriggerEvent{TriggerEvent::Kind::Exit, p.first, p.second});
            anyExit = true;
        }
    // The indices in entered refer to pairs as it stands now, so they must be read before the
    // erase below shifts its elements.
    for (size_t i : entered) events.push_back(TriggerEvent{TriggerEvent::Kind::Enter, pairs[i].first, pairs[i].second});
    if (anyExit) {
        std::erase_if(pairs, [this](const TriggerPair& p) { return p.lastSeen != step; });
        pairIndex.clear();
        // Erasing moved the surviving pairs, so every stored position is rebuilt; without an exit
        // the index is still right.
        for (size_t i = 0; i < pairs.size(); ++i) pairIndex[pairs[i].key] = i;
    }
    // Pairs that entered in this step are included, so they get Enter and then Stay from the same
    // step.
    for (const TriggerPair& p : pairs) events.push_back(TriggerEvent{TriggerEvent::Kind::Stay, p.first, p.second});
}

namespace {

// Calls the handler matching kind on each active component of target except its transform, passing
// other as the argument. Both sides are held through Ref handles and checked again before each
// call, because an earlier handler may have destroyed or disabled them.
void Deliver(Engine& engine, GameObject& target, Collider& other, TriggerEvent::Kind kind) {
    if (target.isDestroyed() || !target.activeInHierarchy()) return;
    // Handlers may add, remove or destroy components: walk a snapshot of handles.
    std::vector<Ref<Component>> receivers;
    receivers.reserve(target.components().size());
    for (auto& c : target.components())
        if (c.get() != &target.transform()) receivers.emplace_back(c.get());
    Ref<Collider> argument(&other);
    // Indexed by the value of kind, so the names must stay in the order of the enumerators.
    static const char* const names[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
    const char* what = names[static_cast<int>(kind)];
    for (auto& r : receivers) {
        Component* c = r.get();
        if (!c || c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        Collider* arg = argument.get();
        // Once the argument is gone or disabled, no remaining receiver can be told about it, hence
        // return and not continue.
        if (!arg || arg->isDestroyed() || !arg->isActiveAndEnabled()) return;
        engine.InvokeGuarded(*c, what, [c, arg, kind] {
            switch (kind) {
                case TriggerEvent::Kind::Enter: c->OnTriggerEnter(*arg); break;
                case TriggerEvent::Kind::Stay: c->OnTriggerStay(*arg); break;
                case TriggerEvent::Kind::Exit: c->OnTriggerExit(*arg); break;
            }
        });
    }
}

}  // namespace

// Delivers each event to both colliders' objects, then to the objects of their rigidbodies, up to
// four deliveries in all.
void WorldImpl::Dispatch() {
    std::vector<TriggerEvent> batch;
    // Swapping the list out leaves events empty and keeps this loop valid if a handler causes
    // events to change.
    batch.swap(events);
    for (const TriggerEvent& ev : batch) {
        // Run again before every delivery, since the handlers of the previous one may have
        // destroyed a collider or cost it its entry.
        auto alive = [&ev] {
            return ev.first && ev.second && ev.first->entry_ && ev.second->entry_ && !ev.first->isDestroyed() &&
                   !ev.second->isDestroyed();
        };
        if (!alive()) continue;
        Collider& a = *ev.first;
        Collider& b = *ev.second;
        Deliver(engine, a.gameObject(), b, ev.kind);
        if (!alive()) continue;
        Deliver(engine, b.gameObject(), a, ev.kind);
        if (!alive()) continue;
        // A body on the collider's own object was already reached by the delivery above; a second
        // one would call its handlers twice.
        if (Rigidbody* rb = b.attachedRigidbody(); rb && &rb->gameObject() != &b.gameObject())
            Deliver(engine, rb->gameObject(), a, ev.kind);
        if (!alive()) continue;
        if (Rigidbody* ra = a.attachedRigidbody(); ra && &ra->gameObject() != &a.gameObject())
            Deliver(engine, ra->gameObject(), b, ev.kind);
    }
}

}  // namespace engine::physics_detail
