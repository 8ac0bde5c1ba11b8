// SDL2_mixer backend.
//
// Each voice owns one mixer channel. The channel plays a looping block of silence, and a channel
// effect writes the voice's real samples over it: the effect resamples the clip at
// pitch x clipRate / deviceRate with linear interpolation, so pitch can follow the engine's
// speed every frame without re-converting the clip, and applies gain and pan as floats (the
// mixer's own 0…128 channel volume is too coarse for distant sounds). A voice that reaches the
// end of a non-looping clip writes silence until the main thread stops it, which it does when
// the source's clock says the clip is over.
//
// Sharing with the audio thread: the voice's parameters are atomics; the samples are immutable
// and held by shared_ptr; a voice is freed only after Mix_HaltChannel has returned, and from then
// on SDL_mixer no longer calls its effect.
#include "platform/audio/audio_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace engine {

namespace {

constexpr int kFrameBytes = 2 * static_cast<int>(sizeof(std::int16_t));
constexpr int kCarrierFrames = 4096;

struct SdlVoice {
    std::shared_ptr<const AudioSamples> pcm;
    int channel = -1;
    double position = 0;  // in clip frames; audio thread only once playing
    std::atomic<double> seekTo{-1.0};
    std::atomic<double> step{1.0};
    std::atomic<float> gainLeft{1.0f};
    std::atomic<float> gainRight{1.0f};
    std::atomic<bool> loop{false};
    bool ended = false;  // audio thread only
    bool paused = false;  // main thread only
};

void SDLCALL RenderVoice(int, void* stream, int len, void* udata) {
    auto& v = *static_cast<SdlVoice*>(udata);
    auto* out = static_cast<std::int16_t*>(stream);
    const int frames = len / kFrameBytes;
    const AudioSamples& pcm = *v.pcm;
    const auto total = static_cast<double>(pcm.frames());
    const int ch = pcm.channels;
    const float* s = pcm.data.data();

    double seek = v.seekTo.exchange(-1.0);
    if (seek >= 0) {
        v.position = seek;
        v.ended = false;
    }
    const double step = v.step.load(std::memory_order_relaxed);
    const float gl = v.gainLeft.load(std::memory_order_relaxed);
    const float gr = v.gainRight.load(std::memory_order_relaxed);
    const bool loop = v.loop.load(std::memory_order_relaxed);

    for (int i = 0; i < frames; ++i) {
        if (v.ended || total < 1) {
            out[2 * i] = out[2 * i + 1] = 0;
            continue;
        }
        auto i0 = static_cast<size_t>(v.position);
        float frac = static_cast<float>(v.position - static_cast<double>(i0));
        size_t i1 = i0 + 1;
        if (i1 >= static_cast<size_t>(total)) i1 = loop ? 0 : i0;
        const float* a = s + i0 * static_cast<size_t>(ch);
        const float* b = s + i1 * static_cast<size_t>(ch);
        float left = a[0] + (b[0] - a[0]) * frac;
        float right = ch > 1 ? a[1] + (b[1] - a[1]) * frac : left;
        out[2 * i] = static_cast<std::int16_t>(Mathf::Clamp(left * gl, -1.0f, 1.0f) * 32767.0f);
        out[2 * i + 1] = static_cast<std::int16_t>(Mathf::Clamp(right * gr, -1.0f, 1.0f) * 32767.0f);
        v.position += step;
        if (v.position >= total) {
            if (loop) v.position = std::fmod(v.position, total);
            else v.ended = true;
        }
    }
}

class SdlAudioBackend final : public AudioBackend {
public:
    SdlAudioBackend(bool ownsSubsystem, int rate)
        : ownsSubsystem_(ownsSubsystem), rate_(rate), silence_(kCarrierFrames * kFrameBytes, 0) {
        carrier_ = Mix_QuickLoad_RAW(silence_.data(), static_cast<Uint32>(silence_.size()));
        channelBusy_.assign(static_cast<size_t>(Mix_AllocateChannels(16)), false);
    }

    ~SdlAudioBackend() override {
        Mix_HaltChannel(-1);
        voices_.clear();
        if (carrier_) Mix_FreeChunk(carrier_);
        Mix_CloseAudio();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_open = false;
    }

    bool ok() const { return carrier_ != nullptr; }

