/*
 * Animates values over engine time. The factory functions differ only in the closure they hand to
 * Make, which puts a shared state in one global list; the chained setters then adjust that state
 * before the next advance. Once a frame the system walks the list, lets each tween whose delay is
 * over read its start value, applies eased progress and drops the finished ones. Killing only
 * marks a state as done, and the list is shortened after the walk, so callbacks may create or kill
 * tweens while it runs.
 */
#include "platform/tween/tween.h"

#include <cstdint>  // tweeny 3 uses uint32_t without including it
#include <exception>
#include <string>
#include <tweeny/tweeny.h>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

namespace engine {

// Shared between the list and the Tween handles, so a handle can still be asked about a tween that
// has left the list. A state goes from waiting to started to done, and done is never reset.
struct TweenState {
    Ref<Object> target;
    // Called with starting = true once, when the delay is over (to read the start value), then
    // with each eased progress.
    std::function<void(float eased, bool starting)> apply;
    // Engine time at creation. The delay counts from here, and the duration from the end of the
    // delay.
    double createdAt = 0;
    float delay = 0;
    float duration = 0;
    Tween::Ease ease = Tween::Ease::OutQuad;
    std::function<void()> onStart, onComplete;
    bool started = false;
    bool done = false;
};

namespace {

// Every live tween, in the order made; finished ones are dropped after each advance.
std::vector<std::shared_ptr<TweenState>>& Tweens() {
    static std::vector<std::shared_ptr<TweenState>> tweens;
    return tweens;
}

// Gives 0 when no engine exists, so a tween made that early counts its delay from time zero.
double Now() {
    Engine* e = Engine::TryGet();
    return e ? e->time().time : 0.0;
}

// A component also counts as gone when its game object is destroyed, even if the component itself
// is not yet marked. The closures hold raw pointers, so this has to be asked before they run.
bool TargetGone(const Ref<Object>& target) {
    Object* o = target.get();
    if (!o) return true;
    if (auto* c = dynamic_cast<Component*>(o)) return c->isDestroyed() || c->gameObject().isDestroyed();
    if (auto* g = dynamic_cast<GameObject*>(o)) return g->isDestroyed();
    return false;
}

// Exceptions stop here, so a throwing callback does not end the walk in Advance before the
// remaining tweens have moved and the finished ones are erased.
void Call(const std::function<void()>& fn, const char* what) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Exception in tween ") + what + " callback: " + e.what());
    } catch (...) {
        Debug::LogError(std::string("Exception in tween ") + what + " callback");
    }
}

// tweeny's curves are evaluated on 0…1 and the result scaled here: its bounceInOut mixes up
// start and end when the start is not zero.
template <class E>
float Run(const E& easing, float t) {
    return easing.run(t, 0.0f, 1.0f);
}

// Tolerance as the routine scheduler's, so equal waits end in the same frame.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

// Both ends are returned exactly instead of being computed, so a finished tween lands on its end
// value whatever the curve. In between, the back and elastic curves can leave 0 to 1, which is why
// the closures interpolate unclamped. OutQuad at 0.5 gives 0.75.
float Tween::Evaluate(Ease ease, float t) {
    using E = tweeny::easing;
    t = Mathf::Clamp01(t);
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return Run(E::linear, t);
        case Ease::InSine: return Run(E::sinusoidalIn, t);
        case Ease::OutSine: return Run(E::sinusoidalOut, t);
        case Ease::InOutSine: return Run(E::sinusoidalInOut, t);
        case Ease::InQuad: return Run(E::quadraticIn, t);
        case Ease::OutQuad: return Run(E::quadraticOut, t);
        case Ease::InOutQuad: return Run(E::quadraticInOut, t);
        case Ease::InCubic: return Run(E::cubicIn, t);
        case Ease::OutCubic: return Run(E::cubicOut, t);
        case Ease::InOutCubic: return Run(E::cubicInOut, t);
        case Ease::InQuart: return Run(E::quarticIn, t);
        case Ease::OutQuart: return Run(E::quarticOut, t);
        case Ease::InOutQuart: return Run(E::quarticInOut, t);
        case Ease::InQuint: return Run(E::quinticIn, t);
        case Ease::OutQuint: return Run(E::quinticOut, t);
        case Ease::InOutQuint: return Run(E::quinticInOut, t);
        case Ease::InExpo: return Run(E::exponentialIn, t);
        case Ease::OutExpo: return Run(E::exponentialOut, t);
        case Ease::InOutExpo: return Run(E::exponentialInOut, t);
        case Ease::InCirc: return Run(E::circularIn, t);
        case Ease::OutCirc: return Run(E::circularOut, t);
        case Ease::InOutCirc: return Run(E::circularInOut, t);
        case Ease::InBack: return Run(E::backIn, t);
        case Ease::OutBack: return Run(E::backOut, t);
        case Ease::InOutBack: return Run(E::backInOut, t);
        case Ease::InElastic: return Run(E::elasticIn, t);
        case Ease::OutElastic: return Run(E::elasticOut, t);
        case Ease::InOutElastic: return Run(E::elasticInOut, t);
        case Ease::InBounce: return Run(E::bounceIn, t);
        case Ease::OutBounce: return Run(E::bounceOut, t);
        case Ease::InOutBounce: return Run(E::bounceInOut, t);
    }
    // Reached only by a value that is none of the enumerators; it behaves as linear.
    return t;
}

