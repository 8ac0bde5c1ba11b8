// SDL events into the engine's input: keyboard, mouse, touch, game controllers (hot-plugged,
// read through SDL's standard controller mapping) and typed text. Window events are the
// window's business (sdl_window.h); this only feeds Input's Inject functions.
#pragma once

#include <SDL.h>

#include <map>

namespace engine {

class SdlInputTranslator {
public:
    SdlInputTranslator() = default;
    ~SdlInputTranslator();
    SdlInputTranslator(const SdlInputTranslator&) = delete;
    SdlInputTranslator& operator=(const SdlInputTranslator&) = delete;

    // `width`/`height`: the drawable size in pixels; `pixelScale`: drawable pixels per window
    // coordinate (above 1 on high-density displays). Returns whether the event was input.
    bool Handle(const SDL_Event& event, int width, int height, float pixelScale = 1);

    int controllerCount() const { return static_cast<int>(controllers_.size()); }
    // Opens the first accelerometer SDL's sensor API offers (phones, tablets, some laptops) and
    // tells Input what the machine has: an accelerometer, a touch screen. Call once SDL's video
    // is up; without a sensor Input keeps reporting none.
    void OpenDevices();
    // After Input::Reset (focus loss), tells Input again whether a pad is there.
    void RestoreConnectedState() const;

private:
    void CloseController(SDL_JoystickID id);
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    std::map<SDL_FingerID, int> fingers_;  // SDL finger → the small id Input reports
    SDL_Sensor* accelerometer_ = nullptr;
};

}  // namespace engine
