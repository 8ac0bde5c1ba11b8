#include "platform/vehicle/vehicle_audio.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace engine {

namespace {

// The controller's automatic gearbox brakes instead of driving against the direction of travel
// once the vehicle rolls faster than this (0.5 m/s there); such a pedal is no load on the engine.
constexpr float kGearboxBrakeKmh = 1.8f;

constexpr int kHornRate = 44100;
constexpr float kHornSeconds = 0.6f;

// Two reedy notes a major third apart, as a city bus's dual horn; 10 ms fades so it does not
// click. Harmonics at 1/k give the brassy edge a pure sine lacks.
std::unique_ptr<AudioClip> MakeHorn() {
    const float notes[] = {370.0f, 466.0f};
    const int frames = static_cast<int>(kHornSeconds * kHornRate);
    const int fade = kHornRate / 100;
    std::vector<float> pcm(static_cast<std::size_t>(frames));
    float peak = 0;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / kHornRate;
        float s = 0;
        for (float f : notes)
            for (int k = 1; k <= 5; ++k) s += std::sin(2 * Mathf::PI * f * k * t) / k;
        pcm[i] = s;
        peak = std::max(peak, std::fabs(s));
    }
    for (int i = 0; i < frames; ++i) {
        const float edge =
            std::min({1.0f, static_cast<float>(i) / fade, static_cast<float>(frames - 1 - i) / fade});
        pcm[i] *= 0.5f / peak * edge;
    }
    return AudioClip::Create("vehicleHorn", 1, kHornRate, std::move(pcm));
}

// One generated clip per engine run, owned by its asset database; the handle reads as null once
// that engine has gone, and the next engine makes its own.
AudioClip* SharedClip(Ref<AudioClip>& cache, const char* assetPath, std::unique_ptr<AudioClip> (*make)()) {
    if (!cache) cache = Engine::Get().assets().Add(assetPath, make());
    return cache.get();
}

Ref<AudioClip> g_engineHum;
Ref<AudioClip> g_horn;

AudioSource* MakeSource(Component& owner, const char* name, Ref<GameObject>& made) {
    GameObject* o = Engine::Get().CreateGameObject(name, &owner.gameObject());
    made = o;
    auto* s = o->AddComponent<AudioSource>();
    s->playOnAwake = false;
    return s;
}

}  // namespace

void VehicleAudio::Awake() {
    vehicle_ = GetComponent<VehicleController>();
    if (!engineClip)
        engineClip = SharedClip(g_engineHum, "generated/vehicle_engine_hum",
                                [] { return AudioClip::CreateEngineHum("vehicleEngineHum"); });
    if (!hornClip) hornClip = SharedClip(g_horn, "generated/vehicle_horn", MakeHorn);
    if (!engineSource) engineSource = MakeSource(*this, "EngineSound", ownEngineObject_);
    if (!hornSource) hornSource = MakeSource(*this, "HornSound", ownHornObject_);
}

// A disabled component no longer steers the note, so it must not be left looping.
void VehicleAudio::OnDisable() {
    if (AudioSource* s = engineSource.get(); s && sounding_) s->Stop();
    sounding_ = false;
}

void VehicleAudio::OnDestroy() {
    // With the whole vehicle going, the children go with it; only a lone component removal
    // leaves them behind.
    for (Ref<GameObject>* made : {&ownEngineObject_, &ownHornObject_})
        if (GameObject* o = made->get(); o && !o->isDestroyed()) Engine::Get().Destroy(o);
}

void VehicleAudio::Horn() {
    AudioSource* s = hornSource.get();
    if (!s || !hornClip || s->isPlaying()) return;
    s->clip = hornClip;
    s->loop = false;
    s->volume = hornVolume;
    s->pitch = 1;
    s->Play();
}

void VehicleAudio::Update() {
    // A controller added after this component woke (a vehicle built in code) is found late.
    if (!vehicle_) vehicle_ = GetComponent<VehicleController>();
    VehicleController* vehicle = vehicle_.get();
    if (!vehicle) return;
    if (Input::GetKeyDown(KeyCode::H) && vehicle->canControl &&
        VehicleSceneManager::activePlayerVehicle() == vehicle)
        Horn();
    UpdateEngine(*vehicle);
}

void VehicleAudio::UpdateEngine(VehicleController& vehicle) {
    AudioSource* s = engineSource.get();
    if (!s) return;
    if (!vehicle.engineRunning) {
        if (sounding_) s->Stop();
        sounding_ = false;
        pitch_ = volume_ = 0;
        return;
    }
    const float pitch = TargetPitch(vehicle), volume = TargetVolume(vehicle);
    if (!sounding_) {
        pitch_ = pitch;
        volume_ = volume;
    } else {
        const float k = responseTime > 0 ? 1 - std::exp(-Time::deltaTime() / responseTime) : 1.0f;
        pitch_ += (pitch - pitch_) * k;
        volume_ += (volume - volume_) * k;
    }
    s->pitch = pitch_;
    s->volume = volume_;
    // Started again when something else stopped the source (its object was deactivated and
    // came back): the engine runs, so it is heard. A source paused on its own is restarted too;
    // AudioListener::pause is the way to hold it.
    if (!sounding_ || !s->isPlaying()) {
        s->clip = engineClip;
        s->loop = true;
        s->Play();
    }
    sounding_ = true;
}

float VehicleAudio::TargetPitch(const VehicleController& vehicle) const {
    // engineRpm() is 0 until the first physics step after a start; the clamp reads that as idle.
    const float t = Mathf::InverseLerp(vehicle.idleRpm, vehicle.maxRpm, vehicle.engineRpm());
    return Mathf::Lerp(idlePitch, maxPitch, t);
}

float VehicleAudio::TargetVolume(const VehicleController& vehicle) const {
    const float throttle = vehicle.inputs().throttle;
    const float v = vehicle.speed();
    const bool braking = (throttle > 0 && v < -kGearboxBrakeKmh) || (throttle < 0 && v > kGearboxBrakeKmh);
    const float load = braking ? 0.0f : std::fabs(throttle);
    return Mathf::Lerp(idleVolume, fullVolume, load);
}

void VehicleAudio::Reflect(Reflector<VehicleAudio>& r) {
    r.Field("engineClip", &VehicleAudio::engineClip)
        .Field("hornClip", &VehicleAudio::hornClip)
        .Field("engineSource", &VehicleAudio::engineSource)
        .Field("hornSource", &VehicleAudio::hornSource)
        .Field("idlePitch", &VehicleAudio::idlePitch)
        .Field("maxPitch", &VehicleAudio::maxPitch)
        .Field("idleVolume", &VehicleAudio::idleVolume)
        .Field("fullVolume", &VehicleAudio::fullVolume)
        .Field("responseTime", &VehicleAudio::responseTime)
        .Field("hornVolume", &VehicleAudio::hornVolume);
    r.Method("Horn", &VehicleAudio::Horn);
}

}  // namespace engine
