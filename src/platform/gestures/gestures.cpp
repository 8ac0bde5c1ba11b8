/*
 * Turns the pointer samples of each frame into fingers, feeds them to the drag and tap recognizers
 * and raises their events. GestureSystem keeps last frame's fingers, matches new samples to them
 * by id and sorts the result into fingers down and fingers lifted. Managers and recognizers add
 * themselves to static registries in Awake; the system walks the recognizer registry only while an
 * active manager exists. Recognizers carry their own state from frame to frame, so they depend on
 * one Process call per frame and on a reset whenever recognition stops.
 */
#include "platform/gestures/gestures.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/routine.h"  // Reflector::Base needs Routine complete

namespace engine {
namespace {

// One list per component type, created on first use. Entries are weak in effect: they can turn
// null, so a reader prunes or tests them before use.
template <class T>
std::vector<Ref<T>>& Registry() {
    static std::vector<Ref<T>> list;
    return list;
}

std::function<GameObject*(Vector2)>& Picker() {
    static std::function<GameObject*(Vector2)> picker;
    return picker;
}

// Averages one Vector2 member of the fingers, chosen by member pointer, so the same code gives the
// current and the touch-down centre. An empty list returns the untouched sum instead of dividing
// by zero.
Vector2 Centre(const std::vector<Finger>& fingers, Vector2 Finger::*which) {
    Vector2 sum;
    for (auto& f : fingers) sum += f.*which;
    return fingers.empty() ? sum : sum / static_cast<float>(fingers.size());
}

// The result points into the list and is valid only until that list changes.
const Finger* FindFinger(const std::vector<Finger>& list, int id) {
    for (auto& f : list)
        if (f.id == id) return &f;
    return nullptr;
}

}  // namespace

// ---- Gesture ---------------------------------------------------------------------------------

Gesture::SwipeDirection Gesture::GetSwipeDirection(Vector2 v) {
    double angle = std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)) * 180.0 / 3.14159265358979323846;
    // atan2 gives -180 to 180; this shifts it to 0 to 360. Straight down is -90, becomes 270, and
    // ceil((270 - 22.5) / 45) = 6 is Down.
    if (angle < 0) angle += 360.0;
    angle = std::round(angle * 1e4) / 1e4;
    // Needed after the rounding: an angle of -0.00001 becomes 359.99999 above, rounds to 360 and
    // has to wrap to 0.
    if (angle >= 360.0) angle -= 360.0;
    // Right straddles 0, so it is handled before the sector formula, which would give 0 for an
    // angle of 0 but 8 for 350.
    if (angle <= 22.5 || angle >= 337.5) return SwipeDirection::Right;
    // (22.5, 67.5] is sector 1 (up-right), (67.5, 112.5] sector 2, … (292.5, 337.5) sector 7.
    int sector = static_cast<int>(std::ceil((angle - 22.5) / 45.0));
    // The cast relies on SwipeDirection being declared counter-clockwise from Right.
    return static_cast<SwipeDirection>(std::clamp(sector, 1, 7));
}

// ---- GestureManager --------------------------------------------------------------------------

void GestureManager::Reflect(Reflector<GestureManager>&) {}

void GestureManager::Awake() { Registry<GestureManager>().push_back(this); }

Event<void(const Gesture&)>& GestureManager::OnGestureEvent() {
    static Event<void(const Gesture&)> event;
    return event;
}

void GestureManager::SetScenePicker(std::function<GameObject*(Vector2)> picker) { Picker() = std::move(picker); }

GameObject* GestureManager::PickSceneObject(Vector2 p) { return Picker() ? Picker()(p) : nullptr; }

bool GestureManager::IsRecognizing() {
    auto& list = Registry<GestureManager>();
    std::erase_if(list, [](const Ref<GestureManager>& m) { return !m; });
    for (auto& m : list)
        if (m->isActiveAndEnabled() && !m->isDestroyed()) return true;
    return false;
}

// ---- GestureRecognizer -----------------------------------------------------------------------

void GestureRecognizer::Reflect(Reflector<GestureRecognizer>& r) {
    r.Field("requiredFingerCount", &GestureRecognizer::requiredFingerCount);
}

void GestureRecognizer::Awake() { Registry<GestureRecognizer>().push_back(this); }

void GestureRecognizer::RaiseGlobal(const Gesture& gesture) { GestureManager::OnGestureEvent().Raise(gesture); }

// ---- DragRecognizer --------------------------------------------------------------------------

void DragRecognizer::Reflect(Reflector<DragRecognizer>& r) {
    r.Base<GestureRecognizer>().Field("moveTolerance", &DragRecognizer::moveTolerance);
}

// A finished gesture keeps its state, so gesture() still shows the last result; only a drag under
// way turns to Failed.
void DragRecognizer::ResetGesture() {
    tracked_.clear();
    if (gesture_.state == Gesture::State::Began || gesture_.state == Gesture::State::Changed)
        gesture_.state = Gesture::State::Failed;
}

