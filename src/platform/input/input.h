// The input state of the current frame: keyboard, mouse, touches, game pad and accelerometer.
//
// Reads are static and see one consistent state per frame. Backends (SDL) and tests feed events
// through the Inject functions at any time; InputSystem turns what arrived since the last frame
// into this frame's state at the start of the frame (OnPollEvents), so a test injects, runs a
// frame and reads. A key, mouse button or touch changes at most once per frame: a press and a
// release that arrive between two frames show as pressed in one frame and released in the next,
// so a tap shorter than a frame is never lost.
//
// Coordinates are pixels with the origin at the bottom-left of the window, y up. On desktop the
// mouse stands in for a single touch in the pointer stream of the interface and of gestures
// (Input::Pointers); touchCount()/GetTouch() report real touches only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {

enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftControl, RightControl,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

// Sticks are -1…1 with x right and y up (backends flip SDL's y-down); triggers are 0…1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };
enum class GamepadButton {
    South, East, West, North, LeftShoulder, RightShoulder, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight,
};

// One pointer of the interface's pointer stream: a touch, or the mouse's left button standing
// in for a touch when there are no touches. The mouse pointer's id is kMousePointerId.
struct PointerSample {
    int id = 0;
    Vector2 position;
    Vector2 delta;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static constexpr int kMousePointerId = -1;

    // --- keyboard ---
    static bool GetKey(KeyCode key);      // held this frame
    static bool GetKeyDown(KeyCode key);  // went down this frame
    static bool GetKeyUp(KeyCode key);    // went up this frame
    // Text typed since the previous frame (UTF-8), for text input fields.
    static const std::string& inputString();

    // --- axes ---
    // "Horizontal" (left/right arrows, A/D, left stick x) and "Vertical" (up/down arrows, W/S,
    // left stick y): GetAxisRaw is -1, 0 or 1 from the keys, else the stick past its dead zone;
    // GetAxis eases key input towards the raw value at 3 units a second of unscaled time (and
    // snaps to 0 when the direction reverses), the stick passes straight through.
    // "Mouse X"/"Mouse Y": this frame's mouse motion in pixels × 0.1; "Mouse ScrollWheel": this
    // frame's wheel notches × 0.1 (positive away from the user). An unknown name logs an error
    // once and reads 0.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);

    // --- mouse (0 left, 1 right, 2 middle) ---
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();

    // --- touches ---
    static int touchCount();
    // Touches in the order their fingers went down; an index out of range gives a default Touch.
    static Touch GetTouch(int index);
    // Touches, or the mouse standing in for one touch when no finger is down.
    static const std::vector<PointerSample>& Pointers();

    // --- devices ---
    // In g (1 = 9.81 m/s²); zero without an accelerometer.
    static Vector3 acceleration();
    // `filtered` moved towards acceleration() by deltaTime / smoothing of the way (at once when
    // smoothing is 0): the steady tilt that steering reads, without the hand's tremor.
    static Vector3 SmoothedAcceleration(const Vector3& filtered, float smoothing, float deltaTime);
    // The steering scheme to use for a stored "ControlType": tilt (3) on a machine without an
    // accelerometer steers with the on-screen wheel (0) instead; others are returned as they are.
    static int SteeringScheme(int controlType);
    // What the machine has: an accelerometer (a backend that opened one, or a test's scripted
    // one), a touch screen, a keyboard. Defaults: none, none, a keyboard (a desktop).
    static bool accelerometerPresent();
    static bool touchScreenPresent();
    static bool keyboardPresent();
    static float GetGamepadAxis(GamepadAxis axis);
    static bool GetGamepadButton(GamepadButton button);
    static bool gamepadConnected();
    static int screenWidth();
    static int screenHeight();

    // --- feeding (backends and tests) ---
    static void InjectKey(KeyCode key, bool down);
    static void InjectText(std::string_view utf8);
    static void InjectMouseButton(int button, bool down);
    static void InjectMouseMove(Vector2 position);
    static void InjectScroll(float notches);
    // Began adds a finger, Moved/Stationary move it, Ended/Canceled lift it (it reports that
    // phase for one frame and is then gone).
    static void InjectTouch(int fingerId, TouchPhase phase, Vector2 position);
    static void InjectGamepadAxis(GamepadAxis axis, float value);
    static void InjectGamepadButton(GamepadButton button, bool down);
    static void SetGamepadConnected(bool connected);
    static void SetAcceleration(Vector3 value);
    static void SetAccelerometerPresent(bool present);
    static void SetTouchScreenPresent(bool present);
    static void SetKeyboardPresent(bool present);
    static void SetScreenSize(int width, int height);
    // Forgets every state and every pending event (between tests, on focus loss); what the
    // machine has is kept.
    static void Reset();

    // Applies the events that arrived since the last call; InputSystem calls it once a frame.
    // `unscaledDeltaTime` eases GetAxis.
    static void BeginFrame(float unscaledDeltaTime);
};

// Turns injected events into each frame's input state at the start of the frame. Add it to the
// engine before the interface's event system, so that both see the same frame.
class InputSystem : public EngineSystem {
public:
    explicit InputSystem(Engine& engine);
    ~InputSystem() override;
    void OnPollEvents() override;

private:
    Engine& engine_;
    long long polledFrame_ = -1;  // a system added twice must not clear this frame's edges again
};

}  // namespace engine
