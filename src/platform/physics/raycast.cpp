// Ray queries against the current world, and the ray through a screen point.
#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace physics_detail {

namespace {

// Slab test in the box's own frame; the normal is that of the face the ray enters by.
bool RayBox(const btVector3& half, const btVector3& f, const btVector3& d, bool fromInside, btScalar& t,
            btVector3& normal) {
    // The times are fractions of d, clipped to the segment from 0 to 1. With half extent 1, a
    // start at x = -3 and d.x = 4, the x slab gives (-1 + 3) / 4 = 0.5 and (1 + 3) / 4 = 1, so the
    // ray enters at 0.5 with normal -x.
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces cannot be divided by d[i]: it misses if it starts
        // outside the slab, and otherwise the slab sets no limit.
        if (std::fabs(d[i]) < 1e-12f) {
            if (f[i] < -half[i] || f[i] > half[i]) return false;
            continue;
        }
        btScalar t1 = (-half[i] - f[i]) / d[i];
        btScalar t2 = (half[i] - f[i]) / d[i];
        // Going up the axis the ray enters by the low face, whose normal is negative. A swap means
        // it travels down and enters by the high face.
        btScalar s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > enter) {
            enter = t1;
            axis = i;
            sign = s;
        }
        leave = std::min(leave, t2);
        // The slab intervals do not overlap, or the box lies behind the start or beyond the end.
        if (enter > leave) return false;
    }
    // No slab was entered after fraction 0, so the start is in the box or on its surface. There is
    // no entry face, and the normal points back along the ray.
    if (axis < 0) {  // starts inside
        if (!fromInside) return false;
        t = 0;
        normal = -d.normalized();
        return true;
    }
    t = enter;
    normal = btVector3(0, 0, 0);
    normal[axis] = sign;
    return true;
}

// Entry of the ray f + t d into a sphere at c; false when it starts inside (unless asked).
bool RaySphere(const btVector3& c, btScalar r, const btVector3& f, const btVector3& d, bool fromInside, btScalar& t,
               btVector3& normal) {
    // Solves |m + t d| = r, with b as half the usual linear term. For radius 1 at the origin, a
    // start at x = -3 and d.x = 4: a = 16, b = -12, k = 8, disc = 16, and t = (12 - 4) / 16 = 0.5.
    btVector3 m = f - c;
    btScalar a = d.length2();
    btScalar b = m.dot(d);
    btScalar k = m.length2() - r * r;
    if (k <= 0) {
        if (!fromInside) return false;
        t = 0;
        normal = -d.normalized();
        return true;
    }
    // From outside, a ray heading away can never hit, and a zero-length one would divide by zero
    // below.
    if (b > 0 || a <= 0) return false;
    btScalar disc = b * b - a * k;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t > 1) return false;
    normal = (m + d * t).normalized();
    return true;
}

// A capsule: the segment from -h to +h along `axis`, swollen by r.
bool RayCapsule(int axis, btScalar h, btScalar r, const btVector3& f, const btVector3& d, bool fromInside, btScalar& t,
                btVector3& normal) {
    btVector3 top(0, 0, 0), bottom(0, 0, 0);
    top[axis] = h;
    bottom[axis] = -h;
    // Inside: nearest point of the segment within r.
    btScalar along = std::clamp(f[axis], -h, h);
    btVector3 nearest(0, 0, 0);
    nearest[axis] = along;
    if ((f - nearest).length2() <= r * r) {
        if (!fromInside) return false;
        t = 0;
        normal = -d.normalized();
        return true;
    }
    bool found = false;
    // Any valid hit has a fraction of at most 1, so 2 loses to the first one found.
    btScalar best = 2;
    btVector3 bestNormal;
    // The side: an infinite cylinder, kept where the hit lies between the caps.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    btScalar a = d[u] * d[u] + d[v] * d[v];
    // A ray running along the axis has no side hit to solve for; the caps decide it.
    if (a > 1e-12f) {
        btScalar b = f[u] * d[u] + f[v] * d[v];
        btScalar k = f[u] * f[u] + f[v] * f[v] - r * r;
        btScalar disc = b * b - a * k;
        if (disc >= 0) {
            // Only the two components across the axis count. With r = 0.5, a start 2.5 to the side
            // and d = 4 towards the axis, a = 16, b = -10, k = 6, disc = 4 and s = (10 - 2) / 16 =
            // 0.5.
            btScalar s = (-b - std::sqrt(disc)) / a;
            btScalar y = f[axis] + d[axis] * s;
            if (s >= 0 && s <= 1 && y >= -h && y <= h) {
                best = s;
                bestNormal = btVector3(0, 0, 0);
                bestNormal[u] = f[u] + d[u] * s;
                bestNormal[v] = f[v] + d[v] * s;
                bestNormal.normalize();
                found = true;
            }
        }
    }
    // Whole spheres will do for the caps: each lies within the capsule, so its entry cannot come
    // before the true surface, and the smallest fraction wins. The start is already known to be
    // outside both.
    for (const btVector3& c : {top, bottom}) {
        btScalar s;
        btVector3 n;
        if (RaySphere(c, r, f, d, false, s, n) && s < best) {
            best = s;
            bestNormal = n;
            found = true;
        }
    }
    if (!found) return false;
    t = best;
    normal = bestNormal;
    return true;
}

