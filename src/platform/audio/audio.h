// Sound: clips, sources on scene objects, the one listener, and the system that plays them.
//
// Game code sees AudioClip (an asset), AudioSource and AudioListener (components). Underneath,
// an AudioBackend makes the noise: the SDL2_mixer backend on a desktop, or the silent backend,
// which plays nothing and records every play so that tests and headless runs can check what
// would have been heard. AudioSystem::Create picks one; no sound device never stops the game.
//
// Time. Sound runs in real time, as a sound card does: a source's `time` advances by the frame's
// unscaledDeltaTime times its pitch, whatever Time::timeScale says, so a sound started before a
// pause menu (timeScale 0) still plays out, and a non-looping source reports isPlaying() false
// once its clip's length has passed in unscaled time. AudioListener::pause is the way to hold
// all sound. The source's model (time, isPlaying) is the authority; a backend follows it, so
// silent and SDL runs agree frame for frame. Sources advance at the end of the frame, after
// LateUpdate, so a sound started anywhere in frame N has played one frame's time when frame N+1's
// Update runs, and 3D volumes use the listener where the cameras left it.
//
// 3D. A source's gain is volume x (1 - spatialBlend + spatialBlend x falloff) x
// AudioListener::volume (0 when muted), where falloff depends on the distance to the listener:
//   Logarithmic: 1 up to minDistance, then minDistance / distance; beyond maxDistance it stays at
//                minDistance / maxDistance (the sound stops getting quieter there);
//   Linear:      1 up to minDistance, falling in a straight line to 0 at maxDistance.
// Pan follows the listener's right vector, scaled by spatialBlend. Without an active listener,
// 3D sources are heard without falloff (and one warning per scene says so).
//
// Ranges: volume, spatialBlend and AudioListener::volume are clamped to 0…1, pitch to 0…3 (a
// negative pitch, playing backwards, is not supported).
//
// Threads: everything here is main-thread only; the SDL backend shares only atomics and
// immutable sample data with the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/reflect.h"

namespace engine {

// Decoded samples: float -1…1, interleaved by channel. Immutable once made, and shared with the
// voices that play it, so a clip may be freed while the audio thread still reads its samples.
struct AudioSamples {
    std::vector<float> data;
    int channels = 1;
    int frequency = 44100;
    int frames() const { return channels > 0 ? static_cast<int>(data.size()) / channels : 0; }
};

// A sound, decoded to PCM when it loads (so lengths are known with no sound device).
//
// Files under the asset root, chosen by extension:
//   .wav   any WAV that SDL reads (PCM 8/16/24/32-bit, float, ADPCM, µ-law, A-law);
//   .ogg   Ogg Vorbis;
//   .json  a generated sound, e.g. sounds/coin.json:
//            {"generator": "tone", "frequency": 1320, "seconds": 0.12, "amplitude": 0.5}
//            {"generator": "noise", "seconds": 0.4, "amplitude": 0.3, "seed": 7}
//            {"generator": "engineHum", "frequency": 40, "seconds": 1, "amplitude": 0.4}
//          each may add "sampleRate" (default 44100). Unknown keys are errors.
// The clip's name is the file name without its extension. Cost: 4 bytes per sample per channel
// (a minute of stereo at 44.1 kHz is about 21 MB), so long music belongs in a stream, not here.
class AudioClip final : public Asset {
public:
    std::string name;

    float length() const;  // seconds
    int channels() const { return samples_->channels; }
    int frequency() const { return samples_->frequency; }
    int samples() const { return samples_->frames(); }  // frames per channel
    const std::shared_ptr<const AudioSamples>& pcm() const { return samples_; }

