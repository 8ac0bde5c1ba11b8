// Small steps shared by the game controller's level-play and infinite-mode files.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

namespace Orvane::Game::detail {

// A missing scene reference skips only its own step.
inline void SetActiveIfSet(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}
inline void SetActiveIfSet(engine::Component* component, bool active) {
    if (component) component->gameObject().SetActive(active);
}

inline void ClearKinematic(engine::Rigidbody* body) {
    if (body) body->SetIsKinematic(false);
}

}  // namespace Orvane::Game::detail
