/*
 * Turns SDL keyboard, text, mouse, touch, sensor and controller events into calls on Input. Handle
 * takes one event at a time, converts pointer and finger positions to pixels counted up from the
 * bottom edge, and sends key, button and axis codes through small lookup functions that drop what
 * has no counterpart. Controllers are opened and closed as their events arrive, and their axes and
 * buttons count only while the pad is in controllers_. fingers_ holds a touch's small id from
 * press to lift. Sensor updates are ignored until OpenDevices has opened an accelerometer to match
 * them against.
 */
#include "platform/render/sdl_input.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/input/input.h"

namespace engine {

namespace {

// Letters, 1 to 9 and F1 to F12 are mapped by offset, so KeyCode must list each run without gaps
// in SDL's order: D is three after A on both sides. Other keys outside the table give None, which
// Handle drops.
KeyCode ToKeyCode(SDL_Scancode s) {
    // Scancodes name the key's place, so WASD stays WASD on any keyboard layout.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    // 0 needs its own case below, because SDL places its scancode after 9, not before 1.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        case SDL_SCANCODE_0: return KeyCode::Alpha0;
        case SDL_SCANCODE_SPACE: return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
        case SDL_SCANCODE_TAB: return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
        case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
        case SDL_SCANCODE_UP: return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
        default: return KeyCode::None;
    }
}

// Writes `out` only when it returns true, so a caller must test the result before reading it.
// Buttons outside the list, such as the stick clicks, are not reported.
bool ToGamepadButton(Uint8 b, GamepadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::South; return true;
        case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::East; return true;
        case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::West; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::North; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DpadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DpadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DpadRight; return true;
        default: return false;
    }
}

bool ToGamepadAxis(Uint8 a, GamepadAxis& out) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: out = GamepadAxis::LeftX; return true;
        case SDL_CONTROLLER_AXIS_LEFTY: out = GamepadAxis::LeftY; return true;
        case SDL_CONTROLLER_AXIS_RIGHTX: out = GamepadAxis::RightX; return true;
        case SDL_CONTROLLER_AXIS_RIGHTY: out = GamepadAxis::RightY; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = GamepadAxis::TriggerLeft; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = GamepadAxis::TriggerRight; return true;
        default: return false;
    }
}

// Dividing by 32767 makes a full positive push exactly 1; the clamp catches the other end, where
// -32768 would give about -1.00003. A left stick pushed fully up arrives as -32768 and leaves as
// 1.
float AxisValue(GamepadAxis axis, Sint16 raw) {
    float v = Mathf::Clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // SDL counts stick y downwards; Input counts up. Triggers run 0…1.
    if (axis == GamepadAxis::LeftY || axis == GamepadAxis::RightY) return -v;
    if (axis == GamepadAxis::TriggerLeft || axis == GamepadAxis::TriggerRight) return Mathf::Clamp01(v);
    return v;
}

}  // namespace

SdlInputTranslator::~SdlInputTranslator() {
    for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
    // A non-null accelerometer_ also means that one reference to the sensor subsystem is held, so
    // this one test covers both releases.
    if (accelerometer_) {
        SDL_SensorClose(accelerometer_);
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
    }
}