    // `interleaved` holds frames x channels floats in -1…1.
    static std::unique_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                             std::vector<float> interleaved);
    // A sine, mono, with 5 ms fades at both ends so that short beeps do not click.
    static std::unique_ptr<AudioClip> CreateTone(std::string name, float frequencyHz, float seconds,
                                                 float amplitude = 0.5f, int sampleRate = 44100);
    // White noise, mono, the same for the same seed.
    static std::unique_ptr<AudioClip> CreateNoise(std::string name, float seconds, float amplitude = 0.3f,
                                                  std::uint32_t seed = 1, int sampleRate = 44100);
    // A low engine hum made for `loop`: the base frequency is rounded so that a whole number of
    // cycles fits `seconds`, and every partial repeats with it, so the end joins the start
    // without a click. Play it looping and drive `pitch` with the engine's speed.
    static std::unique_ptr<AudioClip> CreateEngineHum(std::string name, float baseFrequencyHz = 40.0f,
                                                      float seconds = 1.0f, float amplitude = 0.4f,
                                                      int sampleRate = 44100);
    // Loads a file as described above; throws std::runtime_error saying what is wrong with it.
    static std::unique_ptr<AudioClip> Load(const std::string& fullPath, const std::string& assetPath);

private:
    std::shared_ptr<const AudioSamples> samples_ = std::make_shared<AudioSamples>();
};

// ---- backends ---------------------------------------------------------------------------------

using VoiceId = std::uint64_t;  // 0 is no voice

// What a voice sounds like this frame; the system recomputes it every frame.
struct VoiceParams {
    float gain = 1;   // final linear gain: volume, falloff, mute and the listener's volume
    float pan = 0;    // -1 left … 1 right
    float pitch = 1;  // playback rate
    bool loop = false;
    bool paused = false;
};

// Who asked for a voice, for the silent backend's record.
struct VoiceRequest {
    int sourceId = 0;
    std::string sourceName;  // the source's object name
    float volume = 1;        // the source's volume (times volumeScale for a one-shot)
    bool oneShot = false;
    float startTime = 0;     // seconds into the clip
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts `clip` now; the voice plays until Stop (a finished non-looping voice falls silent
    // but keeps its id until the system stops it).
    virtual VoiceId Start(const AudioClip& clip, const VoiceRequest& request, const VoiceParams& params) = 0;
    virtual void Set(VoiceId voice, const VoiceParams& params) = 0;
    virtual void Seek(VoiceId voice, float seconds) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual bool isSilent() const = 0;
};

// Plays nothing; records. Headless runs and tests use it.
class SilentAudioBackend final : public AudioBackend {
public:
    struct Event {
        enum class Kind { Play, Stop };
        Kind kind = Kind::Play;
        VoiceId voice = 0;
        std::string clip;
        int sourceId = 0;
        std::string source;
        float volume = 1;  // as requested (VoiceRequest::volume)
        float gain = 1;    // as heard when it started (VoiceParams::gain)
        float pitch = 1;
        bool loop = false;
        bool oneShot = false;
    };
    struct Voice {
        VoiceId id = 0;
        std::string clip;
        int sourceId = 0;
        bool oneShot = false;
        VoiceParams params;  // as last set
    };

    VoiceId Start(const AudioClip& clip, const VoiceRequest& request, const VoiceParams& params) override;
    void Set(VoiceId voice, const VoiceParams& params) override;
    void Seek(VoiceId voice, float seconds) override {}
    void Stop(VoiceId voice) override;
    bool isSilent() const override { return true; }

    // Every start and stop, in order.
    const std::vector<Event>& log() const { return log_; }
    // Starts only (clip names in order), the common question of a test.
    std::vector<std::string> PlayedClips() const;
    void ClearLog() { log_.clear(); }
    // Voices started and not yet stopped, in start order.
    const std::vector<Voice>& voices() const { return voices_; }
    const Voice* FindVoice(int sourceId, bool oneShot = false) const;

private:
    std::vector<Event> log_;
    std::vector<Voice> voices_;
    VoiceId next_ = 1;
};

// ---- components -------------------------------------------------------------------------------

class AudioSystem;

class AudioSource final : public Component {
public:
    enum class RolloffMode { Logarithmic, Linear };

