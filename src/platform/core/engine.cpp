/*
 * Keeps the tree of game objects and runs it frame by frame: waking and freeing objects, calling
 * component callbacks in a fixed order, resuming routines and switching scenes. Creation links an
 * object into the tree and then activates it, which wakes its components and enters them in the
 * start queue and the per-frame lists that Frame walks. Destroy marks and queues, and
 * FlushDestroys frees near the frame's end; DestroyImmediate frees on the spot. Because a callback
 * may free objects, loops around callbacks hold Refs, which turn null, or re-read lists by index.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"

namespace engine {
namespace {
// Set by the constructor and cleared as the destructor's last step, so teardown callbacks can
// still use Engine::Get().
Engine* g_engine = nullptr;

std::string Describe(Component& c) { return c.TypeName() + " on '" + c.gameObject().name() + "'"; }

// Every callback goes through here: an exception ends only that callback.
template <class F>
void Guard(Component& c, const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Exception in ") + what + " of " + Describe(c) + ": " + e.what());
    } catch (...) {
        Debug::LogError(std::string("Exception in ") + what + " of " + Describe(c));
    }
}

// Lists a parent before its children, which is the order FreeTree's callbacks follow. The entries
// are Refs because one of those callbacks may free an object further along.
void CollectDepthFirst(GameObject& o, std::vector<Ref<GameObject>>& out) {
    out.push_back(&o);
    for (auto& c : o.children()) CollectDepthFirst(*c, out);
}
}  // namespace

// AssetDatabase only stores the reference it is given, so it can take *this while the engine is
// still being constructed.
Engine::Engine() : types_(std::make_unique<TypeRegistry>()), assets_(std::make_unique<AssetDatabase>(*this)) {
    assert(!g_engine && "Only one Engine may exist at a time");
    g_engine = this;
    types_->Register<Transform>("Transform");
}

// Frees every root, including those kept across scene loads. The roots are copied as Refs first,
// since FreeTree removes entries from roots_ and a teardown callback may free another root. Assets
// go after the objects that may use them, but while the global pointer is still set, because
// ~Component unlists itself through TryGet.
Engine::~Engine() {
    std::vector<Ref<GameObject>> roots;
    for (auto& r : roots_) roots.push_back(r.get());
    for (auto& r : roots)
        if (r) FreeTree(*r);
    roots_.clear();
    routines_.clear();
    assets_.reset();
    g_engine = nullptr;
}

// The assert vanishes in builds with NDEBUG, so the caller must be sure an engine exists; TryGet
// is for code that may run without one.
Engine& Engine::Get() {
    assert(g_engine && "No Engine exists: create one (tests: engine::Engine engine;)");
    return *g_engine;
}
Engine* Engine::TryGet() { return g_engine; }

// Adding a system twice has no effect, so its hooks run once per phase. The engine does not own
// the pointer: remove a system before freeing it.
void Engine::AddSystem(EngineSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}
void Engine::RemoveSystem(EngineSystem* system) { std::erase(systems_, system); }

// Lets Component share Guard, which is local to this source file.
void Engine::InvokeGuarded(Component& component, const char* what, const std::function<void()>& fn) {
    Guard(component, what, fn);
}

// ---- frame ------------------------------------------------------------------------------------

void Engine::Frame(float unscaledDeltaTime) {
    // The size is read anew on each turn, so a hook may add a system while the loop runs.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnPollEvents();

    TimeState& t = time_;
    // A stall is cut to maximumDeltaTime so that the game does not jump, while
    // realtimeSinceStartup takes the raw value. With a cap of 0.1, a timeScale of 0.5 and a stall
    // of 2 s, deltaTime is 0.05, unscaledTime grows by 0.1 and realtimeSinceStartup by 2.
    t.unscaledDeltaTime = std::min(std::max(unscaledDeltaTime, 0.0f), t.maximumDeltaTime);
    t.deltaTime = t.unscaledDeltaTime * t.timeScale;
    t.time += t.deltaTime;
    t.unscaledTime += t.unscaledDeltaTime;
    t.realtimeSinceStartup += unscaledDeltaTime;
    t.frameCount += 1;

    // Fixed steps run before Update, so Update sees their results. A component whose Start is
    // still queued is passed over in them, because RunList requires started_; RunStarts then makes
    // it ready for this frame's Update.
    RunFixedSteps();
    RunStarts();
    RunList(updateList_, &Component::updateSlot_, &Component::wantsUpdate_, &Component::Update, "Update");
    // Phase 5 resumes waits on frames, time, conditions, operations and other routines. Phase 7,
    // after rendering, resumes only the end-of-frame waits.
    ResumeRoutines(5);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameUpdate(t.deltaTime);
    RunList(lateUpdateList_, &Component::lateUpdateSlot_, &Component::wantsLateUpdate_, &Component::LateUpdate,
            "LateUpdate");
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnRender();
    ResumeRoutines(7);
    // Freeing and scene switching come here, when none of Frame's own loops over components or
    // routines is running.
    FlushDestroys();
    SwitchSceneIfRequested();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameEnd();
}

// Tests done before each frame and once more after the last, so a condition met by the final frame
// still counts. With maxFrames 0 no frame runs and the result is simply done().
bool Engine::RunUntil(const std::function<bool()>& done, float dt, long long maxFrames) {
    for (long long i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame(dt);
    }
    return done();
}

void Engine::RunFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Frame(dt);
}

void Engine::RunFixedSteps() {
    TimeState& t = time_;
    // Time short of a whole step is carried to the next frame. With steps of 0.02 and frames of
    // 0.05, the first frame runs two steps and keeps 0.01, and the second has 0.06 and runs three,
    // if the step budget allows.
    fixedAccumulator_ += t.deltaTime;
    int steps = 0;
    // A small tolerance keeps 60 frames of 1/60 s at 60 steps despite float rounding.
    while (fixedAccumulator_ + 1e-7 >= t.fixedDeltaTime && steps < t.maxFixedStepsPerFrame) {
        fixedAccumulator_ -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        // While this is set, Time::deltaTime returns the fixed step, for FixedUpdate as well as
        // the OnFixedStep hooks.
        t.inFixedStep = true;
        RunList(fixedUpdateList_, &Component::fixedUpdateSlot_, &Component::wantsFixedUpdate_, &Component::FixedUpdate,
                "FixedUpdate");
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFixedStep(t.fixedDeltaTime);
        t.inFixedStep = false;
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnAfterFixedStep();
        ++steps;
    }
    // Falling behind by more than the step budget drops the rest instead of spiralling.
    if (steps == t.maxFixedStepsPerFrame && fixedAccumulator_ > t.fixedDeltaTime) fixedAccumulator_ = 0;
    // The tolerance can admit a step slightly early and leave a tiny negative remainder, which is
    // cleared here.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void Engine::RunStarts() {
    // Components enabled by a Start get theirs in the same phase, so they still update this frame.
    for (int pass = 0; pass < 16 && !startQueue_.empty(); ++pass) {
        std::vector<Ref<Component>> batch;
        // Swapped out because a Start may enable components, which appends to startQueue_. The
        // limit of 16 passes bounds a chain of Starts that keep waking others; what is left waits
        // for the next frame.
        batch.swap(startQueue_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared even if Start is skipped below, so a component disabled in the meantime can
            // be queued again when it is next enabled.
            c->startQueued_ = false;
            if (c->started_ || c->destroyed_ || !c->enabledState_) continue;
            // Set before the call, so a Start that throws is not run a second time.
            c->started_ = true;
            Guard(*c, "Start", [c] { c->Start(); });
        }
    }
}

// Serves all three per-frame lists; slot and wants select the component fields that belong to the
// list. The count is fixed up front, so a component enabled during the walk is first called on the
// next one. Components leaving meanwhile become null entries, which keeps the indexes valid until
// Compact.
void Engine::RunList(std::vector<Component*>& list, int Component::*slot, bool Component::*wants,
                     void (Component::*fn)(), const char* what) {
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c || c->destroyed_ || !c->enabledState_ || !c->started_) continue;
        Guard(*c, what, [c, fn] { (c->*fn)(); });
        // The call may have freed c (its entry is then already null).
        if (list[i] == c && !(c->*wants)) {
            // The default callback cleared the wants flag. OnComponentEnabled tests the same flag,
            // so enabling the component again does not put it back on the list.
            list[i] = nullptr;
            c->*slot = -1;
        }
    }
    Compact(list, slot);
}

// Closes the gaps in place, keeping the order, and renews each slot, since UnlistComponent finds
// its entry by it. [A, null, C] becomes [A, C], and C's slot goes from 2 to 1.
void Engine::Compact(std::vector<Component*>& list, int Component::*slot) {
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[out] = list[i];
        list[out]->*slot = static_cast<int>(out);
        ++out;
    }
    list.resize(out);
}

void Engine::RegisterRoutine(std::shared_ptr<RoutineState> routine) { routines_.push_back(std::move(routine)); }

void Engine::ResumeRoutines(int phase) {
    // Routines registered during the pass wait for the next one. Finished ones are erased only
    // after the loop, so the indexes stay valid.
    const size_t count = routines_.size();
    const long long frame = time_.frameCount;
    for (size_t i = 0; i < count; ++i) {
        // A copy of the pointer, because a resumed body may start another routine and make
        // routines_ reallocate.
        std::shared_ptr<RoutineState> s = routines_[i];
        if (s->done || s->running) continue;
        bool ready = false;
        if (phase == 7) {
            // waitFrame is not looked at here, so an end-of-frame wait begun in this frame's
            // Update still ends in this frame.
            ready = s->wait == WaitKind::EndOfFrame;
        } else if (s->waitFrame < frame) {
            // waitFrame must lie before the current frame, which keeps a wait stamped with this
            // frame from ending in it.
            switch (s->wait) {
                case WaitKind::NextFrame: ready = true; break;
                // The tolerance absorbs rounding in the summed frame times. The clock is the
                // scaled one, so these waits stand still while timeScale is 0.
                case WaitKind::Seconds: ready = time_.time + 1e-9 >= s->resumeAt; break;
                case WaitKind::Until:
                    try {
                        ready = s->until && s->until();
                    } catch (const std::exception& e) {
                        Debug::LogError(std::string("Exception in a routine's wait condition: ") + e.what());
                        // Without the stop, a condition that keeps throwing would be tried and
                        // logged again every frame.
                        s->Stop();
                    }
                    break;
                case WaitKind::Operation: ready = !s->operation || s->operation->isDone; break;
                case WaitKind::Routine: {
                    // Only a weak reference is held: if the awaited routine is already gone, the
                    // wait ends as if it had finished.
                    auto a = s->awaited.lock();
                    ready = !a || a->done;
                    break;
                }
                default: break;
            }
        }
        if (ready) s->Resume();
    }
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
}

// ---- activation -------------------------------------------------------------------------------

void Engine::ActivateTree(GameObject& root) {
    // A template tree stays inactive, so its components do not wake.
    if (root.template_) return;
    std::vector<Ref<GameObject>> turnedOn, turnedOff;
    // Flags first, for the whole subtree, so every callback below sees the final state.
    auto mark = [&](auto& self, GameObject& o, bool parentActive) -> void {
        // An object is active only if it and all its ancestors are switched on. One being freed
        // counts as off, so a teardown callback cannot wake it again.
        bool now = parentActive && o.activeSelf_ && !o.freeing_;
        if (now != o.activeInHierarchy_) {
            o.activeInHierarchy_ = now;
            (now ? turnedOn : turnedOff).push_back(&o);
        }
        for (auto& c : o.children_) self(self, *c, now);
    };
    // The state above root is taken as it stands, so the parent must be up to date. An object
    // without a parent counts as being under an active one.
    mark(mark, root, root.parent_ ? root.parent_->activeInHierarchy_ : true);

    for (auto& ref : turnedOff) {
        GameObject* o = ref.get();
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            DisableComponent(*c);
            // OnDisable may have removed c, so its place in the list is checked before c is used
            // again. Routines are stopped here and not in DisableComponent, because disabling a
            // component alone leaves them running.
            if (i < o->components_.size() && o->components_[i].get() == c) c->StopAllCoroutines();
        }
    }
    for (auto& ref : turnedOn) {
        // An earlier callback in this loop may have freed the object or switched it off again; it
        // is then skipped.
        GameObject* o = ref.get();
        if (o && o->activeInHierarchy_) WakeComponents(*o);
    }
}

void Engine::WakeComponents(GameObject& o) {
    Ref<GameObject> keep(&o);
    // By index over a count taken now: a component added by Awake wakes inside its own AddComponent.
    const size_t count = o.components_.size();
    for (size_t i = 0; i < count && keep && i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->destroyed_) continue;
        Ref<Component> alive(c);
        if (!c->awake_) {
            // Set before the call, so Awake runs once even if it throws or leads back here by
            // activating its object.
            c->awake_ = true;
            Guard(*c, "Awake", [c] { c->Awake(); });
        }
        // Awake may have freed the component or its object, or switched the object off. In the
        // last case the remaining components still have awake_ false and wake on the next
        // activation.
        if (!alive || !keep || !o.activeInHierarchy_) return;
        if (c->enabled_ && !c->enabledState_ && !c->destroyed_) {
            c->enabledState_ = true;
            Guard(*c, "OnEnable", [c] { c->OnEnable(); });
            // OnEnable may itself free or disable the component, which then must not go on the
            // lists.
            if (alive && c->enabledState_) OnComponentEnabled(*c);
        }
    }
}

// Queues Start and enters the component in the frame lists it still wants. A slot of -1 means not
// listed, and the test for it prevents a double entry. An entry added during a RunList lands
// beyond the count taken there.
void Engine::OnComponentEnabled(Component& c) {
    QueueStart(c);
    auto add = [&c](std::vector<Component*>& list, int Component::*slot, bool wants) {
        if (wants && c.*slot < 0) {
            c.*slot = static_cast<int>(list.size());
            list.push_back(&c);
        }
    };
    add(updateList_, &Component::updateSlot_, c.wantsUpdate_);
    add(lateUpdateList_, &Component::lateUpdateSlot_, c.wantsLateUpdate_);
    add(fixedUpdateList_, &Component::fixedUpdateSlot_, c.wantsFixedUpdate_);
}

void Engine::OnComponentDisabled(Component& c) { UnlistComponent(c); }

// enabledState_ gates the callback, so OnDisable runs once for each time the component was
// enabled, however many teardown paths lead here.
void Engine::DisableComponent(Component& c) {
    if (!c.enabledState_) return;
    // The state flips first, so a callback that re-enters sees the component as disabled.
    c.enabledState_ = false;
    UnlistComponent(c);
    Guard(c, "OnDisable", [&c] { c.OnDisable(); });
}

// Entries are set to null and not erased, because a RunList may be walking the list. The start
// queue needs no change: RunStarts passes over components that are no longer enabled.
void Engine::UnlistComponent(Component& c) {
    auto drop = [&c](std::vector<Component*>& list, int Component::*slot) {
        int i = c.*slot;
        if (i >= 0 && i < static_cast<int>(list.size()) && list[i] == &c) list[i] = nullptr;
        c.*slot = -1;
    };
    drop(updateList_, &Component::updateSlot_);
    drop(lateUpdateList_, &Component::lateUpdateSlot_);
    drop(fixedUpdateList_, &Component::fixedUpdateSlot_);
}

// startQueued_ keeps a component that is switched off and on before its Start from being queued
// twice.
void Engine::QueueStart(Component& c) {
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.push_back(&c);
    }
}

// ---- creation and destruction -----------------------------------------------------------------

void Engine::AdoptRoot(std::unique_ptr<GameObject> root, int index) {
    // A null parent is how DetachFromParent knows to search roots_. An index that is negative or
    // beyond the end appends.
    root->parent_ = nullptr;
    if (index < 0 || index > static_cast<int>(roots_.size())) roots_.push_back(std::move(root));
    else roots_.insert(roots_.begin() + index, std::move(root));
}

// Moves ownership from the parent's list, or from roots_, to the caller; dropping the result frees
// the whole subtree. Returns null when the object is in neither, as with a prefab root, which the
// asset database owns.
std::unique_ptr<GameObject> Engine::DetachFromParent(GameObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &o) {
            std::unique_ptr<GameObject> owned = std::move(*it);
            list.erase(it);
            o.parent_ = nullptr;
            return owned;
        }
    }
    return nullptr;
}

GameObject* Engine::CreateGameObject(std::string name, GameObject* parent) {
    std::unique_ptr<GameObject> o(new GameObject(std::move(name), false, nullptr));
    GameObject* raw = o.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(o));
    } else {
        AdoptRoot(std::move(o));
    }
    // Activation comes after linking, because it reads the parent's state to decide whether the
    // new object is active.
    ActivateTree(*raw);
    return raw;
}

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
    GameObject* copy = AdoptCopy(original, parent);
    ActivateTree(*copy);
    return copy;
}

GameObject* Engine::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    GameObject* copy = AdoptCopy(original, parent);
    // Placement before activation, so Awake sees where the copy stands.
    copy->transform().SetPositionAndRotation(position, rotation);
    ActivateTree(*copy);
    return copy;
}

// The part both Instantiate forms share: clones, renames and links the copy without activating it,
// so the caller can still place it. An original named "Bus" gives "Bus(Clone)".
GameObject* Engine::AdoptCopy(const GameObject& original, Transform* parent) {
    std::unique_ptr<GameObject> copy = SceneBuilder::Clone(*this, original);
    GameObject* raw = copy.get();
    raw->SetName(original.name() + "(Clone)");
    SceneBuilder::MakeLive(*raw);
    if (parent) {
        raw->parent_ = &parent->gameObject();
        parent->gameObject().children_.push_back(std::move(copy));
    } else {
        AdoptRoot(std::move(copy));
    }
    return raw;
}

void Engine::Destroy(GameObject* o, float delaySeconds) {
    if (!o || o->freeing_ || o->template_) return;
    if (delaySeconds > 0) {
        // The delay runs on scaled time, so a timeScale of 0 holds it. The object is not marked
        // yet: it keeps getting callbacks until it is due, and a second Destroy without delay can
        // still free it sooner.
        pendingDestroys_.push_back({o, false, time_.time + delaySeconds});
        return;
    }
    // Already marked, by its own Destroy or by that of an object above it, so a teardown is on its
    // way.
    if (o->destroyed_) return;
    // From now on nothing below o receives callbacks; teardown happens at the frame's end.
    auto mark = [](auto& self, GameObject& g) -> void {
        g.destroyed_ = true;
        for (auto& c : g.components_) c->destroyed_ = true;
        for (auto& ch : g.children_) self(self, *ch);
    };
    mark(mark, *o);
    pendingDestroys_.push_back({o, false, 0});
}

// The mark makes RunStarts, RunList and WakeComponents pass over the component at once. OnDisable
// and OnDestroy still follow, when FlushDestroys hands it to FreeComponent.
void Engine::Destroy(Component* c) {
    if (!c || c->destroyed_) return;
    assert(c != &c->gameObject().transform() && "A transform goes with its object: destroy the object");
    c->destroyed_ = true;
    pendingDestroys_.push_back({c, true, 0});
}

void Engine::DestroyImmediate(GameObject* o) {
    if (!o || o->freeing_) return;
    if (o->template_) {
        // A template or a staged tree: no callbacks, just free it.
        auto owned = DetachFromParent(*o);
        // Leaving the scope frees what was detached; a root owned outside roots_ gives null here
        // and stays.
        return;
    }
    FreeTree(*o);
}

void Engine::DestroyImmediate(Component* c) {
    if (!c) return;
    FreeComponent(*c);
}

void Engine::FreeComponent(Component& c) {
    GameObject& o = c.gameObject();
    // The transform lives and dies with its object, so a request to free it alone is ignored.
    if (&c == &o.transform()) return;
    c.destroyed_ = true;
    // OnDisable or OnDestroy may free the component, or its whole object, from inside, so this is
    // tested after each of them.
    Ref<Component> alive(&c);
    DisableComponent(c);
    if (!alive) return;
    c.StopAllCoroutines();
    if (c.awake_) {
        // Cleared before the call, so a nested free from inside OnDestroy does not run it again. A
        // component that never woke gets no OnDestroy.
        c.awake_ = false;
        Guard(c, "OnDestroy", [&c] { c.OnDestroy(); });
    }
    if (!alive) return;
    auto& list = o.components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            // Moved out before the erase, so the destructor runs when the list no longer holds the
            // entry.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            break;
        }
}

// Works in rounds over the whole subtree: mark, disable, stop routines, OnDestroy, free. OnDisable
// has thus reached every object before the first OnDestroy runs.
void Engine::FreeTree(GameObject& root) {
    std::vector<Ref<GameObject>> all;
    CollectDepthFirst(root, all);
    for (auto& r : all) {
        // freeing_ keeps Destroy, DestroyImmediate and FlushDestroys from starting a second
        // teardown of an object when a callback asks for one.
        r->freeing_ = true;
        r->destroyed_ = true;
        for (auto& c : r->components_) c->destroyed_ = true;
    }
    // Teardown callbacks run on a tree that is still whole; only then is memory freed.
    for (auto& r : all) {
        GameObject* o = r.get();
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            DisableComponent(*o->components_[i]);
        }
        // Cleared after the object's own OnDisable calls, which still see it as active. Its
        // children come later in the list and find it inactive.
        o->activeInHierarchy_ = false;
    }
    for (auto& r : all)
        if (GameObject* o = r.get())
            for (size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->StopAllCoroutines();
    for (auto& r : all) {
        GameObject* o = r.get();
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->awake_) {
                c->awake_ = false;
                Guard(*c, "OnDestroy", [c] { c->OnDestroy(); });
            }
        }
    }
    // A callback may already have freed the root, and its children with it. Otherwise detaching
    // the root is enough, since each object owns its children.
    if (all.front()) {
        std::unique_ptr<GameObject> owned = DetachFromParent(root);
        owned.reset();
    }
}

void Engine::FlushDestroys() {
    if (pendingDestroys_.empty()) return;
    std::vector<PendingDestroy> batch;
    // Swapped out first, so a Destroy called from a teardown callback joins the new queue and is
    // handled by the next flush.
    batch.swap(pendingDestroys_);
    for (auto& p : batch) {
        Object* target = p.target.get();
        // Null if the target was freed in the meantime, on its own or along with its parent.
        if (!target) continue;
        if (p.atTime > time_.time) {
            pendingDestroys_.push_back(p);
            continue;
        }
        if (p.isComponent) {
            FreeComponent(*static_cast<Component*>(target));
        } else {
            auto* o = static_cast<GameObject*>(target);
            if (!o->freeing_) FreeTree(*o);
        }
    }
}

void Engine::DontDestroyOnLoad(GameObject* o) {
    if (!o) return;
    // UnloadSceneObjects looks at the flag on roots only, so the request climbs to the top and
    // keeps everything under that root.
    GameObject* root = o;
    while (root->parent_) root = root->parent_;
    root->dontDestroyOnLoad_ = true;
}

// ---- finds --------------------------------------------------------------------------------------

GameObject* Engine::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    VisitActive([&](GameObject& o) {
        if (o.CompareTag(tag)) found = &o;
        // The visitor returns true to go on and false once it has a match; the result is null when
        // nothing matched.
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    VisitActive([&](GameObject& o) {
        if (o.CompareTag(tag)) out.push_back(&o);
        return true;
    });
    return out;
}

GameObject* Engine::FindByName(std::string_view name) const {
    GameObject* found = nullptr;
    VisitActive([&](GameObject& o) {
        if (o.name() == name) found = &o;
        return found == nullptr;
    });
    return found;
}

// ---- scenes -------------------------------------------------------------------------------------

void Engine::SetAssetRoot(std::string root) { assetRoot_ = std::move(root); }

// Only notes the name: the switch happens near the end of Frame, so the caller's objects last
// through the current callback. A later request in the same frame replaces this one, and an empty
// name requests nothing.
void Engine::LoadScene(std::string name) { requestedScene_ = std::move(name); }

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = std::move(name);
    // Shared with SwitchSceneIfRequested, which moves it on stage by stage, while the caller
    // watches progress and can hold back the switch with allowSceneActivation.
    pendingAsync_ = op;
    return op;
}

void Engine::UnloadSceneObjects() {
    // Systems are told first, while the objects they may refer to still exist.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneUnloading();
    // Collected before freeing, because FreeTree erases from roots_ and one root's teardown may
    // free another.
    std::vector<Ref<GameObject>> doomed;
    for (auto& r : roots_)
        if (!r->dontDestroyOnLoad_) doomed.push_back(r.get());
    for (auto& r : doomed)
        if (r && !r->freeing_) FreeTree(*r);
}

// The built scene is a temporary that lives until SwitchTo returns, so the reference passed in
// stays valid throughout.
void Engine::LoadSceneNow(const std::string& name) { SwitchTo(name, *SceneBuilder::BuildSceneFile(*this, name)); }

void Engine::LoadSceneFromText(const std::string& name, const std::string& json, const std::string& origin) {
    SwitchTo(name, *SceneBuilder::BuildSceneText(*this, json, origin));
}

void Engine::SwitchTo(const std::string& name, StagedScene& staged) {
    // The new scene is fully built before anything of the old one goes, so a bad file changes nothing.
    UnloadSceneObjects();
    // Set before Commit, so code run while the new scene goes live already finds its name.
    activeScene_ = name;
    SceneBuilder::Commit(*this, staged);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneLoaded(name);
}

void Engine::SwitchSceneIfRequested() {
    if (!requestedScene_.empty()) {
        std::string name = std::move(requestedScene_);
        // A moved-from string may hold anything, so it is emptied explicitly. This comes before
        // the load, because an Awake of the new scene may request the next one, which then waits
        // for the following frame.
        requestedScene_.clear();
        try {
            LoadSceneNow(name);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Scene '") + name + "' was not loaded: " + e.what());
        }
    }
    if (!pendingAsync_) return;
    // Three stages over three frames: parse, build, then switch once activation is allowed.
    std::shared_ptr<AsyncOperation> op = pendingAsync_;
    try {
        if (op->stage == 0) {
            op->staged = SceneBuilder::ParseSceneFile(*this, op->sceneName);
            op->stage = 1;
            op->progress = 0.3f;
        } else if (op->stage == 1) {
            op->staged = SceneBuilder::BuildParsed(*this, op->staged);
            op->stage = 2;
            // Progress rests at 0.9 until allowSceneActivation lets the last stage run, however
            // many frames that takes.
            op->progress = 0.9f;
        } else if (op->stage == 2 && op->allowSceneActivation) {
            // The local pointer keeps the scene alive through SwitchTo, while the operation lets
            // go of it, so a caller who holds on to the operation does not hold the staged scene
            // too.
            auto staged = std::static_pointer_cast<StagedScene>(op->staged);
            op->staged.reset();
            // Cleared first: an Awake of the new scene may start the next load.
            pendingAsync_.reset();
            SwitchTo(op->sceneName, *staged);
            op->progress = 1;
            op->isDone = true;
        }
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Scene '") + op->sceneName + "' was not loaded: " + e.what());
        op->staged.reset();
        // A failed load also counts as done, so a routine waiting on the operation goes on; its
        // progress stays below 1.
        op->isDone = true;
        pendingAsync_.reset();
    }
}

// ---- application ----------------------------------------------------------------------------------

void Engine::ApplicationPause(bool paused) {
    // Gathered before the first call, since a callback may change the tree being visited.
    // Components freed along the way show up as null Refs and are skipped.
    std::vector<Ref<Component>> targets;
    VisitActive([&](GameObject& o) {
        for (auto& c : o.components())
            if (c->enabledState_) targets.push_back(c.get());
        return true;
    });
    for (auto& r : targets)
        if (Component* c = r.get()) Guard(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}

void Engine::ApplicationQuit() {
    // Gathered first, as for pausing. A component that an earlier handler disabled is still
    // called; only freed ones drop out.
    std::vector<Ref<Component>> targets;
    VisitActive([&](GameObject& o) {
        for (auto& c : o.components())
            if (c->enabledState_) targets.push_back(c.get());
        return true;
    });
    for (auto& r : targets)
        if (Component* c = r.get()) Guard(*c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
}

// ---- shorthands -----------------------------------------------------------------------------------

GameObject* Instantiate(const GameObject& original, Transform* parent) { return Engine::Get().Instantiate(original, parent); }
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return Engine::Get().Instantiate(original, position, rotation, parent);
}
void Destroy(GameObject* object, float delaySeconds) { Engine::Get().Destroy(object, delaySeconds); }
void Destroy(Component* component) { Engine::Get().Destroy(component); }
void DestroyImmediate(GameObject* object) { Engine::Get().DestroyImmediate(object); }
void DestroyImmediate(Component* component) { Engine::Get().DestroyImmediate(component); }
void DontDestroyOnLoad(GameObject* object) { Engine::Get().DontDestroyOnLoad(object); }

// Looks from the newcomer up through its parents. If the older component's object is among them,
// or is the newcomer's own, freeing that object would take the newcomer along, so only the older
// component goes; otherwise its whole object does.
void DestroyOlderInstance(Component& older, const Component& newcomer) {
    GameObject& olderObject = older.gameObject();
    bool holdsNewcomer = false;
    for (const GameObject* o = &newcomer.gameObject(); o; o = o->parent()) holdsNewcomer = holdsNewcomer || o == &olderObject;
    if (holdsNewcomer) DestroyImmediate(&older);
    else DestroyImmediate(&olderObject);
}

// Code that multiplies by deltaTime works unchanged in Update and FixedUpdate, because a fixed
// step reports its own length here.
float Time::deltaTime() {
    const TimeState& t = Engine::Get().time();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return Engine::Get().time().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Engine::Get().time().fixedDeltaTime; }
float Time::timeScale() { return Engine::Get().time().timeScale; }
// A negative scale becomes 0, which stops scaled time while unscaled time runs on.
void Time::SetTimeScale(float scale) { Engine::Get().time().timeScale = std::max(0.0f, scale); }
float Time::time() { return static_cast<float>(Engine::Get().time().time); }
float Time::unscaledTime() { return static_cast<float>(Engine::Get().time().unscaledTime); }
// For long sessions: beyond 65536 s neighbouring floats lie about 0.008 s apart, so time()
// advances in coarse steps.
double Time::timeAsDouble() { return Engine::Get().time().time; }
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Get().time().realtimeSinceStartup); }
long long Time::frameCount() { return Engine::Get().time().frameCount; }

}  // namespace engine