    VoiceId Start(const AudioClip& clip, const VoiceRequest& request, const VoiceParams& params) override {
        int channel = FreeChannel();
        if (channel < 0) return 0;
        auto voice = std::make_unique<SdlVoice>();
        voice->pcm = clip.pcm();
        voice->channel = channel;
        voice->position = static_cast<double>(request.startTime) * clip.frequency();
        Apply(*voice, params);
        // The effect goes on before the channel starts, so no block of the carrier is heard raw.
        if (!Mix_RegisterEffect(channel, &RenderVoice, nullptr, voice.get())) return 0;
        if (Mix_PlayChannel(channel, carrier_, -1) < 0) {
            Mix_UnregisterEffect(channel, &RenderVoice);
            return 0;
        }
        if (voice->paused) Mix_Pause(channel);
        channelBusy_[static_cast<size_t>(channel)] = true;
        VoiceId id = next_++;
        voices_[id] = std::move(voice);
        return id;
    }

    void Set(VoiceId id, const VoiceParams& params) override {
        if (SdlVoice* v = Find(id)) Apply(*v, params);
    }

    void Seek(VoiceId id, float seconds) override {
        if (SdlVoice* v = Find(id)) v->seekTo.store(static_cast<double>(seconds) * v->pcm->frequency);
    }

    void Stop(VoiceId id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        int channel = it->second->channel;
        Mix_HaltChannel(channel);  // returns with the effect removed, under the mixer's lock
        channelBusy_[static_cast<size_t>(channel)] = false;
        voices_.erase(it);
    }

    bool isSilent() const override { return false; }

    static inline bool s_open = false;

private:
    SdlVoice* Find(VoiceId id) {
        auto it = voices_.find(id);
        return it == voices_.end() ? nullptr : it->second.get();
    }

    void Apply(SdlVoice& v, const VoiceParams& p) {
        v.step.store(static_cast<double>(p.pitch) * v.pcm->frequency / rate_, std::memory_order_relaxed);
        float pan = Mathf::Clamp(p.pan, -1.0f, 1.0f);
        // Balance rather than constant power: a centred sound keeps its full level on both sides.
        v.gainLeft.store(p.gain * Mathf::Min(1.0f, 1.0f - pan), std::memory_order_relaxed);
        v.gainRight.store(p.gain * Mathf::Min(1.0f, 1.0f + pan), std::memory_order_relaxed);
        v.loop.store(p.loop, std::memory_order_relaxed);
        if (p.paused != v.paused && v.channel >= 0 && channelBusy_[static_cast<size_t>(v.channel)]) {
            if (p.paused) Mix_Pause(v.channel);
            else Mix_Resume(v.channel);
        }
        v.paused = p.paused;
    }

    int FreeChannel() {
        for (size_t i = 0; i < channelBusy_.size(); ++i)
            if (!channelBusy_[i]) return static_cast<int>(i);
        // Growing keeps the playing channels; it takes the mixer's lock briefly.
        size_t old = channelBusy_.size();
        int now = Mix_AllocateChannels(static_cast<int>(old * 2));
        if (now <= static_cast<int>(old)) return -1;
        channelBusy_.resize(static_cast<size_t>(now), false);
        return static_cast<int>(old);
    }

    bool ownsSubsystem_;
    int rate_;
    std::vector<Uint8> silence_;
    Mix_Chunk* carrier_ = nullptr;
    std::vector<bool> channelBusy_;
    std::unordered_map<VoiceId, std::unique_ptr<SdlVoice>> voices_;
    VoiceId next_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenSdlAudioBackend(std::string& error) {
    if (SdlAudioBackend::s_open) {
        error = "the SDL sound device is already open";
        return nullptr;
    }
    bool ownsSubsystem = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return nullptr;
        }
        ownsSubsystem = true;
    }
    // No format changes allowed: SDL converts to the hardware, and the effect can rely on S16 stereo.
    if (Mix_OpenAudioDevice(kSdlMixRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        error = Mix_GetError();
        if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SdlAudioBackend::s_open = true;
    auto backend = std::make_unique<SdlAudioBackend>(ownsSubsystem, kSdlMixRate);
    if (!backend->ok()) {
        error = Mix_GetError();
        return nullptr;  // the destructor closes the device again
    }
    return backend;
}

}  // namespace engine
