// Reuse of scene objects made from one template, for short-lived interface objects (the flying
// coins) that would otherwise be created and destroyed each time.
//
// An object counts as free while its own active flag is off: handing it out activates it, and its
// user deactivates it again when done (through ReturnObjectToPool, or simply SetActive(false)).
// The pool is a plain class; its owner keeps it. It holds handles, not the objects: the objects
// are ordinary scene objects owned by the scene, so a scene switch or a Destroy by someone else
// takes them away, and the pool then skips their handles.
#pragma once

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace Orvane::Utils {

class ObjectPool {
public:
    // Creates initialSize objects (none if it is 0 or less), each deactivated.
    ObjectPool(engine::GameObject* objectPrefab, int initialSize, engine::Transform* parent);

    engine::Ref<engine::GameObject> objectPrefab;
    // Every object this pool created, in creation order; only DestroyAllObjects removes any.
    std::vector<engine::Ref<engine::GameObject>> instantiatedObjects;
    // Where objects are attached when created or returned.
    engine::Ref<engine::Transform> parent;

    // A new object from the template under `parent`, keeping the template's local placement; it
    // comes back active, as created. Null (and nothing added) once the template is gone.
    engine::GameObject* CreateObject();

    // The first free object in creation order, or a new one; activated. The pool has no upper size.
    engine::GameObject* GetObject();
    // GetObject(), then moved under `newParent` keeping its local placement.
    engine::GameObject* GetObject(engine::Transform* newParent);
    template <class T>
    T* GetObject() {
        engine::GameObject* obj = GetObject();
        return obj ? obj->GetComponent<T>() : nullptr;
    }
    template <class T>
    T* GetObject(engine::Transform* newParent) {
        engine::GameObject* obj = GetObject(newParent);
        return obj ? obj->GetComponent<T>() : nullptr;
    }

    // Deactivates obj and moves it back under `parent`, keeping its local placement.
    void ReturnObjectToPool(engine::GameObject* obj);
    void ReturnAllObjectsToPool();
    // Destroys (at the end of the frame) every object the pool created and forgets them.
    void DestroyAllObjects();

    // An empty object named poolContainerName under containerParent, keeping its world placement.
    static engine::Transform* CreatePoolContainer(engine::Transform* containerParent, const std::string& poolContainerName);
};

}  // namespace Orvane::Utils
