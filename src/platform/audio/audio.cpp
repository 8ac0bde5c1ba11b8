// Sources, the listener, the system and the silent backend.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/audio/audio_sdl.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"

namespace engine {

namespace {

// Set by the AudioSystem constructor and cleared by its destructor. Sources look the system up
// through Current() on each use and keep no pointer to it.
AudioSystem* g_system = nullptr;

// Enabled listeners in the order they were enabled; the first one is heard.
std::vector<AudioListener*>& Listeners() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised. The pointers are not owned: OnEnable adds them and OnDisable takes them out.
    static std::vector<AudioListener*> listeners;
    return listeners;
}

// Bits of AudioSource::warned_, so each value must be a separate power of two.
enum Warning : unsigned { kNoClip = 1, kInactive = 2, kNullOneShot = 4 };

// Returns the gain factor for a distance. With min 1 and max 5, a distance of 3 gives 1 - 2/4 =
// 0.5 in linear mode and 1/3 otherwise. Beyond max, linear is silent while the other curve stays
// at 1/5.
float Falloff(AudioSource::RolloffMode mode, float distance, float minDistance, float maxDistance) {
    // A negative minimum counts as 0 and a maximum below the minimum is raised to it, so the range
    // cannot run backwards.
    float lo = Mathf::Max(0.0f, minDistance);
    float hi = Mathf::Max(lo, maxDistance);
    if (distance <= lo) return 1.0f;
    if (mode == AudioSource::RolloffMode::Linear)
        return hi > lo ? Mathf::Clamp01(1.0f - (distance - lo) / (hi - lo)) : 0.0f;
    return lo / Mathf::Min(distance, hi);
}

}  // namespace

// ---- silent backend ---------------------------------------------------------------------------

VoiceId SilentAudioBackend::Start(const AudioClip& clip, const VoiceRequest& request, const VoiceParams& params) {
    VoiceId id = next_++;
    // Each start is recorded twice: log_ keeps it as history, while voices_ holds it only until
    // Stop.
    log_.push_back(Event{Event::Kind::Play, id, clip.name, request.sourceId, request.sourceName, request.volume,
                         params.gain, params.pitch, params.loop, request.oneShot});
    voices_.push_back(Voice{id, clip.name, request.sourceId, request.oneShot, params});
    return id;
}

void SilentAudioBackend::Set(VoiceId voice, const VoiceParams& params) {
    for (auto& v : voices_)
        if (v.id == voice) v.params = params;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
    // An unknown or already stopped id adds nothing to the log, so a voice has at most one Stop
    // entry.
    if (it == voices_.end()) return;
    Event e;
    e.kind = Event::Kind::Stop;
    e.voice = voice;
    e.clip = it->clip;
    e.sourceId = it->sourceId;
    e.oneShot = it->oneShot;
    // The entry is filled from the voice before the erase, which invalidates the iterator.
    log_.push_back(std::move(e));
    voices_.erase(it);
}

std::vector<std::string> SilentAudioBackend::PlayedClips() const {
    // Clips come in the order they were started, repeats included, whether or not they still
    // sound.
    std::vector<std::string> out;
    for (auto& e : log_)
        if (e.kind == Event::Kind::Play) out.push_back(e.clip);
    return out;
}

// Finds the earliest started match that still sounds. The pointer leads into voices_, so do not
// keep it across a Start or Stop.
const SilentAudioBackend::Voice* SilentAudioBackend::FindVoice(int sourceId, bool oneShot) const {
    for (auto& v : voices_)
        if (v.sourceId == sourceId && v.oneShot == oneShot) return &v;
    return nullptr;
}

// ---- AudioSource ------------------------------------------------------------------------------

void AudioSource::Reflect(Reflector<AudioSource>& r) {
    r.Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume).Field("pitch", &AudioSource::pitch);
    r.Field("loop", &AudioSource::loop).Field("playOnAwake", &AudioSource::playOnAwake);
    r.Field("mute", &AudioSource::mute).Field("spatialBlend", &AudioSource::spatialBlend);
    r.Field("minDistance", &AudioSource::minDistance).Field("maxDistance", &AudioSource::maxDistance);
    r.Field("rolloffMode", &AudioSource::rolloffMode);
    r.Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop);
    r.Method("Pause", &AudioSource::Pause).Method("UnPause", &AudioSource::UnPause);
}

