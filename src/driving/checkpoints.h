// The yard's course pieces: checkpoints shown one at a time, a stopwatch, a stop trigger.
//
// CheckpointManager starts with every checkpoint hidden; each NextCheckpoint (a kit marker
// reached, a trailer coupled) hides them all and shows the one after `currentCheckpoint`, and
// points the kit flasher `fLight`, when set, at it. Past the last one all stay hidden. With
// `currentCheckpoint` at its default 0 the first call shows checkpoint 1; the yard's scene
// starts it at -1 so that the first call shows checkpoint 0.
//
// Timer shows the game time since its scene started as "MM : SS : hh" (minutes grow past 99).
// It follows scaled game time, so it stands still while the game is paused.
//
// dur is a trigger on the city bus: an obstacle tagged "engel2" pulls the bus's handbrake full
// on (and keeps the engine running); the parking place tagged "park" shows `finish` and hides
// `yonet`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine {
class Collider;
class Text;
class TurnSignalFlasher;
class VehicleController;
}  // namespace engine

class CheckpointManager : public engine::Component {
public:
    static void Reflect(engine::Reflector<CheckpointManager>& r);

    std::int32_t currentCheckpoint = 0;
    std::vector<engine::Ref<engine::GameObject>> checkpoints;
    engine::Ref<engine::TurnSignalFlasher> fLight;

    void NextCheckpoint();
    void Start() override;

private:
    engine::Routine StartRoutine();
};

class Timer : public engine::Component {
public:
    static void Reflect(engine::Reflector<Timer>& r);

    engine::Ref<engine::Text> timerLabel;
    float timecount = 0;
    float starttime = 0;
    std::int32_t fraction = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;

    // The label's text for a number of seconds: 65.42 reads "01 : 05 : 42".
    static std::string Format(float timecount, std::int32_t* minutes = nullptr, std::int32_t* seconds = nullptr,
                              std::int32_t* fraction = nullptr);

    void Start() override;
    void Update() override;
};

class dur : public engine::Component {
public:
    static void Reflect(engine::Reflector<dur>& r);

    engine::Ref<engine::VehicleController> muhtardur;
    engine::Ref<engine::GameObject> finish;
    engine::Ref<engine::GameObject> yonet;

    void OnTriggerEnter(engine::Collider& other) override;
};