// Measures elapsedTime from gesture_.startTime, so the caller fills in the gesture before calling.
void DragRecognizer::Raise(Gesture::State state, float now) {
    gesture_.state = state;
    gesture_.recognizer = this;
    gesture_.elapsedTime = now - gesture_.startTime;
    // Handlers get a copy: one of them may turn this recognizer off and reset its gesture.
    DragGesture copy = gesture_;
    OnGesture.Raise(copy);
    RaiseGlobal(copy);
}

void DragRecognizer::Process(const FrameFingers& frame, float now) {
    const int required = std::max(requiredFingerCount, 1);
    bool inProgress = gesture_.state == Gesture::State::Began || gesture_.state == Gesture::State::Changed;

    if (tracked_.empty()) {
        // Watching starts only when exactly the required number of fingers is down, not when more
        // are.
        if (static_cast<int>(frame.down.size()) != required) return;
        for (int i = 0; i < required; ++i) tracked_.push_back(frame.down[i].id);
        gesture_ = DragGesture{};
    }

    std::vector<Finger> fingers;
    bool lifted = false;
    for (int id : tracked_) {
        // A finger lifted this frame still supplies its last data for the Ended event. An id found
        // in neither list just counts as lifted.
        if (const Finger* f = FindFinger(frame.down, id)) fingers.push_back(*f);
        else if (const Finger* g = FindFinger(frame.lifted, id)) fingers.push_back(*g), lifted = true;
        else lifted = true;
    }
    bool extraFinger = static_cast<int>(frame.down.size()) > required;
    if (lifted || extraFinger) {
        if (inProgress) {
            if (!fingers.empty()) gesture_.fingers = fingers;
            Raise(Gesture::State::Ended, now);
        }
        tracked_.clear();
        // Nothing was raised for this attempt, so it fails silently.
        if (extraFinger && !inProgress) gesture_.state = Gesture::State::Failed;
        return;
    }

    Vector2 centre = Centre(fingers, &Finger::position);
    if (!inProgress) {
        bool far = false;
        // Squared lengths avoid a root. With the default 5, a move of (3, 4) gives 25 >= 25 and
        // begins the drag; one finger going far enough is sufficient.
        for (auto& f : fingers) far |= (f.position - f.startPosition).sqrMagnitude() >= moveTolerance * moveTolerance;
        if (!far) return;
        gesture_.fingers = fingers;
        gesture_.startPosition = Centre(fingers, &Finger::startPosition);
        gesture_.startTime = fingers.front().startTime;
        // The first delta covers the whole way from touch-down, so the Began and Changed deltas
        // add up to totalMove().
        gesture_.deltaMove = centre - gesture_.startPosition;
        gesture_.position = centre;
        Raise(Gesture::State::Began, now);
        return;
    }
    bool moved = false;
    // Tests the fingers, not the centre: two fingers moving apart evenly still raise Changed, with
    // a zero deltaMove.
    for (auto& f : fingers) moved |= f.deltaPosition != Vector2{};
    if (!moved) return;
    gesture_.fingers = fingers;
    gesture_.deltaMove = centre - gesture_.position;
    gesture_.position = centre;
    Raise(Gesture::State::Changed, now);
}

// ---- TapRecognizer ---------------------------------------------------------------------------

void TapRecognizer::Reflect(Reflector<TapRecognizer>& r) {
    r.Base<GestureRecognizer>()
        .Field("requiredTaps", &TapRecognizer::requiredTaps)
        .Field("moveTolerance", &TapRecognizer::moveTolerance)
        .Field("maxDuration", &TapRecognizer::maxDuration)
        .Field("maxDelayBetweenTaps", &TapRecognizer::maxDelayBetweenTaps);
}

void TapRecognizer::ResetGesture() {
    candidate_ = Candidate{};
    taps_ = 0;
}

