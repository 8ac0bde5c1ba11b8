#include "platform/kit/follow_camera.h"

#include "platform/core/engine.h"

namespace engine {

void FollowCamera::Place(float t) {
    Transform* tg = target.get();
    if (!tg) return;
    Vector3 back = tg->forward();
    back.y = 0;
    back = back.sqrMagnitude() > 1e-6f ? back.normalized() : Vector3::forward();
    const Vector3 want = tg->position() - back * distance + Vector3::up() * height;
    transform().SetPosition(Vector3::Lerp(transform().position(), want, t));
    const Vector3 look = tg->position() + Vector3::up() * lookHeight - transform().position();
    if (look.sqrMagnitude() > 1e-6f) transform().SetRotation(Quaternion::LookRotation(look.normalized()));
}

// A camera switched on snaps into place rather than sweeping in from where it was left.
void FollowCamera::OnEnable() { Place(1); }

void FollowCamera::LateUpdate() { Place(damping * Time::deltaTime()); }

}  // namespace engine