// Applies nothing yet, so a delay, ease or callback chained onto the result is in place before the
// first advance. A negative duration becomes 0, which completes in the same advance that starts
// it.
Tween Tween::Make(Object& target, std::function<void(float, bool)> apply, float duration) {
    auto s = std::make_shared<TweenState>();
    s->target = &target;
    s->apply = std::move(apply);
    s->createdAt = Now();
    s->duration = Mathf::Max(duration, 0.0f);
    Tweens().push_back(s);
    return Tween(s);
}

Tween Tween::Move(Transform& target, Vector3 end, float duration) {
    Transform* t = &target;
    // The closure is mutable because it keeps the start value between calls. Start is read when
    // the delay ends, so a move made during the delay is where the animation begins.
    return Make(target, [t, end, start = Vector3()](float e, bool starting) mutable {
        if (starting) start = t->position();
        else t->SetPosition(Vector3::LerpUnclamped(start, end, e));
    }, duration);
}

Tween Tween::ScaleX(Transform& target, float end, float duration) {
    Transform* t = &target;
    return Make(target, [t, end, start = 0.0f](float e, bool starting) mutable {
        // Read afresh at each step so that only x is written from the tween; a ScaleY running on
        // the same transform keeps its y.
        Vector3 s = t->localScale();
        if (starting) start = s.x;
        else t->SetLocalScale(Vector3(Mathf::LerpUnclamped(start, end, e), s.y, s.z));
    }, duration);
}

Tween Tween::ScaleY(Transform& target, float end, float duration) {
    Transform* t = &target;
    return Make(target, [t, end, start = 0.0f](float e, bool starting) mutable {
        Vector3 s = t->localScale();
        if (starting) start = s.y;
        else t->SetLocalScale(Vector3(s.x, Mathf::LerpUnclamped(start, end, e), s.z));
    }, duration);
}

Tween Tween::SizeDelta(RectTransform& target, Vector2 end, float duration) {
    RectTransform* t = &target;
    return Make(target, [t, end, start = Vector2()](float e, bool starting) mutable {
        if (starting) start = t->sizeDelta();
        else t->SetSizeDelta(Vector2::LerpUnclamped(start, end, e));
    }, duration);
}

Tween Tween::FillAmount(Image& target, float end, float duration) {
    Image* t = &target;
    return Make(target, [t, end, start = 0.0f](float e, bool starting) mutable {
        if (starting) start = t->fillAmount();
        else t->SetFillAmount(Mathf::LerpUnclamped(start, end, e));
    }, duration);
}

// The owner only decides how long the tween may live and which Kill matches it. The getter runs
// once, at the start, and the setter at each step, so whatever they capture must last as long as
// the owner.
Tween Tween::To(Object& owner, std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return Make(owner, [get = std::move(get), set = std::move(set), end, start = 0.0f](float e, bool starting) mutable {
        if (starting) start = get();
        else set(Mathf::LerpUnclamped(start, end, e));
    }, duration);
}

