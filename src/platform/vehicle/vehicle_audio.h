// The vehicle's own sounds: a looping engine note whose pitch follows the engine's speed and
// whose loudness follows the throttle, and a horn. Put it on the object of a VehicleController.
//
// Engine. While the controller's `engineRunning` is true the engine source loops `engineClip`;
// when it turns false (StopEngine, an empty tank, game code) the source stops in the same frame
// it is seen. The seconds of a normal start-up (engineStarting()) are silent: there is no
// starter-motor sound yet. Pitch follows the controller's engineRpm() between its idleRpm
// (`idlePitch`) and maxRpm (`maxPitch`); that rpm already mixes the road speed (three quarters)
// and the throttle (a quarter), so the note climbs as the bus gathers speed. Volume goes from
// `idleVolume` to `fullVolume` with the throttle that pulls the vehicle: pulling back to brake
// while rolling forwards is not load and sounds like idling. Both follow their targets with a
// first-order lag of `responseTime` seconds of scaled time, so a pedal jab does not step the
// note; they start at their targets when the engine starts, so idling sounds at `idlePitch`.
//
// Horn. Horn() (bindable) or the H key plays `hornClip` once; while it still sounds, further
// presses do nothing. The key reaches only the active player vehicle
// (VehicleSceneManager::activePlayerVehicle()) while its `canControl` is true, so traffic and a
// parked bus stay quiet; Horn() always works, engine running or not.
//
// Sources. `engineSource` and `hornSource` may be set by the scene (a 3D source placed at the
// engine bay, say); left empty, Awake creates two 2D sources on new child objects "EngineSound"
// and "HornSound" and this component destroys those objects when it goes. Two objects rather
// than two sources on the vehicle's own object, so that GetComponent<AudioSource>() on the bus
// keeps finding whatever source the scene put there. The component sets each source's clip,
// loop, pitch and volume itself; other fields (spatialBlend, distances) are the source's own.
//
// Clips. Left empty, `engineClip` is AudioClip::CreateEngineHum at 40 Hz and `hornClip` a 0.6 s
// two-note horn chord; each is generated once per engine run, added to the asset database
// under "generated/vehicle_engine_hum" and "generated/vehicle_horn", and shared by every vehicle.
// Without an AudioSystem, sources keep their state but time does not move, so the horn then
// sounds for ever and plays only once.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {

class VehicleController;

class VehicleAudio : public Component {
public:
    static void Reflect(Reflector<VehicleAudio>& r);

    Ref<AudioClip> engineClip;
    Ref<AudioClip> hornClip;
    Ref<AudioSource> engineSource;
    Ref<AudioSource> hornSource;
    float idlePitch = 0.6f;      // at the controller's idleRpm; AudioSource clamps pitch to 0…3
    float maxPitch = 1.8f;       // at its maxRpm
    float idleVolume = 0.5f;     // no throttle, 0…1
    float fullVolume = 1.0f;     // full throttle
    float responseTime = 0.25f;  // seconds for pitch and volume to close about 63 % of a change
    float hornVolume = 1.0f;

    // Plays the horn unless it is already sounding.
    void Horn();

    // What the engine note is driven towards this frame (0 when the engine is off).
    float enginePitch() const { return pitch_; }
    float engineVolume() const { return volume_; }

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void UpdateEngine(VehicleController& vehicle);
    float TargetPitch(const VehicleController& vehicle) const;
    float TargetVolume(const VehicleController& vehicle) const;

    Ref<VehicleController> vehicle_;
    Ref<GameObject> ownEngineObject_, ownHornObject_;  // children this component made, destroyed with it
    float pitch_ = 0, volume_ = 0;
    bool sounding_ = false;  // the engine note was started for the running engine
};

}  // namespace engine
