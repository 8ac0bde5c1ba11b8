// Objects and handles.
//
// Every scene object, component and asset derives from Object and carries an instance id that is
// unique in the run (scene objects and components count up from 1, assets down from -1). Code that
// keeps something across frames holds a Ref<T>: it shares a small slot with its target, and the
// slot is cleared when the target is freed, so a Ref reads as null afterwards. A raw pointer lives
// for one call at most.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;

// Flags that mark runtime-made objects (reflection cameras, their textures) as hidden and never
// saved. Nothing is saved at run time and there is no editor, so they are recorded, not acted on.
enum class HideFlags : int {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

// Shared between an object and every Ref to it; the object clears `target` when it is freed.
struct ObjectSlot {
    Object* target = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    const std::shared_ptr<ObjectSlot>& slot() const { return slot_; }

    HideFlags hideFlags = HideFlags::None;

protected:
    // Assets take negative ids so that they never collide with scene objects.
    void MarkAsAsset();

private:
    std::shared_ptr<ObjectSlot> slot_;
    int instanceId_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit on purpose, as assigning a pointer to a handle is the common case
        if (target) slot_ = static_cast<const Object*>(target)->slot();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!slot_ || !slot_->target) return nullptr;
        return static_cast<T*>(slot_->target);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Handles compare by target; two null handles are equal.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    void reset() { slot_.reset(); }

private:
    std::shared_ptr<ObjectSlot> slot_;
};

}  // namespace engine