void TapRecognizer::Process(const FrameFingers& frame, float now) {
    const int required = std::max(requiredFingerCount, 1);
    if (!candidate_.active) {
        if (static_cast<int>(frame.down.size()) != required) return;
        candidate_ = Candidate{};
        candidate_.active = true;
        for (int i = 0; i < required; ++i) candidate_.ids.push_back(frame.down[i].id);
    }

    // Rebuilt every frame, while the failed flag stays set until the candidate ends: a finger that
    // wanders off and returns is still no tap.
    candidate_.fingers.clear();
    bool allLifted = true;
    for (int id : candidate_.ids) {
        const Finger* f = FindFinger(frame.down, id);
        if (f) allLifted = false;
        else f = FindFinger(frame.lifted, id);
        if (!f) continue;
        candidate_.fingers.push_back(*f);
        // Strictly greater, so with the default 10 a move of (6, 8), exactly 10 pixels, still
        // counts.
        if ((f->position - f->startPosition).sqrMagnitude() > moveTolerance * moveTolerance) candidate_.failed = true;
        if (now - f->startTime > maxDuration) candidate_.failed = true;
    }
    if (static_cast<int>(frame.down.size()) > required) candidate_.failed = true;
    if (!allLifted) return;

    // Cleared before any handler runs, so the next press starts fresh whatever a handler does.
    Candidate done = candidate_;
    candidate_ = Candidate{};
    if (done.failed || done.fingers.empty()) {
        taps_ = 0;
        return;
    }
    Vector2 where = Centre(done.fingers, &Finger::position);
    // Time runs from lift to lift, so it includes the next press. With the default 0.3, lifts at
    // 1.0 and 1.25 form a double tap, while a lift at 1.5 starts a new count. Distance is taken
    // from the first tap, so drift cannot build up over a series.
    bool continues = taps_ > 0 && now - lastTapTime_ <= maxDelayBetweenTaps &&
                     (where - firstTapPosition_).sqrMagnitude() <= moveTolerance * moveTolerance;
    if (!continues) {
        taps_ = 0;
        firstTapPosition_ = where;
    }
    ++taps_;
    lastTapTime_ = now;
    // Earlier taps of a series raise nothing.
    if (taps_ < std::max(requiredTaps, 1)) return;

    TapGesture tap;
    tap.state = Gesture::State::Ended;
    tap.recognizer = this;
    tap.fingers = done.fingers;
    tap.position = where;
    tap.startPosition = Centre(done.fingers, &Finger::startPosition);
    tap.startTime = done.fingers.front().startTime;
    tap.elapsedTime = now - tap.startTime;
    tap.taps = taps_;
    tap.pickObject = GestureManager::PickSceneObject(where);
    // Reset before raising, so the handlers see a finished series and a reset from one of them has
    // nothing to undo.
    taps_ = 0;
    OnTap.Raise(tap);
    RaiseGlobal(tap);
}

// ---- GestureSystem ---------------------------------------------------------------------------

GestureSystem::GestureSystem(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }
// Uses the engine reference, so the engine must outlive this object.
GestureSystem::~GestureSystem() { engine_.RemoveSystem(this); }

void GestureSystem::OnPollEvents() {
    if (engine_.time().frameCount == polledFrame_) return;
    polledFrame_ = engine_.time().frameCount;
    // The poll phase comes before the time step: unscaledTime is still the previous frame's end.
    Process(Input::Pointers(), static_cast<float>(engine_.time().unscaledTime));
}

void GestureSystem::Process(const std::vector<PointerSample>& pointers, float now) {
    GestureRecognizer::FrameFingers frame;
    std::vector<Finger> next;
    for (const PointerSample& s : pointers) {
        auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == s.id; });
        Finger f;
        // Began on a known id restarts that finger, so a reused id does not inherit the old
        // touch-down point or time.
        if (it == fingers_.end() || s.phase == TouchPhase::Began) {
            f.id = s.id;
            f.position = f.startPosition = f.previousPosition = s.position;
            f.startTime = now;
        } else {
            f = *it;
            f.previousPosition = f.position;
            f.position = s.position;
            f.deltaPosition = f.position - f.previousPosition;
        }
        if (s.phase == TouchPhase::Ended || s.phase == TouchPhase::Canceled) frame.lifted.push_back(f);
        else next.push_back(f);
    }
    // Fingers that left the stream without lifting lift where they were.
    for (auto& f : fingers_)
        if (!FindFinger(next, f.id) && !FindFinger(frame.lifted, f.id)) {
            Finger g = f;
            g.deltaPosition = {};
            frame.lifted.push_back(g);
        }
    // Touch-down order: earlier fingers first.
    std::stable_sort(next.begin(), next.end(), [](const Finger& a, const Finger& b) { return a.startTime < b.startTime; });
    // Stored even while recognition is off, so touch-down data stays right when it comes back on.
    fingers_ = next;
    frame.down = next;

    bool recognizing = GestureManager::IsRecognizing();
    auto& recognizers = Registry<GestureRecognizer>();
    std::erase_if(recognizers, [](const Ref<GestureRecognizer>& r) { return !r; });
    if (!recognizing) {
        // Resets once, on the change from on to off.
        if (wasRecognizing_)
            for (auto& r : recognizers) r->ResetGesture();
        wasRecognizing_ = false;
        return;
    }
    wasRecognizing_ = true;
    // By index over a count taken now: a handler may add recognizers.
    const size_t count = recognizers.size();
    for (size_t i = 0; i < count; ++i) {
        // Checked again for each entry, since an earlier handler in this loop may have disabled or
        // destroyed it. Indexing also survives a reallocation of the list by Awake.
        GestureRecognizer* r = recognizers[i].get();
        if (r && r->isActiveAndEnabled() && !r->isDestroyed()) r->Process(frame, now);
    }
}

// GestureRecognizer is abstract and is not registered itself.
void RegisterGestureTypes(TypeRegistry& types) {
    types.Register<GestureManager>("GestureManager");
    types.Register<DragRecognizer>("DragRecognizer");
    types.Register<TapRecognizer>("TapRecognizer");
}

}  // namespace engine
