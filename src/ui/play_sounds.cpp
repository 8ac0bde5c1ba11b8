/*
 * Sounds are derived here by watching state, not by being told of events: apart from the button
 * click, which hangs on each button's own event, every trigger comes from comparing the current
 * frame with values kept from an earlier one. The two Update methods therefore decide first and
 * store last, and an early return decides whether the old values stay usable. One-shots go through
 * small helpers that drop the sound when its source or clip is missing or the source is off. The
 * brake squeal is the exception, a loop whose volume is set anew on each running frame.
 */
#include "ui/play_sounds.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace Orvane::UI {

// ---- buttons ------------------------------------------------------------------------------------

void ButtonSounds::Start() {
    // The listener keeps a Ref instead of a raw `this` and resolves it at each click, because a
    // button may outlive this component. Clip, source and volume are also read at the click, so
    // changes made after Start count.
    const engine::Ref<ButtonSounds> self(this);
    for (const auto& root : engine::Engine::Get().roots())
        for (engine::Button* b : root->GetComponentsInChildren<engine::Button>(true))
            b->onClick.AddListener([self] {
                ButtonSounds* s = self.get();
                if (!s) return;
                engine::AudioSource* src = s->source.get();
                if (src && s->clickClip && src->isActiveAndEnabled()) src->PlayOneShot(s->clickClip, s->volume);
            });
}

void ButtonSounds::Reflect(engine::Reflector<ButtonSounds>& r) {
    r.Field("source", &ButtonSounds::source).Field("clickClip", &ButtonSounds::clickClip).Field("volume", &ButtonSounds::volume);
}

// ---- stops --------------------------------------------------------------------------------------

void StopSounds::Play(const engine::Ref<engine::AudioClip>& clip, float volume) {
    engine::AudioSource* src = source.get();
    if (src && clip && src->isActiveAndEnabled()) src->PlayOneShot(clip, volume);
}

// For a display that appears with "3", the door and a beep sound at once, then a beep at "2" and
// at "1", none at "0". Going from "0" or "1" plays goClip and the door; going from "2" plays the
// door alone.
void StopSounds::Update() {
    const bool shown = countdownDisplay && countdownDisplay->activeInHierarchy();
    const std::string text = countdownText ? countdownText->text : std::string();
    if (shown && !shown_) {
        Play(doorClip);
        Play(beepClip, 0.8f);
    } else if (shown && text != lastText_ && text != "0") {
        Play(beepClip, 0.8f);
    } else if (!shown && shown_) {
        // The display goes after its last second when the countdown ran out, earlier when the
        // bus left the bay.
        if (lastText_ == "1" || lastText_ == "0") Play(goClip);
        Play(doorClip);
    }
    // Stored after the tests, so on the frame the display goes, lastText_ still holds what it read
    // while it was last shown.
    shown_ = shown;
    lastText_ = text;
}

void StopSounds::Reflect(engine::Reflector<StopSounds>& r) {
    r.Field("countdownDisplay", &StopSounds::countdownDisplay)
        .Field("countdownText", &StopSounds::countdownText)
        .Field("source", &StopSounds::source)
        .Field("beepClip", &StopSounds::beepClip)
        .Field("goClip", &StopSounds::goClip)
        .Field("doorClip", &StopSounds::doorClip);
}

// ---- the bus ------------------------------------------------------------------------------------

float VehicleSounds::BrakeDemand(float brake, float throttle, float speedKmh) {
    // A negative throttle is braking only while rolling forwards; at a stand or backwards it
    // drives in reverse. With brake 0.2 and throttle -0.6, the result is 0.6 at 20 km/h but 0.2 at
    // -20 km/h.
    const float pullingBack = throttle < 0 && speedKmh > 0.5f ? -throttle : 0;
    return std::clamp(std::max(brake, pullingBack), 0.0f, 1.0f);
}

void VehicleSounds::OneShot(const engine::Ref<engine::AudioClip>& clip, float volume) {
    engine::AudioSource* src = effectsSource.get();
    if (src && clip && src->isActiveAndEnabled()) src->PlayOneShot(clip, volume);
}