    Ref<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` each time the source becomes enabled
    bool mute = false;        // keeps playing (time moves) but is not heard
    float spatialBlend = 0;   // 0 = 2D, 1 = fully 3D
    float minDistance = 1;
    float maxDistance = 500;
    RolloffMode rolloffMode = RolloffMode::Logarithmic;

    // Plays `clip` from the start (again, if it was playing) and lifts a Pause. One-shots go on.
    // Without a clip, or on a source that is not active and enabled, it warns once and does
    // nothing. A source that is disabled or deactivated stops.
    void Play();
    // Plays `oneShotClip` once over whatever else plays on this source, at volume x volumeScale.
    // It does not change `clip`, `time` or `loop`; Stop and Pause reach it.
    void PlayOneShot(const Ref<AudioClip>& oneShotClip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot; time goes back to 0.
    void Stop();
    void Pause();
    void UnPause();
    // The clip or a one-shot is sounding (true while AudioListener::pause holds it; false while
    // this source is paused).
    bool isPlaying() const;
    // Seconds into the playing clip (0 when stopped). SetTime seeks while the clip plays,
    // clamped to its length.
    float time() const { return time_; }
    void SetTime(float seconds);

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Reflector<AudioSource>& r);

private:
    friend class AudioSystem;
    struct Voice {
        VoiceId id = 0;
        Ref<AudioClip> clip;
        float time = 0;
        float volumeScale = 1;
    };

    VoiceId StartVoice(AudioClip& playClip, float volumeScale, bool oneShot, float startTime);
    void StopVoice(Voice& voice);
    // Moves time on by `seconds` of real time; ends what has run out.
    void Advance(float seconds);
    float EffectivePitch() const;
    void WarnOnce(int which, const std::string& message);

    Voice main_;
    bool playing_ = false;  // the clip (not counting one-shots)
    bool paused_ = false;
    float time_ = 0;
    std::vector<Voice> oneShots_;
    unsigned warned_ = 0;
};

// Where sound is heard from: one per scene, usually on the main camera. The statics hold for
// every source in the run.
class AudioListener final : public Component {
public:
    static inline float volume = 1.0f;  // master volume, 0…1
    static inline bool pause = false;   // holds every source where it is

    void OnEnable() override;
    void OnDisable() override;
};

// ---- the system -------------------------------------------------------------------------------

// Moves sources on each frame and hands their volumes, pans and pitches to the backend. At most
// one exists at a time; it adds itself to the engine and removes itself when it goes, so destroy
// it before the engine. Without one, sources keep their state but time does not move.
class AudioSystem final : public EngineSystem {
public:
    // The SDL2_mixer backend unless `headless`; when the device cannot be opened (no sound card,
    // no SDL_AUDIODRIVER), one warning is logged and the silent backend is used instead.
    static std::unique_ptr<AudioSystem> Create(bool headless, Engine& engine = Engine::Get());

    explicit AudioSystem(std::unique_ptr<AudioBackend> backend, Engine& engine = Engine::Get());
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem* Current();

    AudioBackend& backend() { return *backend_; }
    // The recorder, when the silent backend is in use; null with a real device.
    SilentAudioBackend* silentBackend();

    // The gain and pan `source` would have now at `volumeScale`, from the current listener.
    VoiceParams ParamsFor(const AudioSource& source, float volumeScale) const;

    void OnFrameEnd() override;
    void OnSceneLoaded(const std::string& sceneName) override;

private:
    friend class AudioSource;
    void Track(AudioSource& source);
    const AudioListener* Listener() const;
    void CheckListeners();

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Ref<AudioSource>> sounding_;  // sources with a clip or a one-shot playing
    bool warnedNoListener_ = false;
    bool warnedManyListeners_ = false;
};

// Registers AudioSource and AudioListener and the AudioClip loader.
void RegisterAudioTypes(TypeRegistry& types, AssetDatabase& assets);

}  // namespace engine

ENGINE_ENUM(engine::AudioSource::RolloffMode, {"Logarithmic", engine::AudioSource::RolloffMode::Logarithmic},
            {"Linear", engine::AudioSource::RolloffMode::Linear});