void AudioSource::WarnOnce(int which, const std::string& message) {
    // Play and PlayOneShot share kInactive, so whichever warns first silences the other on this
    // source.
    if (warned_ & static_cast<unsigned>(which)) return;
    warned_ |= static_cast<unsigned>(which);
    Debug::LogWarning("AudioSource on '" + name() + "': " + message);
}

// A negative pitch counts as 0, which holds the position still. Advance and ParamsFor both use
// this value, so the counted time and the backend's speed agree.
float AudioSource::EffectivePitch() const { return Mathf::Clamp(pitch, 0.0f, 3.0f); }

// Returns 0 when there is no system, and the rest of the class reads id 0 as "no backend voice".
// Tracking the source is what makes OnFrameEnd advance it from now on.
VoiceId AudioSource::StartVoice(AudioClip& playClip, float volumeScale, bool oneShot, float startTime) {
    AudioSystem* system = AudioSystem::Current();
    if (!system) return 0;
    system->Track(*this);
    // The request carries only the source's volume times the scale; mute, falloff and the
    // listener's volume go into the gain in params.
    VoiceRequest request{GetInstanceID(), name(), Mathf::Clamp01(volume) * volumeScale, oneShot, startTime};
    VoiceParams params = system->ParamsFor(*this, volumeScale);
    // The source's loop flag is meant for its main voice. OnFrameEnd repeats this override, since
    // ParamsFor copies the flag every time.
    if (oneShot) params.loop = false;
    return system->backend().Start(playClip, request, params);
}

void AudioSource::StopVoice(Voice& voice) {
    if (voice.id)
        if (AudioSystem* system = AudioSystem::Current()) system->backend().Stop(voice.id);
    // The reset also empties the clip reference, which Advance uses to recognise finished
    // one-shots.
    voice = Voice{};
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        WarnOnce(kInactive, "Play() on a source that is not active and enabled is ignored");
        return;
    }
    if (!clip) {
        WarnOnce(kNoClip, "Play() without a clip");
        return;
    }
    // Playing again restarts from 0. Without this stop the old voice would sound on with its id
    // lost. One-shots are left running, but clearing paused_ resumes them too.
    StopVoice(main_);
    paused_ = false;
    playing_ = true;
    time_ = 0;
    // The voice holds its own reference, so assigning another clip to the source does not change
    // the length that Advance and SetTime measure against.
    main_.clip = clip;
    main_.id = StartVoice(*clip, 1.0f, false, 0.0f);
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& oneShotClip, float volumeScale) {
    if (!isActiveAndEnabled()) {
        WarnOnce(kInactive, "PlayOneShot() on a source that is not active and enabled is ignored");
        return;
    }
    if (!oneShotClip) {
        WarnOnce(kNullOneShot, "PlayOneShot() without a clip");
        return;
    }
    // Every call gets its own voice, so one-shots overlap each other and the main clip. paused_ is
    // left alone: on a paused source the new sound waits for UnPause or Play.
    Voice voice;
    voice.clip = oneShotClip;
    // Only negative scales are cut off; a scale above 1 is kept.
    voice.volumeScale = Mathf::Max(0.0f, volumeScale);
    voice.id = StartVoice(*oneShotClip, voice.volumeScale, true, 0.0f);
    oneShots_.push_back(std::move(voice));
}

