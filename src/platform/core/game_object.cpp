/*
 * Builds objects around a Transform that stays first in the component list, then links children,
 * components and state changes to the engine. Objects flagged as templates take the same paths but
 * stop before activation or waking. Layer changes and attached components are reported through the
 * transform.
 */
#include "platform/core/game_object.h"

#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {

GameObject::GameObject(std::string name, bool asTemplate, std::unique_ptr<Transform> transform)
    : name_(std::move(name)), template_(asTemplate) {
    // The raw pointer is taken before ownership moves into components_, which leaves the local
    // pointer null.
    if (!transform) transform = std::make_unique<Transform>();
    transform_ = transform.get();
    transform->gameObject_ = this;
    if (Engine* e = Engine::TryGet()) transform->typeInfo_ = e->types().Find(typeid(*transform));
    components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Children first, then components in reverse, so nothing outlives what it hangs off.
    children_.clear();
    while (components_.size() > 1) components_.pop_back();
    // Only the Transform is left here, so transform_ stays valid while the other components are
    // destroyed.
    components_.clear();
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name, std::unique_ptr<Transform> transform) {
    return std::unique_ptr<GameObject>(new GameObject(std::move(name), true, std::move(transform)));
}

void GameObject::AppendChild(std::unique_ptr<GameObject> child) {
    assert(template_ && child->template_ && "AppendChild builds detached trees; use Transform::SetParent for scene objects");
    child->parent_ = this;
    children_.push_back(std::move(child));
}

GameObject* GameObject::Create(std::string name) { return Engine::Get().CreateGameObject(std::move(name)); }

GameObject* GameObject::Find(std::string_view name) { return Engine::Get().FindByName(name); }

void GameObject::SetLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "Layers are 0…31");
    if (layer_ == layer) return;
    layer_ = layer;
    transform_->NotifyObjectChanged();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    // A template just records the flag; activeInHierarchy_ is untouched.
    if (template_) return;
    Engine::Get().ActivateTree(*this);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    Engine* e = Engine::TryGet();
    // An explicit type wins; AddComponent passes null, so the runtime type is looked up, or stays
    // null without an engine.
    raw->typeInfo_ = type ? type : (e ? e->types().Find(typeid(*raw)) : nullptr);
    components_.push_back(std::move(component));
    transform_->NotifyObjectChanged();
    // Waking comes last, once the component has its owner, its type and its place in components_.
    if (!template_ && activeInHierarchy_ && e) e->WakeComponents(*this);
    return raw;
}

}  // namespace engine
