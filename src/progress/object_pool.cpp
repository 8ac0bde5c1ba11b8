/*
 * Serves requests by scanning a list of handles in order and grows the list by one when no entry
 * is free. The object's own active flag is the only record of use, so there is no separate free
 * list to keep in step. Dead handles keep their place and are passed over until DestroyAllObjects
 * clears the list.
 */
#include "progress/object_pool.h"

#include "platform/core/engine.h"

namespace Orvane::Utils {

namespace {

// An entry whose object was freed, or is marked for destruction at this frame's end, can never
// be handed out or returned again.
engine::GameObject* Live(const engine::Ref<engine::GameObject>& ref) {
    engine::GameObject* obj = ref.get();
    return obj && !obj->isDestroyed() ? obj : nullptr;
}

}  // namespace

ObjectPool::ObjectPool(engine::GameObject* objectPrefab, int initialSize, engine::Transform* parent)
    : objectPrefab(objectPrefab), parent(parent) {
    // CreateObject hands back an active object, which GetObject would take for one in use, so each
    // is switched off here.
    for (int i = 0; i < initialSize; ++i)
        if (engine::GameObject* obj = CreateObject()) obj->SetActive(false);
}

engine::GameObject* ObjectPool::CreateObject() {
    engine::GameObject* prefab = objectPrefab.get();
    if (!prefab) return nullptr;
    engine::GameObject* obj = engine::Instantiate(*prefab, parent.get());
    instantiatedObjects.emplace_back(obj);
    return obj;
}

engine::GameObject* ObjectPool::GetObject() {
    engine::GameObject* found = nullptr;
    for (const auto& ref : instantiatedObjects) {
        engine::GameObject* obj = Live(ref);
        if (obj && !obj->activeSelf()) {
            found = obj;
            break;
        }
    }
    // Creation waits until the loop has ended, because emplace_back may reallocate the vector
    // being walked. With entries destroyed, active and inactive, the third is reused; with all
    // active, a fourth is made.
    if (!found) found = CreateObject();
    if (found) found->SetActive(true);
    return found;
}

engine::GameObject* ObjectPool::GetObject(engine::Transform* newParent) {
    engine::GameObject* obj = GetObject();
    // The object is already active when it changes parent.
    if (obj) obj->transform().SetParent(newParent, false);
    return obj;
}

void ObjectPool::ReturnObjectToPool(engine::GameObject* obj) {
    if (!obj || obj->isDestroyed()) return;
    obj->SetActive(false);
    obj->transform().SetParent(parent.get(), false);
}

void ObjectPool::ReturnAllObjectsToPool() {
    // Index walk over a snapshot count: a deactivation callback may ask the pool for an object.
    const size_t count = instantiatedObjects.size();
    // Live turns a dead handle into null, which ReturnObjectToPool ignores. If a callback adds a
    // fourth entry to three, the index stays valid and the walk still stops after the third.
    for (size_t i = 0; i < count; ++i) ReturnObjectToPool(Live(instantiatedObjects[i]));
}

void ObjectPool::DestroyAllObjects() {
    for (const auto& ref : instantiatedObjects) engine::Destroy(ref.get());
    // The objects last until the end of the frame, but with the handles gone the next GetObject
    // creates a new one.
    instantiatedObjects.clear();
}

engine::Transform* ObjectPool::CreatePoolContainer(engine::Transform* containerParent,
                                                   const std::string& poolContainerName) {
    // No pool is touched here; the caller passes the result to a constructor as parent.
    engine::GameObject* container = engine::GameObject::Create(poolContainerName);
    container->transform().SetParent(containerParent, true);
    return &container->transform();
}

}  // namespace Orvane::Utils