void VehicleSounds::Update() {
    engine::VehicleController* v = engine::VehicleSceneManager::activePlayerVehicle();
    engine::Rigidbody* body = v ? v->rigidbody() : nullptr;
    engine::AudioSource* squeal = brakeSource.get();
    // Clearing tracking_ keeps the next vehicle's first frame from being compared with the
    // velocity and position of the previous one.
    if (!v || !body) {
        tracking_ = false;
        if (squeal && squeal->isPlaying()) squeal->Stop();
        return;
    }
    // Nothing moves while the game is paused; the squeal holds its breath with it.
    const float dt = engine::Time::deltaTime();
    // This returns before any stored value changes, so the first frame after a pause is compared
    // with the last one that ran.
    if (dt <= 0) {
        if (squeal && squeal->isPlaying()) squeal->Pause();
        return;
    }

    const float kmh = v->speed();
    const engine::VehicleInputs& in = v->inputs();
    const float brake = BrakeDemand(in.brake, in.throttle, kmh);

    if (squeal && brakeClip) {
        const float speed = std::fabs(kmh);
        // Both speed limits are exclusive. With the default settings, brake 0.8 at 15 km/h gives
        // 0.45 * 0.8 = 0.36.
        const float volume = speed > squealMinKmh && speed < squealMaxKmh && brake > 0.3f ? squealVolume * brake : 0;
        squeal->volume = volume;
        if (volume > 0 && !squeal->isPlaying()) {
            if (squeal->clip.get() != brakeClip.get()) squeal->clip = brakeClip;
            squeal->loop = true;
            squeal->Play();
        } else if (volume == 0 && squeal->isPlaying()) {
            squeal->Stop();
        }
    }

    const double now = engine::Time::timeAsDouble();
    // Rest after a drive: the bus has gone above walking pace since it last stood.
    if (std::fabs(kmh) > 3) rolled_ = true;
    // Clearing rolled_ gives one hiss per stop, until the bus exceeds 3 km/h again. A bus that
    // coasts to rest keeps the flag, so the hiss comes when a brake is applied later.
    const bool cameToRest = rolled_ && std::fabs(kmh) < 0.5f && (brake > 0 || in.handbrake > 0);
    if (cameToRest) rolled_ = false;
    const bool handbrakePulled = in.handbrake > 0.5f && lastHandbrake_ <= 0.5f && std::fabs(kmh) < 5;
    // The gap of 1.5 s merges braking to rest and then pulling the handbrake into one hiss.
    // tracking_ keeps a handbrake that is already on in a vehicle's first frame from counting as
    // pulled.
    if (tracking_ && (cameToRest || handbrakePulled) && now - lastAirBrake_ > 1.5) {
        OneShot(airBrakeClip, 0.8f);
        lastAirBrake_ = now;
    }

    const engine::Vector3 velocity = body->velocity();
    const engine::Vector3 position = v->transform().position();
    if (tracking_) {
        const float change = (velocity - lastVelocity_).magnitude();
        const float moved = (position - lastPosition_).magnitude();
        // The farthest the bus could have driven in this frame, plus half a metre of slack: 10 m/s
        // over 0.02 s allows 0.7 m. A larger move is a relocation. With the defaults, a change of
        // 6 m/s within reach plays at 6 / 8 = 0.75.
        const float reach = std::max(velocity.magnitude(), lastVelocity_.magnitude()) * dt + 0.5f;
        if (change >= hitSpeedChange && moved <= reach)
            OneShot(hitClip, std::clamp(change / hitLoudSpeedChange, 0.3f, 1.0f));
    }
    tracking_ = true;
    lastVelocity_ = velocity;
    lastPosition_ = position;
    lastHandbrake_ = in.handbrake;
}

void VehicleSounds::Reflect(engine::Reflector<VehicleSounds>& r) {
    r.Field("brakeSource", &VehicleSounds::brakeSource)
        .Field("effectsSource", &VehicleSounds::effectsSource)
        .Field("brakeClip", &VehicleSounds::brakeClip)
        .Field("airBrakeClip", &VehicleSounds::airBrakeClip)
        .Field("hitClip", &VehicleSounds::hitClip)
        .Field("squealMinKmh", &VehicleSounds::squealMinKmh)
        .Field("squealMaxKmh", &VehicleSounds::squealMaxKmh)
        .Field("squealVolume", &VehicleSounds::squealVolume)
        .Field("hitSpeedChange", &VehicleSounds::hitSpeedChange)
        .Field("hitLoudSpeedChange", &VehicleSounds::hitLoudSpeedChange);
}

}  // namespace Orvane::UI
