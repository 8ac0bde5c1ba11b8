/*
 * Steps a course through its checkpoints, formats a stopwatch and reacts to tagged colliders.
 * StartRoutine hides the checkpoints once, and from then on NextCheckpoint moves the index and
 * shows at most one. Timer takes its zero in Start and Update rewrites the label from the
 * difference, so nothing accumulates from frame to frame.
 */
#include "driving/checkpoints.h"

#include <cmath>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/kit/kit.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphics.h"
#include "platform/vehicle/vehicle.h"

void CheckpointManager::Start() { StartCoroutine(StartRoutine()); }

engine::Routine CheckpointManager::StartRoutine() {
    for (auto& c : checkpoints)
        if (c) c->SetActive(false);
    co_await engine::WaitForEndOfFrame{};
}

void CheckpointManager::NextCheckpoint() {
    currentCheckpoint += 1;
    for (auto& c : checkpoints)
        if (c) c->SetActive(false);
    // The index has already moved on by this point, so calls past the end keep counting up, and
    // fLight keeps its former target.
    if (currentCheckpoint < 0 || currentCheckpoint >= static_cast<std::int32_t>(checkpoints.size())) return;
    engine::GameObject* shown = checkpoints[currentCheckpoint].get();
    if (!shown) return;
    shown->SetActive(true);
    if (engine::TurnSignalFlasher* f = fLight.get()) f->target = &shown->transform();
}

// For t = 125.5 the parts are 2, 5 and 50 (12550 modulo 100), giving "02 : 05 : 50". Null out
// pointers are skipped.
std::string Timer::Format(float t, std::int32_t* m, std::int32_t* s, std::int32_t* f) {
    const auto mi = static_cast<std::int32_t>(std::floor(t / 60));
    const auto se = static_cast<std::int32_t>(std::floor(std::fmod(t, 60.0f)));
    const auto fr = static_cast<std::int32_t>(std::floor(std::fmod(t * 100, 100.0f)));
    if (m) *m = mi;
    if (s) *s = se;
    if (f) *f = fr;
    // Three 32-bit integers take at most 11 characters each; with two three-character separators
    // and the terminator that is 40.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d : %02d : %02d", mi, se, fr);
    return buf;
}

void Timer::Start() { starttime = engine::Time::time(); }

void Timer::Update() {
    timecount = engine::Time::time() - starttime;
    const std::string text = Format(timecount, &minutes, &seconds, &fraction);
    if (engine::Text* label = timerLabel.get()) label->text = text;
}

void dur::OnTriggerEnter(engine::Collider& other) {
    if (other.CompareTag("engel2")) {
        if (engine::VehicleController* bus = muhtardur.get()) {
            bus->handbrakeInput = 1;
            bus->engineRunning = true;
        }
    }
    if (other.CompareTag("park")) {
        if (finish) finish->SetActive(true);
        if (yonet) yonet->SetActive(false);
    }
}
