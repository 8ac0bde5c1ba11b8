// The engine: owns the running scene's objects, runs the frame, keeps time.
//
// One frame, in this order:
//   1. systems poll window and input events (and may raise OnApplicationPause);
//   2. time: unscaledDeltaTime (capped at 1/3 s), deltaTime = that * timeScale, time, frameCount;
//   3. physics: fixed steps of fixedDeltaTime on accumulated scaled time (at most 8 a frame), each
//      preceded by FixedUpdate and followed by the systems' after-step work (trigger events);
//   4. Start for components not yet started, then Update;
//   5. routines waiting for a frame, for seconds, for a condition or an operation resume; then the
//      systems' per-frame work (tweens advance by deltaTime);
//   6. LateUpdate; systems render;
//   7. end-of-frame waits resume; deferred destroys flush; a requested scene switch happens;
//      systems' end-of-frame work (the preference store writes itself if it changed).
// Lists are never changed while walked: entries are cleared in place and compacted between
// phases; additions join at the next phase.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace engine {

class TypeRegistry;
class AssetDatabase;
class SceneBuilder;
struct RoutineState;
class AsyncOperation;
struct StagedScene;

// A platform module that takes part in the frame (physics, input, render, tweens, prefs…).
// Systems are owned by their creator and must be removed before they die.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnPollEvents() {}
    virtual void OnFixedStep(float fixedDeltaTime) {}
    virtual void OnAfterFixedStep() {}
    virtual void OnFrameUpdate(float deltaTime) {}
    virtual void OnRender() {}
    virtual void OnFrameEnd() {}
    // The running scene's objects are about to be destroyed for a scene switch.
    virtual void OnSceneUnloading() {}
    virtual void OnSceneLoaded(const std::string& sceneName) {}
};

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 1.0f / 60.0f;
    float timeScale = 1;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double realtimeSinceStartup = 0;
    long long frameCount = 0;
    float maximumDeltaTime = 1.0f / 3.0f;
    int maxFixedStepsPerFrame = 8;
    bool inFixedStep = false;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that the static services (Time, finds, Instantiate, scene loads) use.
    static Engine& Get();
    static Engine* TryGet();

    // Runs one frame of `unscaledDeltaTime` seconds of wall time (or the fixed frame time).
    void Frame(float unscaledDeltaTime);
    // Runs frames of `dt` until the predicate holds or `maxFrames` pass; returns whether it held.
    bool RunUntil(const std::function<bool()>& done, float dt, long long maxFrames);
    void RunFrames(int frames, float dt);

    TimeState& time() { return time_; }
    TypeRegistry& types() { return *types_; }
    AssetDatabase& assets() { return *assets_; }

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);

    // --- objects ---
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);
    // Deep copy of a template or a live object, with references inside the copied tree remapped
    // into the copy. Awake/OnEnable of the copy run inside the call.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    void Destroy(GameObject* object, float delaySeconds = 0);
    void Destroy(Component* component);
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);
    void DontDestroyOnLoad(GameObject* object);

    // Finds over active objects in hierarchy order (roots first, then breadth first).
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    GameObject* FindByName(std::string_view name) const;
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        VisitActive([&](GameObject& o) {
            if (!found) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        VisitActive([&](GameObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }

    // --- scenes ---
    // Where scene, prefab and config files live (the folder holding scenes/, prefabs/, config/).
    void SetAssetRoot(std::string root);
    const std::string& assetRoot() const { return assetRoot_; }
    const std::string& activeSceneName() const { return activeScene_; }
    // Takes effect at the end of the current frame.
    void LoadScene(std::string name);
    // Loads over several frames; switches at a frame's end. progress runs 0…1.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);
    // Loads a scene now (start-up and tests). Throws SceneError and leaves the running scene
    // untouched when the file is wrong.
    void LoadSceneNow(const std::string& name);
    // Loads a scene from JSON text now (tests); `origin` names it in errors.
    void LoadSceneFromText(const std::string& name, const std::string& json, const std::string& origin);

    // --- application ---
    void ApplicationPause(bool paused);
    void ApplicationQuit();

    // --- internals used by components, routines and the scene builder ---
    void InvokeGuarded(Component& component, const char* what, const std::function<void()>& fn);
    void RegisterRoutine(std::shared_ptr<RoutineState> routine);
    void ActivateTree(GameObject& root);
    // Wakes and enables the components of an active object that have not been yet.
    void WakeComponents(GameObject& object);
    void AdoptRoot(std::unique_ptr<GameObject> root, int index = -1);
    std::unique_ptr<GameObject> DetachFromParent(GameObject& object);
    void QueueStart(Component& component);
    void OnComponentEnabled(Component& component);
    void OnComponentDisabled(Component& component);
    // Runs OnDisable if the component is enabled and takes it off the frame lists.
    void DisableComponent(Component& component);
    void UnlistComponent(Component& component);

private:
    friend class GameObject;
    friend class Component;
    friend class SceneBuilder;
    friend class Transform;

    template <class F>
    void VisitActive(F&& visit) const {
        std::vector<GameObject*> level;
        for (auto& r : roots_)
            if (r->activeInHierarchy() && !r->isDestroyed()) level.push_back(r.get());
        std::vector<GameObject*> next;
        while (!level.empty()) {
            for (GameObject* o : level)
                if (!visit(*o)) return;
            next.clear();
            for (GameObject* o : level)
                for (auto& c : o->children())
                    if (c->activeInHierarchy() && !c->isDestroyed()) next.push_back(c.get());
            std::swap(level, next);
        }
    }

    // A live copy of `original` under `parent` (or a root), not yet activated.
    GameObject* AdoptCopy(const GameObject& original, Transform* parent);
    void RunFixedSteps();
    void RunStarts();
    void RunList(std::vector<Component*>& list, int Component::*slot, bool Component::*wants, void (Component::*fn)(),
                 const char* what);
    void ResumeRoutines(int phase);
    void FlushDestroys();
    void FreeTree(GameObject& object);
    void FreeComponent(Component& component);
    void SwitchSceneIfRequested();
    void SwitchTo(const std::string& name, StagedScene& staged);
    void UnloadSceneObjects();
    void Compact(std::vector<Component*>& list, int Component::*slot);

    TimeState time_;
    std::unique_ptr<TypeRegistry> types_;
    std::unique_ptr<AssetDatabase> assets_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> updateList_, lateUpdateList_, fixedUpdateList_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    struct PendingDestroy {
        Ref<Object> target;
        bool isComponent;
        double atTime;
    };
    std::vector<PendingDestroy> pendingDestroys_;
    double fixedAccumulator_ = 0;
    std::string assetRoot_ = "assets";
    std::string activeScene_;
    std::string requestedScene_;
    std::shared_ptr<AsyncOperation> pendingAsync_;
};

// Shorthands for the running engine, as game code writes them.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
void Destroy(GameObject* object, float delaySeconds = 0);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
void DontDestroyOnLoad(GameObject* object);

// "Newest wins" for controllers that keep one static instance: the older instance's object is
// destroyed at once (its OnDestroy runs before this returns), then `newcomer` becomes the
// instance. When the older object holds the newcomer (the same object or an ancestor), only the
// older component goes, since destroying the object would free the newcomer inside its own Awake.
void DestroyOlderInstance(Component& older, const Component& newcomer);
template <class T>
void TakeOverInstance(Ref<T>& instance, T* newcomer) {
    if (T* older = instance.get(); older && older != newcomer) DestroyOlderInstance(*older, *newcomer);
    instance = newcomer;
}

// Scaled and unscaled time of the running engine. During FixedUpdate, deltaTime is the fixed step.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static float time();
    static float unscaledTime();
    static double timeAsDouble();
    static float realtimeSinceStartup();
    static long long frameCount();
};

}  // namespace engine
