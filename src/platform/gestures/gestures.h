// Touch gestures: a manager that switches recognition on and off, a drag recognizer and a tap
// recognizer, all fed by the input's pointer stream (touches, or the mouse standing in for one
// touch), the same stream the interface's event system reads.
//
// Every gesture event of every recognizer goes first to that recognizer's own event and then to
// the global GestureManager::OnGestureEvent(). A drag raises Began once its finger has moved
// moveTolerance pixels from where it touched down, Changed once per frame in which it moved, and
// Ended when the finger lifts; a tap raises a single Ended event. Recognition runs only while a
// GestureManager is active and enabled, and each recognizer only while it is active and enabled.
//
// GestureSystem does the work in the poll phase: add it to the engine after InputSystem and
// before the interface's EventSystem, so that a gesture's last event still sees the interface
// drag that it belongs to. Gestures use unscaled time and so work at timeScale 0.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/input/input.h"

namespace engine {

class GestureRecognizer;
class TypeRegistry;

struct Finger {
    int id = 0;                 // the pointer's id (finger id, or Input::kMousePointerId)
    Vector2 position;           // screen pixels now
    Vector2 startPosition;      // where it touched down
    Vector2 previousPosition;   // last frame
    Vector2 deltaPosition;      // since last frame
    float startTime = 0;        // unscaled time of the touch-down
};

class Gesture {
public:
    enum class State { Ready, Began, Changed, Ended, Failed };
    enum class SwipeDirection { Right, UpRight, Up, UpLeft, Left, DownLeft, Down, DownRight };

    virtual ~Gesture() = default;

    State state = State::Ready;
    Ref<GestureRecognizer> recognizer;
    // The fingers taking part, in touch-down order: fingers[0] is finger 0.
    std::vector<Finger> fingers;
    Vector2 position;       // the fingers' centre now
    Vector2 startPosition;  // the fingers' centre at touch-down
    float startTime = 0;    // unscaled
    float elapsedTime = 0;

    int fingerCount() const { return static_cast<int>(fingers.size()); }

    // The eight-way direction of a screen vector, by its angle from screen right towards screen
    // up, in 45° sectors centred on right (0°), up-right (45°) … down-right (315°). An angle on a
    // sector border goes to the sector with the smaller angle (22.5° is right, 67.5° up-right),
    // except that 337.5° goes to right. Angles are compared at a resolution of 1e-4°, so a vector
    // made from a border angle counts as on the border despite float rounding. The zero vector
    // has angle 0 and gives Right.
    static SwipeDirection GetSwipeDirection(Vector2 vector);
};

class DragGesture : public Gesture {
public:
    Vector2 deltaMove;  // of the centre since the previous event
    Vector2 totalMove() const { return position - startPosition; }
};

class TapGesture : public Gesture {
public:
    int taps = 1;
    // The scene object under the tap, as the scene picker finds it (a physics ray from the main
    // camera), or null.
    Ref<GameObject> pickObject;
};

class GestureManager : public Component {
public:
    static void Reflect(Reflector<GestureManager>& r);

    // Every gesture event of every recognizer, after the recognizer's own event.
    static Event<void(const Gesture&)>& OnGestureEvent();
    // Finds the scene object under a screen point for taps; set by whoever owns cameras and
    // physics. Without one, taps pick nothing.
    static void SetScenePicker(std::function<GameObject*(Vector2 screenPoint)> picker);
    static GameObject* PickSceneObject(Vector2 screenPoint);
    // An active, enabled manager exists.
    static bool IsRecognizing();

    void Awake() override;
};

class GestureRecognizer : public Component {
public:
    static void Reflect(Reflector<GestureRecognizer>& r);

    int requiredFingerCount = 1;

    // One frame of fingers currently down (and those lifted this frame, flagged), from the
    // gesture system. `now` is unscaled time.
    struct FrameFingers {
        std::vector<Finger> down;    // touching now, in touch-down order
        std::vector<Finger> lifted;  // lifted this frame
    };
    virtual void Process(const FrameFingers& frame, float now) = 0;
    // Drops a gesture in progress without an event (the recognizer or the manager turned off).
    virtual void ResetGesture() = 0;

    void Awake() override;
    void OnDisable() override { ResetGesture(); }

protected:
    // Raises on the recognizer's own event (by the subclass) and then on the global event.
    void RaiseGlobal(const Gesture& gesture);
};

class DragRecognizer : public GestureRecognizer {
public:
    static void Reflect(Reflector<DragRecognizer>& r);

    float moveTolerance = 5;  // pixels from touch-down before the drag begins

    Event<void(const DragGesture&)> OnGesture;
    const DragGesture& gesture() const { return gesture_; }

    void Process(const FrameFingers& frame, float now) override;
    void ResetGesture() override;

private:
    void Raise(Gesture::State state, float now);
    DragGesture gesture_;
    std::vector<int> tracked_;  // finger ids of the gesture being watched
};

class TapRecognizer : public GestureRecognizer {
public:
    static void Reflect(Reflector<TapRecognizer>& r);

    int requiredTaps = 1;
    float moveTolerance = 10;         // pixels a finger may wander and still tap
    float maxDuration = 0.5f;         // seconds from touch-down to lift
    float maxDelayBetweenTaps = 0.3f; // seconds, for multiple taps

    Event<void(const TapGesture&)> OnTap;

    void Process(const FrameFingers& frame, float now) override;
    void ResetGesture() override;

private:
    struct Candidate {
        std::vector<int> ids;
        std::vector<Finger> fingers;
        bool failed = false;
        bool active = false;
    };
    Candidate candidate_;
    int taps_ = 0;
    float lastTapTime_ = -1e9f;
    Vector2 firstTapPosition_;
};

// Turns the pointer stream into fingers each frame and hands them to the recognizers.
class GestureSystem : public EngineSystem {
public:
    explicit GestureSystem(Engine& engine);
    ~GestureSystem() override;
    GestureSystem(const GestureSystem&) = delete;
    GestureSystem& operator=(const GestureSystem&) = delete;

    void OnPollEvents() override;
    void Process(const std::vector<PointerSample>& pointers, float now);

private:
    Engine& engine_;
    long long polledFrame_ = -1;  // added twice, it still recognizes each frame once
    std::vector<Finger> fingers_;
    bool wasRecognizing_ = false;
};

// Registers GestureManager, DragRecognizer and TapRecognizer under those names.
void RegisterGestureTypes(TypeRegistry& types);

}  // namespace engine
