// Tweens: values of scene objects eased from where they are to a target over time.
//
//   Tween::Move(coin.transform(), target.position(), 0.6f).SetDelay(0.19f * i)
//       .SetEase(Tween::Ease::OutQuint).OnStart([] { PlayClink(); }).OnComplete([] { Land(); });
//
// A tween plays as soon as it is made. It waits its delay, then takes the target's current value
// as the start (so it starts from wherever the object is by then), calls OnStart, and eases to the
// end value over its duration; on completion it sets the end value exactly, calls OnComplete and
// is killed. Time is the engine's scaled game time, counted from the moment the tween is made, so
// a tween and a WaitForSeconds routine of the same length started together finish in the same
// frame; at timeScale 0 tweens stand still. A tween whose target is destroyed (or marked for
// destruction) ends without touching it and without callbacks.
//
// Tweens advance in TweenSystem's frame update; without a TweenSystem they never move.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace engine {

class Transform;
class RectTransform;
class Image;
struct TweenState;

class Tween {
public:
    // The usual curves; tweeny's easing functions compute them.
    enum class Ease {
        Linear,
        InSine, OutSine, InOutSine,
        InQuad, OutQuad, InOutQuad,
        InCubic, OutCubic, InOutCubic,
        InQuart, OutQuart, InOutQuart,
        InQuint, OutQuint, InOutQuint,
        InExpo, OutExpo, InOutExpo,
        InCirc, OutCirc, InOutCirc,
        InBack, OutBack, InOutBack,
        InElastic, OutElastic, InOutElastic,
        InBounce, OutBounce, InOutBounce,
    };
    // Eased progress for t in 0…1 (0 at 0 and 1 at 1 for every curve).
    static float Evaluate(Ease ease, float t);

    // World position; local scale x or y; a rect's size (sizeDelta); an image's fill amount.
    static Tween Move(Transform& target, Vector3 worldPosition, float duration);
    static Tween ScaleX(Transform& target, float scale, float duration);
    static Tween ScaleY(Transform& target, float scale, float duration);
    static Tween SizeDelta(RectTransform& target, Vector2 size, float duration);
    static Tween FillAmount(Image& target, float amount, float duration);
    // Any float of any object: `get` reads the start value, `set` writes each eased value. Both
    // are called only while `owner` lives.
    static Tween To(Object& owner, std::function<float()> get, std::function<void(float)> set, float end, float duration);

    // Kills every tween of this target (no callbacks); returns how many.
    static int Kill(const Object& target);
    static int KillAll();
    // Tweens not yet completed or killed.
    static int ActiveCount();

    Tween() = default;
    // Delay before the tween starts, seconds of game time (0 by default). Set it right after
    // making the tween, before a frame passes.
    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);  // OutQuad by default
    Tween& OnStart(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    // Ends the tween where it is; with `complete`, jumps to the end and calls OnComplete first.
    void Kill(bool complete = false);

    bool IsActive() const;
    // The delay is over and it has not yet completed.
    bool IsPlaying() const;

private:
    explicit Tween(std::shared_ptr<TweenState> state) : state_(std::move(state)) {}
    static Tween Make(Object& target, std::function<void(float t, bool starting)> apply, float duration);
    std::shared_ptr<TweenState> state_;
    friend class TweenSystem;
};

// Advances every tween by the frame's scaled time, after routines resume. Owned by its creator,
// which adds it to the engine; destroying it kills every tween.
class TweenSystem : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    void OnFrameUpdate(float deltaTime) override;
    // Advances at the engine's current time (OnFrameUpdate does this).
    void Advance();

private:
    Engine& engine_;
};

}  // namespace engine