void AudioSource::Stop() {
    StopVoice(main_);
    for (auto& v : oneShots_) StopVoice(v);
    oneShots_.clear();
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::Pause() {
    // Pausing an idle source does nothing; otherwise a one-shot started later would be held back.
    if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

void AudioSource::SetTime(float seconds) {
    // Moves the main clip only; one-shots keep their own times. Seeking to the very end is
    // allowed, and the next unpaused Advance then ends or wraps the clip.
    if (!playing_ || !main_.clip) return;
    time_ = Mathf::Clamp(seconds, 0.0f, main_.clip->length());
    if (main_.id)
        if (AudioSystem* system = AudioSystem::Current()) system->backend().Seek(main_.id, time_);
}

// Finds the end of a sound by counting time here, without asking the backend. The step is in clip
// seconds: half a second at pitch 2 moves the position by 1.
void AudioSource::Advance(float seconds) {
    if (paused_) return;
    float step = seconds * EffectivePitch();
    if (playing_) {
        AudioClip* c = main_.clip.get();
        float length = c ? c->length() : 0.0f;
        time_ += step;
        if (time_ >= length) {
            if (c && loop && length > 0) {
                // The overshoot carries into the next pass: a 2-second clip at 2.3 goes on from
                // 0.3. A clip of length 0 takes the other branch, which avoids dividing by zero.
                time_ = std::fmod(time_, length);
            } else {
                StopVoice(main_);
                playing_ = false;
                time_ = 0;
            }
        }
    }
    for (auto& v : oneShots_) {
        v.time += step;
        // StopVoice only blanks the entry; the erase after the loop removes it, so the vector does
        // not change while it is being walked.
        if (!v.clip || v.time >= v.clip->length()) StopVoice(v);
    }
    std::erase_if(oneShots_, [](const Voice& v) { return !v.clip; });
}

void AudioSource::OnEnable() {
    // This hangs on enabling, so a source that is disabled and enabled again starts over from the
    // beginning.
    if (playOnAwake && clip) Play();
}

// A source that goes inactive falls silent and forgets where it was.
void AudioSource::OnDisable() { Stop(); }

// ---- AudioListener ----------------------------------------------------------------------------

void AudioListener::OnEnable() { Listeners().push_back(this); }
// Erasing keeps the order of the rest, so when the heard listener goes, the one enabled next after
// it takes over.
void AudioListener::OnDisable() { std::erase(Listeners(), this); }

// ---- AudioSystem ------------------------------------------------------------------------------

std::unique_ptr<AudioSystem> AudioSystem::Create(bool headless, Engine& engine) {
    // Headless runs do not try to open a device. A failed open falls back to the silent backend,
    // so callers get a system either way.
    if (!headless) {
        std::string error;
        if (auto sdl = OpenSdlAudioBackend(error)) return std::make_unique<AudioSystem>(std::move(sdl), engine);
        Debug::LogWarning("No sound device (" + error + "); the game goes on without sound");
    }
    return std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>(), engine);
}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend, Engine& engine)
    : engine_(engine), backend_(std::move(backend)) {
    assert(!g_system && "Only one AudioSystem may exist at a time: destroy the old one first");
    g_system = this;
    engine_.AddSystem(this);
}

AudioSystem::~AudioSystem() {
    // Sources outlive the system in tests and at shutdown; stopping them here keeps their voice
    // ids from pointing into a backend that is gone.
    for (auto& s : sounding_)
        if (s) s->Stop();
    engine_.RemoveSystem(this);
    // Comes after the stops above, because StopVoice reaches the backend through Current() and
    // would skip it if this were already null.
    if (g_system == this) g_system = nullptr;
}

AudioSystem* AudioSystem::Current() { return g_system; }

// Null when the backend is a real device.
SilentAudioBackend* AudioSystem::silentBackend() { return dynamic_cast<SilentAudioBackend*>(backend_.get()); }

// The duplicate check matters: a source listed twice would be advanced twice a frame and end
// early.
void AudioSystem::Track(AudioSource& source) {
    for (auto& s : sounding_)
        if (s.get() == &source) return;
    sounding_.push_back(&source);
}

const AudioListener* AudioSystem::Listener() const {
    auto& listeners = Listeners();
    return listeners.empty() ? nullptr : listeners.front();
}