// The nearest hit of one shape no farther than `limit`; child names the compound child hit.
bool RayShape(const btCollisionObject& object, const btCollisionShape& shape, const btTransform& pose,
              const btVector3& from, const btVector3& to, btScalar limit, bool fromInside, btScalar& fraction,
              btVector3& normal, int& child) {
    btTransform inv = pose.inverse();
    btVector3 f = inv(from);
    // The offset is rotated but not normalized, and the pose has no scale, so a fraction found in
    // the shape's frame is also the fraction along the world ray.
    btVector3 d = inv.getBasis() * (to - from);
    btScalar t = 0;
    btVector3 n;
    bool hit = false;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            // Bullet stores the box shrunk by its collision margin; this call gives back the full
            // size.
            hit = RayBox(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), f, d, fromInside, t, n);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            hit = RaySphere(btVector3(0, 0, 0), static_cast<const btSphereShape&>(shape).getRadius(), f, d, fromInside, t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            hit = RayCapsule(c.getUpAxis(), c.getHalfHeight(), c.getRadius(), f, d, fromInside, t, n);
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            bool any = false;
            for (int i = 0; i < compound.getNumChildShapes(); ++i) {
                int ignored;
                if (RayShape(object, *compound.getChildShape(i), pose * compound.getChildTransform(i), from, to, limit,
                             fromInside, fraction, normal, ignored)) {
                    // Each hit lowers the limit for the remaining children, so the nearest one
                    // stays. The child index is taken at this level, and what the nested call
                    // reports is ignored.
                    limit = fraction;
                    child = i;
                    any = true;
                }
            }
            return any;
        }
        case EMPTY_SHAPE_PROXYTYPE:
            return false;
        default: {
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            // Starting from the limit makes Bullet drop anything farther than the best hit so far.
            cb.m_closestHitFraction = limit;
            cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
            a.setOrigin(from);
            b.setOrigin(to);
            btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&object), &shape, pose, cb);
            if (!cb.hasHit() || cb.m_closestHitFraction > limit) return false;
            fraction = cb.m_closestHitFraction;
            normal = cb.m_hitNormalWorld;
            child = -1;
            return true;
        }
    }
    if (!hit || t > limit) return false;
    fraction = t;
    // The analytic tests answer in the shape's frame, so the normal is turned back into world
    // space.
    normal = pose.getBasis() * n;
    child = -1;
    return true;
}

struct BroadphaseRay : btBroadphaseRayCallback {
    BroadphaseRay(const btVector3& from, const btVector3& to, RayQuery& q) : from(from), to(to), query(q) {
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            // A zero component would divide by zero, so a huge value stands in for its inverse. A
            // ray from the origin to (0, 0, 5) gets 1 for z, large values for x and y, and a
            // length of 5 in m_lambda_max.
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the very start.
        if (query.closest <= 0) return false;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!query.Accept(*object)) return true;
        btScalar fraction;
        btVector3 normal;
        int child = -1;
        if (RayShape(*object, *object->getCollisionShape(), object->getWorldTransform(), from, to, query.closest,
                     query.hitFromInside, fraction, normal, child))
            query.Take(*object, child, fraction, normal);
        return true;
    }
    btVector3 from, to;
    RayQuery& query;
};

}  // namespace

void CastRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayQuery& query) {
    // A ray without length has no direction to normalize, so it reports nothing.
    if ((to - from).length2() <= 0) return;
    BroadphaseRay ray(from, to, query);
    world.getBroadphase()->rayTest(from, to, ray);
}

}  // namespace physics_detail

namespace {

// Bullet's rays need an end; "infinite" means far beyond any city.
constexpr float kFarthest = 1e5f;

struct Query : physics_detail::RayQuery {
    Query(const physics_detail::WorldImpl& w, int mask, bool triggers, bool all)
        : world(w), layerMask(mask), hitTriggers(triggers), collectAll(all) {}

