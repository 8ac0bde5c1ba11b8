/*
 * Turns queued device events into per-frame input state that static getters read. The key, text,
 * mouse and touch Inject functions only append to the queue in the shared State. BeginFrame, which
 * InputSystem calls once per frame number, clears the old edges, runs the queue through Apply, and
 * then derives mouse motion, eased axes and the pointer list from the result. An event that would
 * change a control twice in one frame stays queued, together with later events of its domain. Game
 * pad, acceleration and screen size values bypass the queue and can be read at once.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <variant>

#include "platform/core/log.h"

namespace engine {
namespace {

// The array sizes come from the last enumerator of each enum, so a value added after F12,
// TriggerRight or DpadRight is rejected by the range checks until these lines name it.
constexpr int kKeyCount = static_cast<int>(KeyCode::F12) + 1;
constexpr int kMouseButtons = 5;
constexpr int kAxisCount = static_cast<int>(GamepadAxis::TriggerRight) + 1;
constexpr int kPadButtons = static_cast<int>(GamepadButton::DpadRight) + 1;
// Values inside the zone read 0 and the rest pass unscaled, so a stick's reading steps from 0
// straight to about 0.19.
constexpr float kStickDeadZone = 0.19f;
constexpr float kKeyAxisSpeed = 3.0f;  // units per second towards the raw value, and back to 0
constexpr float kMouseAxisScale = 0.1f;

struct KeyEvent { KeyCode key; bool down; };
struct MouseButtonEvent { int button; bool down; };
struct MouseMoveEvent { Vector2 position; };
struct ScrollEvent { float notches; };
struct TouchEvent { int fingerId; TouchPhase phase; Vector2 position; };
struct TextEvent { std::string text; };
using PendingEvent = std::variant<KeyEvent, MouseButtonEvent, MouseMoveEvent, ScrollEvent, TouchEvent, TextEvent>;

// `held` lasts until the opposite event, while `down` and `up` live for one frame. Apply allows
// one change per frame, so the two edges are not both set.
struct EdgeState {
    bool held = false, down = false, up = false;
};

struct State {
    std::array<EdgeState, kKeyCount> keys{};
    std::array<EdgeState, kMouseButtons> mouse{};
    Vector2 mousePosition, previousMousePosition, mouseDelta;
    Vector2 scroll;
    std::vector<Touch> touches;
    std::vector<PointerSample> pointers;
    bool mousePointerDown = false;
    std::string text;
    std::array<float, kAxisCount> padAxes{};
    std::array<bool, kPadButtons> padButtons{};
    bool padConnected = false;
    Vector3 acceleration;
    bool accelerometer = false, touchScreen = false, keyboard = true;
    int screenWidth = 1280, screenHeight = 720;
    float horizontal = 0, vertical = 0;  // eased key axes
    std::deque<PendingEvent> pending;
    // Names GetAxisRaw has already reported; Reset empties it, so an unknown name can then be
    // logged again.
    std::set<std::string, std::less<>> unknownAxesLogged;
};

// A function-local static is built on first use, so input can be injected or read before other
// globals in the program are ready.
State& S() {
    static State state;
    return state;
}

// KeyCode::None is 0 and maps to -1 like any out-of-range value, so callers must test the result
// before indexing.
int KeyIndex(KeyCode k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeyCount ? i : -1;
}

// Two keys for the same direction still count as 1, and opposite directions cancel: A with D gives
// 1 - 1 = 0.
float KeyAxis(KeyCode negA, KeyCode negB, KeyCode posA, KeyCode posB) {
    float v = 0;
    if (Input::GetKey(posA) || Input::GetKey(posB)) v += 1;
    if (Input::GetKey(negA) || Input::GetKey(negB)) v -= 1;
    return v;
}

float Stick(GamepadAxis axis) {
    float v = Input::GetGamepadAxis(axis);
    return Mathf::Abs(v) < kStickDeadZone ? 0.0f : v;
}

// The step is 3 * dt, so with dt = 0.02 a value moves 0.06 per frame and goes from 0 to 1 in a
// third of a second. On a reversal, 0.6 with target -1 becomes 0 first and ends the frame at
// -0.06.
float EaseTowards(float current, float target, float dt) {
    // Reversing direction starts from zero rather than sweeping through it.
    if (target != 0 && current != 0 && Mathf::Sign(target) != Mathf::Sign(current)) current = 0;
    return Mathf::MoveTowards(current, target, kKeyAxisSpeed * dt);
}

// Events of one domain keep their order: a key, the mouse (buttons, motion and wheel together, so
// a release stays where it happened), or one finger.
long long DomainOf(const PendingEvent& event) {
    // The ranges must not overlap, or one control's deferred event would hold back another's: key
    // codes lie far below 1000, and each finger gets its own number from 2000000 up.
    if (auto* k = std::get_if<KeyEvent>(&event)) return static_cast<int>(k->key);
    if (std::holds_alternative<MouseButtonEvent>(event) || std::holds_alternative<MouseMoveEvent>(event) ||
        std::holds_alternative<ScrollEvent>(event))
        return 1000;
    if (auto* t = std::get_if<TouchEvent>(&event)) return 2000000LL + t->fingerId;
    // Apply accepts every text event, so this domain is never blocked and text is not carried over
    // to a later frame.
    return 3000;  // text
}

// Applies one pending event, or returns false when it would be the second change of the same
// control within this frame (it then waits for the next frame).
bool Apply(State& s, const PendingEvent& event, std::set<long long>& changed) {
    // insert reports false in `second` when the control is already in the set, which marks its
    // second change this frame.
    auto once = [&](long long control) { return changed.insert(control).second; };
    if (auto* k = std::get_if<KeyEvent>(&event)) {
        int i = KeyIndex(k->key);
        if (i < 0) return true;
        EdgeState& e = s.keys[i];
        // This test comes before once(), so a repeat is consumed without using up the key's one
        // change for the frame.
        if (e.held == k->down) return true;  // repeats change nothing
        if (!once(i)) return false;
        e.held = k->down;
        (k->down ? e.down : e.up) = true;
    } else if (auto* b = std::get_if<MouseButtonEvent>(&event)) {
        if (b->button < 0 || b->button >= kMouseButtons) return true;
        EdgeState& e = s.mouse[b->button];
        if (e.held == b->down) return true;
        // Buttons are numbered separately here, though DomainOf gives the whole mouse one number:
        // left and right may both change in a frame, but a deferred click holds back everything
        // the mouse did after it.
        if (!once(1000 + b->button)) return false;
        e.held = b->down;
        (b->down ? e.down : e.up) = true;
    } else if (auto* m = std::get_if<MouseMoveEvent>(&event)) {
        // Only the last position of the frame survives; BeginFrame takes the motion from the
        // frame's two end points.
        s.mousePosition = m->position;
    } else if (auto* w = std::get_if<ScrollEvent>(&event)) {
        s.scroll.y += w->notches;
    } else if (auto* t = std::get_if<TextEvent>(&event)) {
        s.text += t->text;
    } else if (auto* t = std::get_if<TouchEvent>(&event)) {
        auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& x) { return x.fingerId == t->fingerId; });
        bool lifting = t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
        if (t->phase == TouchPhase::Began) {
            if (it != s.touches.end()) return true;  // already down: a backend repeat
            if (!once(2000000LL + t->fingerId)) return false;
            s.touches.push_back(Touch{t->fingerId, t->position, {}, TouchPhase::Began});
        } else if (it == s.touches.end()) {
            return true;  // a move or lift of a finger that never went down
        } else if (lifting) {
            if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return true;
            if (!once(2000000LL + t->fingerId)) return false;
            // The delta must be added before the position is overwritten. Moves from x = 10 to 14
            // and then 17 in one frame add 4 + 3 = 7.
            it->deltaPosition += t->position - it->position;
            it->position = t->position;
            it->phase = t->phase;
        } else {
            if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return true;
            // The phase is left alone: a finger that lands and moves in the same frame still
            // reports Began, and BeginFrame turns Stationary into Moved afterwards.
            it->deltaPosition += t->position - it->position;
            it->position = t->position;
        }
    }
    return true;
}

}  // namespace

bool Input::GetKey(KeyCode key) { int i = KeyIndex(key); return i >= 0 && S().keys[i].held; }
bool Input::GetKeyDown(KeyCode key) { int i = KeyIndex(key); return i >= 0 && S().keys[i].down; }
bool Input::GetKeyUp(KeyCode key) { int i = KeyIndex(key); return i >= 0 && S().keys[i].up; }
// The reference points into the live state and its text is cleared by the next BeginFrame, so copy
// it to keep it longer.
const std::string& Input::inputString() { return S().text; }

float Input::GetAxisRaw(std::string_view name) {
    State& s = S();
    if (name == "Horizontal") {
        float k = KeyAxis(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D);
        // Keys win over the stick, but opposite keys cancel to 0 and so let the stick through.
        return k != 0 ? k : Stick(GamepadAxis::LeftX);
    }
    if (name == "Vertical") {
        float k = KeyAxis(KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W);
        return k != 0 ? k : Stick(GamepadAxis::LeftY);
    }
    if (name == "Mouse X") return s.mouseDelta.x * kMouseAxisScale;
    if (name == "Mouse Y") return s.mouseDelta.y * kMouseAxisScale;
    if (name == "Mouse ScrollWheel") return s.scroll.y * kMouseAxisScale;
    // insert succeeds only the first time a name is seen, which keeps a per-frame read from
    // flooding the log.
    if (s.unknownAxesLogged.insert(std::string(name)).second)
        Debug::LogError("Input axis '" + std::string(name) + "' is not set up");
    return 0;
}

float Input::GetAxis(std::string_view name) {
    State& s = S();
    if (name == "Horizontal" || name == "Vertical") {
        bool h = name == "Horizontal";
        float eased = h ? s.horizontal : s.vertical;
        // After a key is released the eased value still wins until it is back at 0, up to a third
        // of a second from full, and only then does the stick take over.
        if (eased != 0) return eased;
        return Stick(h ? GamepadAxis::LeftX : GamepadAxis::LeftY);
    }
    return GetAxisRaw(name);
}

bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtons && S().mouse[b].held; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kMouseButtons && S().mouse[b].down; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtons && S().mouse[b].up; }
Vector3 Input::mousePosition() { return Vector3(S().mousePosition, 0); }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    auto& t = S().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
// BeginFrame rebuilds this list, so references or iterators into it must not be kept across
// frames.
const std::vector<PointerSample>& Input::Pointers() { return S().pointers; }

Vector3 Input::acceleration() { return S().acceleration; }
Vector3 Input::SmoothedAcceleration(const Vector3& filtered, float smoothing, float deltaTime) {
    // With smoothing 0.2 and deltaTime 0.02 the result moves a tenth of the way. The clamp stops a
    // long frame from overshooting the target, and testing smoothing first avoids dividing by
    // zero.
    const float t = smoothing > 0 ? Mathf::Clamp01(deltaTime / smoothing) : 1.0f;
    return Vector3::Lerp(filtered, acceleration(), t);
}
int Input::SteeringScheme(int controlType) { return controlType == 3 && !accelerometerPresent() ? 0 : controlType; }
// A disconnected pad reads 0 whatever is stored, since InjectGamepadAxis also writes while no pad
// is connected.
float Input::GetGamepadAxis(GamepadAxis axis) {
    int i = static_cast<int>(axis);
    return S().padConnected && i >= 0 && i < kAxisCount ? S().padAxes[i] : 0.0f;
}
bool Input::GetGamepadButton(GamepadButton button) {
    int i = static_cast<int>(button);
    return S().padConnected && i >= 0 && i < kPadButtons && S().padButtons[i];
}
bool Input::gamepadConnected() { return S().padConnected; }
int Input::screenWidth() { return S().screenWidth; }
int Input::screenHeight() { return S().screenHeight; }

// No range check is needed here, because Apply drops keys and buttons outside the arrays.
void Input::InjectKey(KeyCode key, bool down) { S().pending.push_back(KeyEvent{key, down}); }
// The text is copied into a std::string because the event may outlive the caller's buffer.
void Input::InjectText(std::string_view utf8) { S().pending.push_back(TextEvent{std::string(utf8)}); }
void Input::InjectMouseButton(int button, bool down) { S().pending.push_back(MouseButtonEvent{button, down}); }
void Input::InjectMouseMove(Vector2 position) { S().pending.push_back(MouseMoveEvent{position}); }
void Input::InjectScroll(float notches) { S().pending.push_back(ScrollEvent{notches}); }
void Input::InjectTouch(int fingerId, TouchPhase phase, Vector2 position) {
    S().pending.push_back(TouchEvent{fingerId, phase, position});
}
void Input::InjectGamepadAxis(GamepadAxis axis, float value) {
    int i = static_cast<int>(axis);
    if (i < 0 || i >= kAxisCount) return;
    bool trigger = axis == GamepadAxis::TriggerLeft || axis == GamepadAxis::TriggerRight;
    // A stick value of -1.4 is stored as -1, while a trigger value of -0.2 is stored as 0.
    S().padAxes[i] = Mathf::Clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}
void Input::InjectGamepadButton(GamepadButton button, bool down) {
    int i = static_cast<int>(button);
    if (i >= 0 && i < kPadButtons) S().padButtons[i] = down;
}
void Input::SetGamepadConnected(bool connected) {
    State& s = S();
    s.padConnected = connected;
    // Clearing on disconnect keeps a stick or button held at that moment from coming back when a
    // pad is connected again.
    if (!connected) {
        s.padAxes.fill(0);
        s.padButtons.fill(false);
    }
}
void Input::SetAcceleration(Vector3 value) { S().acceleration = value; }
void Input::SetAccelerometerPresent(bool present) { S().accelerometer = present; }
void Input::SetTouchScreenPresent(bool present) { S().touchScreen = present; }
void Input::SetKeyboardPresent(bool present) { S().keyboard = present; }
bool Input::accelerometerPresent() { return S().accelerometer; }
bool Input::touchScreenPresent() { return S().touchScreen; }
bool Input::keyboardPresent() { return S().keyboard; }
void Input::SetScreenSize(int width, int height) {
    // A width or height of 0 is stored as 1, so code that divides by the screen size does not
    // divide by zero.
    S().screenWidth = Mathf::Max(width, 1);
    S().screenHeight = Mathf::Max(height, 1);
}
void Input::Reset() {
    const State& old = S();
    // `old` refers to the live state, so the values to keep must be copied out before the
    // assignment below overwrites them. A key held at that moment simply reads as released,
    // without an up edge, and its later release event is ignored as a repeat.
    const int w = old.screenWidth, h = old.screenHeight;
    const bool accel = old.accelerometer, touch = old.touchScreen, keys = old.keyboard;
    const Vector3 a = old.acceleration;
    S() = State{};
    S().screenWidth = w;
    S().screenHeight = h;
    S().accelerometer = accel;
    S().touchScreen = touch;
    S().keyboard = keys;
    if (accel) S().acceleration = a;
}

void Input::BeginFrame(float unscaledDeltaTime) {
    State& s = S();
    // Edges are cleared before the queue is applied; the other way round, this frame's presses
    // would be wiped before anyone read them.
    for (auto& e : s.keys) e.down = e.up = false;
    for (auto& e : s.mouse) e.down = e.up = false;
    s.scroll = {};
    s.text.clear();
    // Lifted fingers reported their last phase for one frame; the rest start the frame still.
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }

    // `changed` holds controls that have had their change this frame, `blocked` the domains with a
    // deferred event, and `later` the events for the next frame in their old order.
    std::set<long long> changed, blocked;
    std::deque<PendingEvent> later;
    for (PendingEvent& event : s.pending) {
        long long domain = DomainOf(event);
        // The blocked test must come first. For down, up, down on an idle key, the up is deferred;
        // if the last down still reached Apply it would be dropped as a repeat, and the key would
        // end up released. Likewise a mouse move after a deferred release waits, so the release
        // happens at the right position.
        if (blocked.count(domain) || !Apply(s, event, changed)) {
            blocked.insert(domain);
            later.push_back(std::move(event));
        }
    }
    // Deferred events become the new queue, and later injections are appended behind them, so
    // order holds across frames.
    s.pending.swap(later);
    for (auto& t : s.touches)
        if (t.phase == TouchPhase::Stationary && t.deltaPosition != Vector2{}) t.phase = TouchPhase::Moved;

    // This runs after the queue so it sees the final position, and the previous position is
    // updated only once the difference is taken.
    s.mouseDelta = s.mousePosition - s.previousMousePosition;
    s.previousMousePosition = s.mousePosition;

    // KeyAxis is used rather than GetAxisRaw so that the stick never enters the eased value;
    // GetAxis adds it unsmoothed.
    s.horizontal = EaseTowards(s.horizontal, KeyAxis(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D),
                               unscaledDeltaTime);
    s.vertical = EaseTowards(s.vertical, KeyAxis(KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W),
                             unscaledDeltaTime);

    // The pointer stream: touches when there are any, else the left mouse button as one touch.
    s.pointers.clear();
    for (auto& t : s.touches) s.pointers.push_back(PointerSample{t.fingerId, t.position, t.deltaPosition, t.phase});
    if (s.pointers.empty()) {
        const EdgeState& left = s.mouse[0];
        // `up` is tested as well as `held`, since on the release frame `held` is already false and
        // the pointer still has to report Ended.
        if (left.down || left.held || left.up) {
            TouchPhase phase = left.down ? TouchPhase::Began
                               : left.up ? TouchPhase::Ended
                               : s.mouseDelta != Vector2{} ? TouchPhase::Moved
                                                            : TouchPhase::Stationary;
            // The press frame reports no delta, so cursor travel before the click is not taken for
            // a drag.
            s.pointers.push_back(PointerSample{kMousePointerId, s.mousePosition, left.down ? Vector2{} : s.mouseDelta, phase});
        }
    }
}

// The system registers itself here and unregisters in its destructor, so the engine must outlive
// it.
InputSystem::InputSystem(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }
InputSystem::~InputSystem() { engine_.RemoveSystem(this); }

void InputSystem::OnPollEvents() {
    // A second poll in the same frame would erase the edges before they were read and let deferred
    // events in a frame early.
    if (engine_.time().frameCount == polledFrame_) return;
    polledFrame_ = engine_.time().frameCount;
    // Polling comes before the frame's time step, so the easing uses the previous frame's time;
    // with a fixed frame time the two are the same.
    Input::BeginFrame(engine_.time().unscaledDeltaTime);
}

}  // namespace engine
