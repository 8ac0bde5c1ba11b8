/*
 * Runs one course from placement to result. Start puts the vehicle in place at rest; from then on
 * Update works as a row of gates (checkpoints, coupling, arrival, place in the bay, speed), and
 * the first frame that passes them all pays the rewards and shows the success panel. Fail is the
 * other way out. Each sets its own flag, either flag stops both from acting again, and both finish
 * through End.
 */
#include "driving/yard_course.h"

#include <cmath>

#include "driving/checkpoints.h"
#include "driving/input_system.h"
#include "driving/trailer.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/kit/kit.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/graphics.h"
#include "platform/vehicle/vehicle.h"

namespace {
// Adds to what is saved, counting a missing key as 0: 250 saved and n = 100 stores 350.
void AddToSaved(const char* key, int n) { engine::PlayerPrefs::SetInt(key, engine::PlayerPrefs::GetInt(key, 0) + n); }
}  // namespace

void YardCourse::Start() {
    startTime_ = engine::Time::time();
    for (auto& o : hide)
        if (o) o->SetActive(false);
    // Showing comes after hiding, so an object in both lists ends up shown.
    for (auto& o : show)
        if (o) o->SetActive(true);
    if (engine::VehicleController* b = bus.get()) {
        b->transform().SetPositionAndRotation(transform().position(), transform().rotation());
        if (engine::Rigidbody* body = b->rigidbody()) {
            body->SetVelocity({});
            body->SetAngularVelocity({});
        }
        b->handbrakeInput = 0;
        b->canControl = true;
        b->StartEngineInstantly();
    }
    if (engine::CarController* car = vehicle.get()) {
        car->transform().SetPositionAndRotation(transform().position(), transform().rotation());
        if (engine::Rigidbody* body = car->rigidbody()) {
            body->SetVelocity({});
            body->SetAngularVelocity({});
        }
    }
    if (engine::Text* t = titleText.get()) t->text = title;
}

float YardCourse::elapsed() const { return engine::Time::time() - startTime_; }

bool YardCourse::checkpointsDone() const {
    const CheckpointManager* m = checkpoints.get();
    // No manager counts as done, so such a course goes straight to the bay. With 3 checkpoints,
    // done means an index of 3.
    return !m || m->currentCheckpoint >= static_cast<int>(m->checkpoints.size());
}

bool YardCourse::InBay(engine::Vector3 p) const {
    const engine::Transform* b = bay.get();
    if (!b) return false;
    // With an x scale of 4, a point 1.5 m to the side gives 0.375 and is inside; 2.5 m gives 0.625
    // and is outside.
    const engine::Vector3 local = b->InverseTransformPoint(p);
    // InverseTransformPoint divides by the scale: the bay's rectangle is -0.5…0.5 on x and z.
    return std::fabs(local.x) <= 0.5f && std::fabs(local.z) <= 0.5f;
}

float YardCourse::speed() const {
    if (const engine::VehicleController* b = bus.get()) return b->speed();
    const engine::CarController* car = vehicle.get();
    return car ? car->currentSpeed() : 0.0f;
}

engine::Transform* YardCourse::parkedThing() const {
    if (Trailer* t = trailer.get()) return &t->transform();
    if (engine::VehicleController* b = bus.get()) return &b->transform();
    engine::CarController* car = vehicle.get();
    return car ? &car->transform() : nullptr;
}

void YardCourse::Update() {
    if (finished_ || failed_) return;
    // The first checkpoint of a plain course shows once every Start (the checkpoint manager's
    // hiding them all among them) has run.
    if (!shownFirst_) {
        shownFirst_ = true;
        if (!trailer && checkpoints) checkpoints->NextCheckpoint();
    }
    if (!checkpointsDone()) return;
    // Every checkpoint reached: the arrow that pointed at them points the way to the bay.
    if (CheckpointManager* m = checkpoints.get())
        if (engine::TurnSignalFlasher* f = m->fLight.get(); f && bay) f->target = bay.get();
    if (trailer && coupling && !coupling->coupled()) return;
    if (arrival && !arrival->activeSelf()) return;
    engine::Transform* thing = parkedThing();
    // The vehicle check matters for a trailer on its own: speed() returns 0 without a vehicle,
    // which would pass as standing still.
    if (!thing || (!vehicle && !bus) || !InBay(thing->position())) return;
    // The sign is dropped because a trailer is backed in: at the default limit -1.2 km/h counts as
    // stopped, -2 does not.
    if (std::fabs(speed()) > parkedSpeed) return;
    // Set before paying, so the early return at the top keeps the rewards to a single payment.
    finished_ = true;
    AddToSaved("Coins", coins);
    AddToSaved("LevelXP", xp);
    if (engine::Text* t = resultText.get()) t->text = "TIME " + Timer::Format(elapsed());
    if (successPanel) successPanel->SetActive(true);
    End();
}

void YardCourse::Fail() {
    // A barrier hit after success changes nothing, and a second hit does not end the course twice.
    if (finished_ || failed_) return;
    failed_ = true;
    if (failurePanel) failurePanel->SetActive(true);
    End();
}

void YardCourse::End() {
    if (controls) controls->SetActive(false);
    // The bus's handbrake is its stop trigger's to pull; here it only stops taking orders.
    if (engine::VehicleController* b = bus.get()) b->canControl = false;
    if (auto* input = engine::Engine::Get().FindObjectOfType<InputSystem>()) {
        input->motorInput = 0;
        input->steerInput = 0;
        input->handBrake = true;
    }
}