    bool Accept(const btCollisionObject& o) const override {
        if (!o.getUserPointer()) return false;
        // Triggers have no contact response, so they are let through only when the caller asked
        // for them.
        return hitTriggers || o.hasContactResponse();
    }
    void Take(const btCollisionObject& o, int child, btScalar fraction, const btVector3& normal) override {
        Collider* c = world.Resolve(&o, child);
        // The mask has one bit per layer: layer 3 passes a mask of 8, because 8 shifted right by 3
        // is 1, and -1 passes every layer. A rejected collider returns before closest changes, so
        // it does not hide other objects behind it.
        if (!c || !((layerMask >> c->gameObject().layer()) & 1)) return;
        if (collectAll) {
            // closest is left alone here, so objects farther along the ray are still tested.
            hits.push_back({c, fraction, normal});
            return;
        }
        closest = fraction;
        hits.assign(1, {c, fraction, normal});
    }

    struct Hit {
        Collider* collider;
        btScalar fraction;
        btVector3 normal;
    };
    const physics_detail::WorldImpl& world;
    int layerMask;
    bool hitTriggers;
    bool collectAll;
    std::vector<Hit> hits;
};

std::vector<RaycastHit> Cast(PhysicsWorld& w, const Ray& ray, float maxDistance, int layerMask,
                             QueryTriggerInteraction triggers, bool all) {
    w.Flush();
    std::vector<RaycastHit> out;
    Vector3 dir = ray.direction.normalized();
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    if (dir == Vector3::zero() || !(maxDistance > 0)) return out;
    float length = std::min(maxDistance, kFarthest);
    Query q(w.impl(), layerMask, triggers == QueryTriggerInteraction::Collide, all);
    physics_detail::CastRay(w.impl().world, ToBt(ray.origin), ToBt(ray.origin + dir * length), q);
    for (auto& h : q.hits) {
        RaycastHit hit;
        hit.collider = h.collider;
        // The fraction becomes world units: 0.25 of a 200-unit ray is a distance of 50.
        hit.distance = h.fraction * length;
        hit.point = ray.origin + dir * hit.distance;
        hit.normal = FromBt(h.normal).normalized();
        out.push_back(hit);
    }
    // The broadphase does not report objects in order of distance.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

}  // namespace

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers) {
    auto hits = Cast(*this, ray, maxDistance, layerMask, triggers, false);
    // On a miss the caller's hit is left untouched.
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) {
    return Cast(*this, ray, maxDistance, layerMask, triggers, true);
}

Ray ScreenPointToRay(const CameraView& camera, Vector2 screenPoint) {
    const Rect& r = camera.pixelRect;
    // An empty viewport counts as one pixel, which avoids dividing by zero.
    float w = r.width > 0 ? r.width : 1;
    float h = r.height > 0 ? r.height : 1;
    // Maps the viewport to -1..1: x = 960 in a width of 1280 gives 2 * 960 / 1280 - 1 = 0.5,
    // halfway from the centre to the right edge.
    float nx = 2 * (screenPoint.x - r.x) / w - 1;
    float ny = 2 * (screenPoint.y - r.y) / h - 1;
    float aspect = w / h;
    Ray ray;
    if (camera.orthographic) {
        // Orthographic rays are parallel, so the screen point moves the origin and not the
        // direction. With size 5 and a 16:9 view, nx = 0.5 starts about 4.44 units to the right.
        Vector3 local(nx * camera.orthographicSize * aspect, ny * camera.orthographicSize, camera.nearClipPlane);
        ray.origin = camera.position + camera.rotation * local;
        ray.direction = (camera.rotation * Vector3::forward()).normalized();
        return ray;
    }
    float tanHalf = Mathf::Tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
    // This point lies at depth 1, so multiplying by nearClipPlane puts the origin exactly on the
    // near plane. A field of view of 60 degrees gives tanHalf of about 0.577.
    Vector3 local(nx * tanHalf * aspect, ny * tanHalf, 1);
    ray.origin = camera.position + camera.rotation * (local * camera.nearClipPlane);
    ray.direction = (camera.rotation * local).normalized();
    return ray;
}

Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::current();
    // Without a world this returns the same gravity a new world starts with.
    return w ? w->gravity() : Vector3(0, -9.81f, 0);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w && w->Raycast(ray, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    return Raycast(Ray{origin, direction.normalized()}, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->RaycastAll(ray, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

bool Physics::RaycastFromScreen(const CameraView& camera, Vector2 screenPoint, RaycastHit& hit, int layerMask) {
    Ray ray = ScreenPointToRay(camera, screenPoint);
    // The ray starts on the near plane, so that distance is taken off: 1000 - 0.3 leaves 999.7.
    // Planes that leave no range fall back to infinity, which Cast cuts to kFarthest.
    float range = camera.farClipPlane - camera.nearClipPlane;
    return Raycast(ray, hit, range > 0 ? range : Mathf::Infinity, layerMask);
}

}  // namespace engine
