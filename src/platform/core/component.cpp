/*
 * Gives components their link to the owning object, turns the enabled flag into callbacks, and
 * starts and stops routines. Before a component has woken, SetEnabled only records the flag;
 * afterwards it works with the engine, which keeps the frame lists. A started routine is entered
 * both in the component's own list, used for stopping it, and in the engine's, used for resuming
 * it.
 */
#include "platform/core/component.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"

namespace engine {

Component::~Component() {
    // The engine's list shares these states and can outlive the component, so they are stopped,
    // not just released. The frame lists hold plain pointers, hence the unlisting, and TryGet
    // allows for there being no engine.
    for (auto& r : routines_) r->Stop();
    if (Engine* e = Engine::TryGet()) e->UnlistComponent(*this);
}

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

std::string Component::TypeName() const {
    if (typeInfo_) return typeInfo_->name;
    int status = 0;
    // The demangled name is a malloc'd buffer, or null on failure; free accepts both.
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*this).name();
    std::free(demangled);
    return name;
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Before Awake only the flag changes, and Engine::WakeComponents reads it when the object
    // first becomes active.
    if (!gameObject_ || gameObject_->isTemplate() || destroyed_ || !awake_) return;
    Engine& e = Engine::Get();
    if (value && gameObject_->activeInHierarchy() && !enabledState_) {
        // Set before the callback, so an OnEnable that disables the component again gives
        // DisableComponent a state to undo.
        enabledState_ = true;
        e.InvokeGuarded(*this, "OnEnable", [this] { OnEnable(); });
        e.OnComponentEnabled(*this);
    } else if (!value) {
        e.DisableComponent(*this);
    }
}

Coroutine Component::StartCoroutine(Routine routine) {
    auto handle = routine.Release();
    if (!handle) return {};
    if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + (gameObject_ ? name() : std::string()) +
                        "' is inactive");
        // Release handed the frame over, so a refused start has to free it here.
        handle.destroy();
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    state->handle = handle;
    state->owner = this;
    handle.promise().state = state.get();
    // Listed in both places before the first Resume, so the routine can already be found and
    // stopped while its first stretch runs.
    routines_.push_back(state);
    Engine::Get().RegisterRoutine(state);
    // Made before Resume because the body may free this component; nothing after that call touches
    // a member.
    Coroutine result(state);
    state->Resume();  // the body runs at once up to its first wait
    return result;
}

Coroutine Component::StartCoroutine(std::string_view registeredName) {
    const RoutineInfo* info = typeInfo_ ? typeInfo_->FindRoutine(registeredName) : nullptr;
    if (!info) {
        Debug::LogError("Coroutine '" + std::string(registeredName) + "' is not registered on " + TypeName());
        return {};
    }
    Routine r = info->start(typeInfo_->cast(this));
    auto handle = StartCoroutine(std::move(r));
    // A refused start returns a handle without a state, so there is nothing to name.
    if (auto s = handle.state()) s->name = std::string(registeredName);
    return handle;
}

// A handle to another component's routine is ignored.
void Component::StopCoroutine(const Coroutine& handle) {
    if (auto s = handle.state())
        if (s->owner.get() == this) s->Stop();
}

// Several routines can run under one name; all of them are stopped.
void Component::StopCoroutine(std::string_view registeredName) {
    for (size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i]->name == registeredName) routines_[i]->Stop();
}

void Component::StopAllCoroutines() {
    // Stop may free frames whose destructors start nothing new, but copy anyway: a frame's locals
    // can own handles to this component.
    auto copy = routines_;
    for (auto& r : copy) r->Stop();
    // Goes by the done flag instead of clearing the list, so a state that is not done stays
    // tracked.
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& r) { return r->done; });
}

}  // namespace engine
