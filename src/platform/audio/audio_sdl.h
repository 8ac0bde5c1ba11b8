// The SDL2_mixer backend; only AudioSystem::Create and its tests reach it.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace engine {

// The device's output format: signed 16-bit stereo at this rate. SDL converts if the hardware
// wants something else.
inline constexpr int kSdlMixRate = 48000;

// Opens the default sound device (SDL_AUDIODRIVER chooses the driver). On failure returns null
// and says why in `error`; SDL's audio subsystem is then left as it was found. One at a time.
std::unique_ptr<AudioBackend> OpenSdlAudioBackend(std::string& error);

}  // namespace engine
