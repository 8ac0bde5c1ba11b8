// Routines: C++20 coroutines run by the engine on behalf of a component.
//
//   engine::Routine BusStop::Countdown(std::function<void()> onDone) {
//       co_await engine::WaitForSeconds{1};
//       onDone();
//   }
//   StartCoroutine(Countdown(cb));
//
// The body runs at once, inside StartCoroutine, up to its first co_await. Waits resume in the
// frame's routine phase (after Update), never in the frame they were entered, so a routine's
// effects show from the next frame's Update; end-of-frame waits resume at the end of the current
// frame. WaitForSeconds counts scaled game time: at timeScale 0 it never ends.
//
// Deactivating or destroying the owner's object stops its routines (disabling the component does
// not). A routine that stops itself, or deactivates its own object, finishes the statement it is
// in and ends at its next co_await without resuming. Parameters are taken by value: a routine's
// frame outlives the call that made it, so references and lambda captures would dangle.
//
// g++ 12 destroys a temporary awaitable twice when a routine is freed while suspended on it.
// WaitForSeconds, NextFrame and WaitForEndOfFrame hold nothing that minds; WaitUntil and
// WaitForOperation own a function or a handle, so name them first:
//   engine::WaitForOperation load{op};
//   co_await load;
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/compat.h"
#include "platform/core/object.h"

namespace engine {

class Component;

// A scene load (or other long operation) that a routine can wait on.
class AsyncOperation {
public:
    float progress = 0;
    bool isDone = false;
    // While false, a finished scene load waits at progress 0.9 without switching.
    bool allowSceneActivation = true;

    // Internal: what the loader still has to do.
    std::string sceneName;
    int stage = 0;
    std::shared_ptr<void> staged;
};

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until, Operation, Routine };

struct RoutineState {
    std::coroutine_handle<> handle;
    Ref<Component> owner;
    std::string name;  // registered name when started by name
    WaitKind wait = WaitKind::None;
    long long waitFrame = 0;
    double resumeAt = 0;
    std::function<bool()> until;
    std::shared_ptr<AsyncOperation> operation;
    std::weak_ptr<RoutineState> awaited;
    std::exception_ptr error;
    bool running = false;
    bool stopped = false;
    bool done = false;

    ~RoutineState();
    // Ends the routine: its frame is freed now, or when it next suspends if it is running.
    void Stop();
    // Resumes the body once; frees the frame when it finished, failed or was stopped meanwhile.
    void Resume();
    void Finish();
};

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {
            if (state) state->error = std::current_exception();
        }
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Hands the frame over to the scheduler.
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// The handle StartCoroutine returns: stop by it, ask whether it ended, or co_await it.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<RoutineState> s) : state_(s) {}
    bool done() const {
        auto s = state_.lock();
        return !s || s->done;
    }
    explicit operator bool() const { return !state_.expired(); }
    std::shared_ptr<RoutineState> state() const { return state_.lock(); }

    bool await_ready() const { return done(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const {}

private:
    std::weak_ptr<RoutineState> state_;
};

namespace detail {
// Common part of the waits: record what to wait for in the routine's state.
RoutineState& Suspending(std::coroutine_handle<Routine::promise_type> h, WaitKind kind);
}  // namespace detail

struct WaitForSeconds {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const {}
};

struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::Suspending(h, WaitKind::NextFrame);
    }
    void await_resume() const {}
};

struct WaitForEndOfFrame {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::Suspending(h, WaitKind::EndOfFrame);
    }
    void await_resume() const {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::Suspending(h, WaitKind::Until).until = predicate;
    }
    void await_resume() const {}
};

// co_await on a scene load: resumes once it is done.
struct WaitForOperation {
    std::shared_ptr<AsyncOperation> operation;
    bool await_ready() const { return !operation || operation->isDone; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::Suspending(h, WaitKind::Operation).operation = operation;
    }
    void await_resume() const {}
};

}  // namespace engine
