/*
 * Runs coroutine frames step by step and frees each one when its routine ends. Resume runs the
 * body up to its next co_await, where Suspending notes in the RoutineState what to wait for; an
 * exception, a stop or the end of the body leads to Finish, which destroys the frame. Until
 * Release hands a frame on, Routine destroys it itself.
 */
#include "platform/core/routine.h"

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();  // made but never started
}

RoutineState::~RoutineState() {
    if (handle && !running) handle.destroy();
}

void RoutineState::Stop() {
    stopped = true;
    if (!running) Finish();
}

void RoutineState::Finish() {
    if (handle) {
        // The member is cleared first because destroy runs the destructors of the body's locals,
        // and one that reaches this state again must not free the frame twice.
        auto h = handle;
        handle = {};
        h.destroy();
    }
    done = true;
}

void RoutineState::Resume() {
    if (done || stopped || !handle) return;
    wait = WaitKind::None;
    running = true;
    handle.resume();
    running = false;
    if (error) {
        std::string where = "a routine";
        if (Component* c = owner.get()) where = "a routine of " + c->TypeName() + " on '" + c->gameObject().name() + "'";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Debug::LogError("Exception in " + where + ": " + e.what());
        } catch (...) {
            Debug::LogError("Exception in " + where);
        }
        error = nullptr;
        Finish();
        return;
    }
    // final_suspend leaves an ended body suspended with its frame intact, so freeing it falls to
    // this line.
    if (stopped || handle.done()) Finish();
}

namespace detail {
RoutineState& Suspending(std::coroutine_handle<Routine::promise_type> h, WaitKind kind) {
    RoutineState& s = *h.promise().state;
    s.wait = kind;
    s.waitFrame = Engine::Get().time().frameCount;
    return s;
}
}  // namespace detail

void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    RoutineState& s = detail::Suspending(h, WaitKind::Seconds);
    s.resumeAt = Engine::Get().time().time + seconds;
}

void Coroutine::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    detail::Suspending(h, WaitKind::Routine).awaited = state_;
}

}  // namespace engine
