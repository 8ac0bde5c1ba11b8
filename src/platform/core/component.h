// Components: the behaviour attached to scene objects.
//
// Lifecycle, exactly these callbacks, called by the engine only:
//   Awake        once, when the component's object is first active in the hierarchy (at creation,
//                or on its first activation); it runs even if the component itself is disabled.
//   OnEnable     each time the component becomes active and enabled (right after Awake the first
//                time); OnDisable on each real change back.
//   Start        once, before the component's first Update, in the order the components woke.
//   FixedUpdate  before each physics step; Update, LateUpdate every frame.
//   OnDestroy    when it is freed (only if it ever woke).
// A callback that throws is logged with the object and component and ends only that callback.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class TypeInfo;
class Coroutine;
class Routine;
struct RoutineState;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    // The component's own flag. Components without a meaningful flag (Transform) keep it true.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Awake has run, the object is active in the hierarchy and the component is enabled.
    bool isActiveAndEnabled() const { return enabledState_; }
    // Destroy was called on it or its object.
    bool isDestroyed() const { return destroyed_; }
    // The registered type, or null for a type that was never registered.
    const TypeInfo* typeInfo() const { return typeInfo_; }
    // Registered type name (or the C++ name when unregistered); used in logs.
    std::string TypeName() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Routines run on this component; they stop when its object is deactivated or destroyed
    // (disabling the component does not stop them).
    Coroutine StartCoroutine(Routine routine);
    Coroutine StartCoroutine(std::string_view registeredName);
    void StopCoroutine(const Coroutine& handle);
    void StopCoroutine(std::string_view registeredName);
    void StopAllCoroutines();

    // Lifecycle callbacks. The defaults of the per-frame ones tell the engine that the type does
    // not use them, so it is taken off that frame list.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { wantsFixedUpdate_ = false; }
    virtual void Update() { wantsUpdate_ = false; }
    virtual void LateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnWillRenderObject() { wantsWillRenderObject_ = false; }
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

    // False once the default OnWillRenderObject ran: cameras stop calling it for this component.
    bool wantsWillRenderObject() const { return wantsWillRenderObject_; }

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneBuilder;

    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool awake_ = false;
    bool enabledState_ = false;  // OnEnable has run without a matching OnDisable
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;  // Destroy was called: no further callbacks
    bool wantsUpdate_ = true;
    bool wantsLateUpdate_ = true;
    bool wantsFixedUpdate_ = true;
    bool wantsWillRenderObject_ = true;
    // Positions in the engine's frame lists (-1 when absent), so removal is O(1).
    int updateSlot_ = -1;
    int lateUpdateSlot_ = -1;
    int fixedUpdateSlot_ = -1;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

// Behaviour is the usual name for a component with an enabled flag; every component has one here.
using Behaviour = Component;
using MonoBehaviour = Component;

}  // namespace engine