// Matches the exact object given to the factory: killing a game object's tweens leaves those made
// on its components. Values stay where they are, OnComplete is not called, and the result counts
// only tweens that were still live.
int Tween::Kill(const Object& target) {
    int n = 0;
    for (auto& s : Tweens())
        if (!s->done && s->target.get() == &target) {
            s->done = true;
            ++n;
        }
    return n;
}

int Tween::KillAll() {
    int n = 0;
    for (auto& s : Tweens()) {
        // Counts before marking, so tweens already done but still in the list are left out.
        n += !s->done;
        s->done = true;
    }
    return n;
}

// Includes tweens still waiting for their delay.
int Tween::ActiveCount() {
    int n = 0;
    for (auto& s : Tweens()) n += !s->done;
    return n;
}

// Like the other setters, does nothing on a handle without a state. Advance reads the delay afresh
// each frame, so changing it in mid-run shifts the rest of the schedule.
Tween& Tween::SetDelay(float seconds) {
    if (state_) state_->delay = Mathf::Max(seconds, 0.0f);
    return *this;
}
Tween& Tween::SetEase(Ease ease) {
    if (state_) state_->ease = ease;
    return *this;
}
Tween& Tween::OnStart(std::function<void()> callback) {
    if (state_) state_->onStart = std::move(callback);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (state_) state_->onComplete = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    if (!state_ || state_->done) return;
    // Set before the callback runs, so an OnComplete that kills the same tween again returns at
    // the first test.
    state_->done = true;
    if (!complete || TargetGone(state_->target)) return;
    // A tween killed during its delay has not read its start value, and apply expects that call
    // before any progress. OnStart is not raised on this path.
    if (!state_->started) state_->apply(0, true);
    state_->apply(1, false);
    Call(state_->onComplete, "OnComplete");
}

bool Tween::IsActive() const { return state_ && !state_->done; }
bool Tween::IsPlaying() const { return state_ && !state_->done && state_->started; }

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }

TweenSystem::~TweenSystem() {
    engine_.RemoveSystem(this);
    // Marking comes before clearing because handles may outlive the list; with clear() alone they
    // would go on reporting an active tween.
    Tween::KillAll();
    Tweens().clear();
}

void TweenSystem::OnFrameUpdate(float) { Advance(); }

void TweenSystem::Advance() {
    auto& tweens = Tweens();
    const double now = engine_.time().time;
    // By index over a count taken now: callbacks may start tweens, which wait for the next frame.
    const size_t count = tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy of the pointer, not a reference into the vector: a callback that makes a tween
        // can reallocate the vector, and the state must outlive that.
        std::shared_ptr<TweenState> s = tweens[i];
        if (s->done) continue;
        if (TargetGone(s->target)) {
            s->done = true;
            continue;
        }
        double elapsed = now - s->createdAt;
        if (elapsed + kTimeEpsilon < s->delay) continue;
        if (!s->started) {
            // Set before OnStart, so a completing Kill from inside that callback does not read the
            // start value again.
            s->started = true;
            s->apply(0, true);
            Call(s->onStart, "OnStart");
            // OnStart may have killed this tween or destroyed its target, so both are checked
            // again before apply touches the target.
            if (s->done || TargetGone(s->target)) {
                s->done = true;
                continue;
            }
        }
        // With createdAt 10, delay 0.5 and duration 2, time 11.5 gives elapsed 1.5 and t = 0.5;
        // from 12.5 on the tween is complete and t is set to 1, so a late frame does not
        // overshoot.
        bool complete = elapsed + kTimeEpsilon >= static_cast<double>(s->delay) + s->duration;
        float t = complete || s->duration <= 0 ? 1.0f : static_cast<float>((elapsed - s->delay) / s->duration);
        s->apply(Tween::Evaluate(s->ease, t), false);
        if (complete) {
            // Done before the callback, so inside OnComplete the tween already reports itself
            // inactive and killing it has no effect.
            s->done = true;
            Call(s->onComplete, "OnComplete");
        }
    }
    // Erased only after the loop, since removing entries during it would shift the indices still
    // to be visited.
    std::erase_if(tweens, [](const std::shared_ptr<TweenState>& s) { return s->done; });
}

}  // namespace engine