void SdlInputTranslator::OpenDevices() {
    if (SDL_GetNumTouchDevices() > 0) Input::SetTouchScreenPresent(true);
#ifdef __EMSCRIPTEN__
    // In the browser SDL learns of the touch screen only at the first touch, after the first
    // scene has decided whether to show touch controls; the page knows at once.
    if (EM_ASM_INT({ return navigator.maxTouchPoints > 0 || window.matchMedia("(pointer: coarse)").matches; }))
        Input::SetTouchScreenPresent(true);
#endif
    // With an accelerometer already open, a repeat call stops here, before it takes a second
    // subsystem reference that the destructor would not release.
    if (accelerometer_ || SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    // A sensor that fails to open leaves the pointer null, and the search goes on to the next
    // accelerometer.
    for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
    if (!accelerometer_) {
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
        return;
    }
    Input::SetAccelerometerPresent(true);
}

void SdlInputTranslator::RestoreConnectedState() const { Input::SetGamepadConnected(!controllers_.empty()); }

void SdlInputTranslator::CloseController(SDL_JoystickID id) {
    auto it = controllers_.find(id);
    if (it == controllers_.end()) return;
    SDL_GameControllerClose(it->second);
    controllers_.erase(it);
    if (controllers_.empty()) {
        // A pad pulled out mid-turn must not leave the wheel turned or a button held.
        for (GamepadAxis a : {GamepadAxis::LeftX, GamepadAxis::LeftY, GamepadAxis::RightX, GamepadAxis::RightY,
                              GamepadAxis::TriggerLeft, GamepadAxis::TriggerRight})
            Input::InjectGamepadAxis(a, 0);
        // Counts on GamepadButton running from 0 without gaps to DpadRight as its last value; a
        // button added after that one would not be released here.
        for (int b = 0; b <= static_cast<int>(GamepadButton::DpadRight); ++b) Input::InjectGamepadButton(static_cast<GamepadButton>(b), false);
        Input::SetGamepadConnected(false);
    }
}

// True means the event was of an input kind, even if it was then dropped (a key repeat, an
// unmapped key, a pad that is not open). False is left for kinds with no case here.
bool SdlInputTranslator::Handle(const SDL_Event& e, int width, int height, float pixelScale) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return true;  // Input keeps the held state itself
            KeyCode k = ToKeyCode(e.key.keysym.scancode);
            if (k != KeyCode::None) Input::InjectKey(k, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_TEXTINPUT:
            Input::InjectText(e.text.text);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // SDL's copy of a touch
            // SDL measures y down from the top in window coordinates. With height 1440 and
            // pixelScale 2, y 100 becomes 1440 - 200 = 1240.
            Input::InjectMouseMove({e.motion.x * pixelScale, static_cast<float>(height) - e.motion.y * pixelScale});
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (button < 0) return true;
            // The pointer moves before the button changes, so the click lands where SDL saw it
            // even if no motion event came first.
            Input::InjectMouseMove({e.button.x * pixelScale, static_cast<float>(height) - e.button.y * pixelScale});
            Input::InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            float y = static_cast<float>(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            Input::InjectScroll(y);
            return true;
        }
        case SDL_SENSORUPDATE: {
            // SDL reports m/s² with x to the device's right; Input speaks in g.
            if (!accelerometer_ || e.sensor.which != SDL_SensorGetInstanceID(accelerometer_)) return true;
            constexpr float kG = 9.80665f;
            Input::SetAcceleration({e.sensor.data[0] / kG, e.sensor.data[1] / kG, e.sensor.data[2] / kG});
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;  // SDL's copy of the mouse
            Input::SetTouchScreenPresent(true);
            // Finger positions are fractions of the window, so the drawable size scales them
            // without pixelScale: y 0.25 at height 1080 becomes 0.75 * 1080 = 810.
            Vector2 pos{e.tfinger.x * static_cast<float>(width), (1.0f - e.tfinger.y) * static_cast<float>(height)};
            auto it = fingers_.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (it != fingers_.end()) return true;
                // The smallest free id, as touch APIs number fingers.
                int id = 0;
                while (std::any_of(fingers_.begin(), fingers_.end(), [id](auto& f) { return f.second == id; })) ++id;
                // With ids 0 and 1 down, lifting 0 frees it: the next press takes 0 while the
                // other finger stays 1.
                fingers_[e.tfinger.fingerId] = id;
                Input::InjectTouch(id, TouchPhase::Began, pos);
            } else if (it != fingers_.end()) {
                // A finger with no recorded press is skipped. The id is reported before the erase,
                // which frees it for the next press.
                bool up = e.type == SDL_FINGERUP;
                Input::InjectTouch(it->second, up ? TouchPhase::Ended : TouchPhase::Moved, pos);
                if (up) fingers_.erase(it);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (!SDL_IsGameController(e.cdevice.which)) return true;
            // `which` is a device index in this event but an instance id in the removal, axis and
            // button events, so the map is keyed by the instance id read from the opened pad.
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) return true;
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (controllers_.count(id)) {
                SDL_GameControllerClose(pad);  // already open: keep the one handle
                return true;
            }
            controllers_[id] = pad;
            Input::SetGamepadConnected(true);
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            GamepadAxis axis;
            // Pads are not told apart: each open one sets the same Input axes.
            if (controllers_.count(e.caxis.which) && ToGamepadAxis(e.caxis.axis, axis))
                Input::InjectGamepadAxis(axis, AxisValue(axis, e.caxis.value));
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            GamepadButton b;
            if (controllers_.count(e.cbutton.which) && ToGamepadButton(e.cbutton.button, b))
                Input::InjectGamepadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace engine