// Checked at the frame's end, not when a sound starts: sources that play on awake often wake
// before the camera that carries the listener.
void AudioSystem::CheckListeners() {
    auto& listeners = Listeners();
    if (listeners.size() > 1 && !warnedManyListeners_) {
        Debug::LogWarning(std::to_string(listeners.size()) + " AudioListeners are enabled; only the one on '" +
                          listeners.front()->name() + "' is heard");
        warnedManyListeners_ = true;
    }
    // A missing listener matters only once a source with some spatial blend is sounding, so a
    // purely 2D scene gets no warning.
    if (!listeners.empty() || warnedNoListener_) return;
    for (auto& s : sounding_)
        if (s && s->spatialBlend > 0) {
            Debug::LogWarning("No AudioListener in the scene: 3D sounds play without falloff");
            warnedNoListener_ = true;
            return;
        }
}

// Works out what the backend should play now from the source and the heard listener. StartVoice
// calls it for the first values and OnFrameEnd every frame, so changed fields and movement are
// picked up. Without a listener, falloff stays 1 and pan 0.
VoiceParams AudioSystem::ParamsFor(const AudioSource& source, float volumeScale) const {
    float blend = Mathf::Clamp01(source.spatialBlend);
    float falloff = 1.0f, pan = 0.0f;
    if (blend > 0)
        if (const AudioListener* listener = Listener()) {
            Vector3 offset = source.transform().position() - listener->transform().position();
            float distance = offset.magnitude();
            falloff = Falloff(source.rolloffMode, distance, source.minDistance, source.maxDistance);
            // At almost no distance there is no direction to pan towards, and the division would
            // blow up. Otherwise pan is 1 for a sound directly to the listener's right and -1 to
            // its left.
            if (distance > 1e-4f)
                pan = Mathf::Clamp(Vector3::Dot(listener->transform().right(), offset / distance), -1.0f, 1.0f);
        }
    VoiceParams p;
    // The blend mixes full volume with falloff: blend 0.5 and falloff 0.2 give 0.5 + 0.1 = 0.6,
    // and volume 0.5 makes that 0.3. Mute only zeroes the gain, so the sound keeps moving on
    // unheard.
    p.gain = source.mute ? 0.0f
                         : Mathf::Clamp01(source.volume) * volumeScale * (1.0f - blend + blend * falloff) *
                               Mathf::Clamp01(AudioListener::volume);
    p.pan = pan * blend;
    p.pitch = source.EffectivePitch();
    p.loop = source.loop;
    p.paused = source.paused_ || AudioListener::pause;
    return p;
}

void AudioSystem::OnFrameEnd() {
    // Unscaled time keeps sounds running to their end while the game stands at time scale 0.
    float dt = engine_.time().unscaledDeltaTime;
    CheckListeners();
    // Advancing stops voices in the backend but calls no game code, so the list holds still.
    for (size_t i = 0; i < sounding_.size(); ++i) {
        AudioSource* source = sounding_[i].get();
        if (!source) continue;
        // A listener pause freezes the counted positions, but the Set calls below still run, since
        // they carry the paused flag to the backend.
        if (!AudioListener::pause) source->Advance(dt);
        // Read after Advance, which zeroes the id of a sound that has just ended.
        if (source->main_.id) backend_->Set(source->main_.id, ParamsFor(*source, 1.0f));
        for (auto& v : source->oneShots_)
            if (v.id) {
                VoiceParams p = ParamsFor(*source, v.volumeScale);
                p.loop = false;
                backend_->Set(v.id, p);
            }
    }
    // Drops destroyed and finished sources once the loop is over. A paused source still has
    // playing_ or one-shots set, so it stays listed and can resume.
    std::erase_if(sounding_, [](const Ref<AudioSource>& s) { return !s || (!s->playing_ && s->oneShots_.empty()); });
}

void AudioSystem::OnSceneLoaded(const std::string&) {
    // Each loaded scene may warn once again about its own listeners.
    warnedNoListener_ = false;
    warnedManyListeners_ = false;
}

void RegisterAudioTypes(TypeRegistry& types, AssetDatabase& assets) {
    types.Register<AudioSource>("AudioSource");
    types.Register<AudioListener>("AudioListener");
    assets.RegisterLoader<AudioClip>(
        [](const std::string& fullPath, const std::string& assetPath) { return AudioClip::Load(fullPath, assetPath); });
}

}  // namespace engine
