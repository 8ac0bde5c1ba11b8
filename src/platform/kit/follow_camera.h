// The kit's follow camera: stays `distance` behind and `height` above its target, easing
// towards that place and looking at a point `lookHeight` above the target. It moves in
// LateUpdate, after the target's physics has moved it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {

class FollowCamera : public Component {
public:
    static void Reflect(Reflector<FollowCamera>& r);
    Ref<Transform> target;
    float distance = 12;
    float height = 5;
    float lookHeight = 1.5f;
    float damping = 4;  // 1/s: how quickly it catches up

    void OnEnable() override;
    void LateUpdate() override;

private:
    void Place(float t);
};

}  // namespace engine
