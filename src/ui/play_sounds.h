// Sounds of the interface and the drive that no single component owns, each played through the
// engine's audio sources (so the master volume and the listener's pause reach them):
//
//   ButtonSounds   a click for every button of the scene, found before its first frame
//                  (inactive panels included); buttons made later are not reached.
//   StopSounds     the doors and the countdown at a stop, from the HUD's countdown display: the
//                  doors sound when it appears and when it goes, a beep for each new digit, and
//                  a higher tone when it goes after its last second (the countdown ran out).
//   VehicleSounds  the player's bus: a brake squeal while it brakes at low speed, the air brake
//                  when it comes to rest under the brake or the handbrake is pulled at a stand,
//                  and a knock when its velocity jumps in one frame (a collision). A jump that
//                  comes with a jump of position (the bus put back at a spawn point) is not a
//                  knock.
//
// All references may be missing; a sound without its source or clip is not played.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Text;
}

namespace Orvane::UI {

class ButtonSounds : public engine::Component {
public:
    engine::Ref<engine::AudioSource> source;
    engine::Ref<engine::AudioClip> clickClip;
    float volume = 0.6f;

    void Start() override;

    static void Reflect(engine::Reflector<ButtonSounds>& r);
};

class StopSounds : public engine::Component {
public:
    engine::Ref<engine::GameObject> countdownDisplay;
    engine::Ref<engine::Text> countdownText;
    engine::Ref<engine::AudioSource> source;
    engine::Ref<engine::AudioClip> beepClip;
    engine::Ref<engine::AudioClip> goClip;
    engine::Ref<engine::AudioClip> doorClip;

    void Update() override;

    static void Reflect(engine::Reflector<StopSounds>& r);

private:
    void Play(const engine::Ref<engine::AudioClip>& clip, float volume = 1);
    bool shown_ = false;
    std::string lastText_;
};

class VehicleSounds : public engine::Component {
public:
    engine::Ref<engine::AudioSource> brakeSource;    // loops the squeal
    engine::Ref<engine::AudioSource> effectsSource;  // one-shots
    engine::Ref<engine::AudioClip> brakeClip;
    engine::Ref<engine::AudioClip> airBrakeClip;
    engine::Ref<engine::AudioClip> hitClip;
    float squealMinKmh = 3;
    float squealMaxKmh = 30;
    float squealVolume = 0.45f;
    // Change of velocity within one frame that sounds as a knock, m/s; a knock at
    // `hitLoudSpeedChange` or more plays at full volume.
    float hitSpeedChange = 2.5f;
    float hitLoudSpeedChange = 8;

    // The brake demand the driver makes: the brake pedal, or pulling back while rolling forwards.
    static float BrakeDemand(float brake, float throttle, float speedKmh);

    void Update() override;

    static void Reflect(engine::Reflector<VehicleSounds>& r);

private:
    void OneShot(const engine::Ref<engine::AudioClip>& clip, float volume);
    bool tracking_ = false;
    engine::Vector3 lastVelocity_;
    engine::Vector3 lastPosition_;
    bool rolled_ = false;
    float lastHandbrake_ = 0;
    double lastAirBrake_ = -10;
};

}  // namespace Orvane::UI
