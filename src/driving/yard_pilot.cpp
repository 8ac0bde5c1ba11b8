/*
 * Plays yard courses through the vehicles' input controls, reports each result and presses the
 * result panel's button. Update finds the course and picks the driver. Truck courses go through
 * Drive, a phase machine stepped once a frame, whose manoeuvres end in SetReverse, SteerTowards
 * and Speed. With `human` set, those three only note what is wanted, and Hands turns the wishes
 * into key presses later in the same frame; otherwise they work the InputSystem directly. Bus
 * courses use DriveBus and the touch controls instead, without phases.
 */
#include "driving/yard_pilot.h"

#include <algorithm>
#include <cmath>

#include "driving/checkpoints.h"
#include "driving/input_system.h"
#include "driving/trailer.h"
#include "driving/yard_course.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/kit/kit.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle.h"

namespace citybus::driving {

namespace {

// Signed yaw from a to b about the vertical, degrees, clockwise (right) positive.
float YawBetween(engine::Vector3 a, engine::Vector3 b) {
    a.y = 0;
    b.y = 0;
    // For a = (0, 0, 1) and b = (1, 0, 0) the cross term is 1 and the dot term 0, giving +90, a
    // right turn.
    const float cross = a.z * b.x - a.x * b.z;
    const float dot = a.x * b.x + a.z * b.z;
    return std::atan2(cross, dot) * engine::Mathf::Rad2Deg;
}

}  // namespace

void YardPilot::SetReverse(InputSystem& in, bool on) {
    if (human) {
        wantReverse_ = on;
        return;
    }
    // The manoeuvres ask for a direction every frame, and the button is a toggle: without this
    // check it would flip back and forth.
    if (in.reversing == on) return;
    // Let go of the pedal first: the reverse button changes nothing while it is held.
    in.ThrottleRelease();
    in.ToggleReversing();
}

// Holds a speed by pressing and letting go. `kmh` is a magnitude, since the direction belongs to
// SetReverse. For 10 km/h the throttle is held below 9.5, the truck coasts from there to 14, and
// the brake comes on above 14; the gap keeps the two pedals from alternating. Zero or less means
// brake and hold.
void YardPilot::Speed(InputSystem& in, engine::CarController& car, float kmh) {
    if (human) {
        wantKmh_ = kmh;
        return;
    }
    const float v = std::fabs(car.currentSpeed());
    if (kmh <= 0) {
        in.ThrottleRelease();
        in.Brake(true);
        return;
    }
    if (v < kmh - 0.5f)
        in.Throttle();
    else
        in.ThrottleRelease();
    in.Brake(v > kmh + 4);
}

void YardPilot::SteerTowards(InputSystem& in, float wanted) {
    wanted = std::clamp(wanted, -1.0f, 1.0f);
    if (human) {
        wantSteer_ = wanted;
        return;
    }
    // The wheel is nudged towards `wanted` within a band of 0.05: for 0.3, a steerInput of 0.2
    // steers right, 0.27 is left alone and 0.4 steers left. Near straight ahead it is let go
    // instead, but only once steerInput is under 0.2; a larger one is first steered back.
    if (std::fabs(wanted) < 0.04f && std::fabs(in.steerInput) < 0.2f)
        in.SteerRelease();
    else if (wanted > in.steerInput + 0.05f)
        in.Steer(true);
    else if (wanted < in.steerInput - 0.05f)
        in.Steer(false);
}

void YardPilot::Forward(InputSystem& in, engine::CarController& car, engine::Vector3 target, float speed) {
    SetReverse(in, false);
    const engine::Vector3 local = car.transform().InverseTransformPoint(target);
    const float angle = std::atan2(local.x, local.z) * engine::Mathf::Rad2Deg;
    // The bearing of the target maps straight onto lock: with a maxSteerAngle of 30, a target 15
    // degrees to the right asks for 0.5, and anything past 30 is clamped to full lock.
    SteerTowards(in, angle / car.maxSteerAngle);
    // Sharp turns at walking pace; a target close ahead is met slowly.
    float kmh = std::fabs(angle) > 35 ? 7.0f : (std::fabs(angle) > 15 ? 10.0f : speed);
    Speed(in, car, kmh);
}

void YardPilot::Backward(InputSystem& in, engine::CarController& car, float steer, float speed) {
    SetReverse(in, true);
    SteerTowards(in, steer);
    Speed(in, car, speed);
}

// Finds the button by what its click is bound to, a "Success" target with the wanted method, so
// its label and place do not matter. It returns false while no such button can be pressed, and
// Update then tries again next frame. After a success without `continueAfterSuccess` it stays
// false, and the pilot rests on the finished course.
bool YardPilot::PressResult(bool success) {
    const char* method = success && continueAfterSuccess ? "Continue" : (success ? nullptr : "Retry");
    if (!method) return false;
    for (engine::Button* b : engine::Engine::Get().FindObjectsOfType<engine::Button>()) {
        if (!b->IsInteractable()) continue;
        for (const engine::Binding& binding : b->onClick.bindings) {
            const engine::TypeInfo* info = binding.target ? binding.target->typeInfo() : nullptr;
            if (info && info->name == "Success" && binding.method && binding.method->name == method) {
                b->Click();
                return true;
            }
        }
    }
    return false;
}

// One frame of backing the trailer in. The trailer's place is measured in the bay's frame,
// `lateral` metres to the right of its line and `along` metres out from its middle, and the errors
// are handled in a chain: offset gives a wanted heading, heading a wanted hitch angle, hitch angle
// the steering. Needs both a bay and a trailer; Drive reaches this phase only with them.
void YardPilot::ReverseTrailer(YardCourse& course, InputSystem& in, engine::CarController& car) {
    engine::Transform& bay = *course.bay;
    engine::Transform& trailer = course.trailer->transform();
    const engine::Vector3 out = bay.forward();  // out of the bay, the way the parked rig faces
    const engine::Vector3 right = engine::Vector3::Cross(engine::Vector3::up(), engine::Vector3{out.x, 0, out.z}.normalized());
    const engine::Vector3 off = trailer.position() - bay.position();
    const float lateral = engine::Vector3::Dot(off, right);
    const float along = engine::Vector3::Dot(off, out);
    const float heading = YawBetween(out, trailer.forward());       // trailer against the bay's line
    const float hitch = YawBetween(trailer.forward(), car.transform().forward());  // truck against trailer

    // Too far folded or turned to recover in reverse. The time noted here is what ends the
    // Straighten phase.
    if (std::fabs(heading) > 35 || std::fabs(hitch) > 45) {
        phase_ = Phase::Straighten;
        phaseSince_ = engine::Time::time();
        ++straightenings_;
        return;
    }
    if (along <= 0.3f) {
        SteerTowards(in, 0);
        Speed(in, car, 0);
        phase_ = Phase::Parked;
        return;
    }
    // Reversing, the trailer's rear leads: to come back onto the line it must point towards it
    // (heading the same sign as the offset), and it turns that way when the hitch bends the
    // other way. The truck steers the hitch onto that angle.
    const float wantHeading = std::clamp(1.6f * lateral, -18.0f, 18.0f);
    // A trailer 2 m to the right and parallel to the line wants a heading of 3.2 degrees, and so a
    // hitch of -1.5 * 3.2 = -4.8. The clamps hold both well inside the limits that trigger
    // Straighten.
    const float wantHitch = std::clamp(-1.5f * (wantHeading - heading), -30.0f, 30.0f);
    // Continuing that example with a straight hitch, the steering is 1.6 * 4.8 = 7.68 degrees to
    // the right. Once the hitch reaches its wanted angle only the 0.6 * hitch term is left.
    const float steerDeg = 0.6f * hitch - 1.6f * (wantHitch - hitch);
    const float kmh = along < 3 ? 2.5f : 4.5f;
    Backward(in, car, steerDeg / car.maxSteerAngle, kmh);
}

// The phases are tested in driving order, so a finished Couple or Checkpoints phase hands over
// within the same frame. Changes made from PastBay onwards take effect on the next frame.
void YardPilot::Drive(YardCourse& course, InputSystem& in, engine::CarController& car) {
    const bool towing = static_cast<bool>(course.trailer);
    if (phase_ == Phase::Couple) {
        if (!towing || !course.coupling || course.coupling->coupled()) {
            phase_ = Phase::Checkpoints;
        } else {
            activity_ = "backing onto the trailer";
            const engine::Vector3 local = car.transform().InverseTransformPoint(course.coupling->transform().position());
            const float angle = std::atan2(local.x, -local.z) * engine::Mathf::Rad2Deg;
            // The angle is measured from the truck's tail, 0 for a coupling straight behind.
            // Steering right in reverse swings the tail right, so the sign carries over: 6 degrees
            // to the right asks for 12 degrees of lock.
            Backward(in, car, 2 * angle / car.maxSteerAngle, 4);
            return;
        }
    }
    if (phase_ == Phase::Checkpoints) {
        CheckpointManager* m = course.checkpoints.get();
        if (course.checkpointsDone() || !m) {
            phase_ = towing ? Phase::PastBay : Phase::IntoBay;
        } else {
            const int i = m->currentCheckpoint;
            // Without a valid checkpoint to aim at, the frame passes with no new demands.
            if (i < 0 || i >= static_cast<int>(m->checkpoints.size()) || !m->checkpoints[i]) return;
            activity_ = "to checkpoint " + std::to_string(i);
            Forward(in, car, m->checkpoints[i]->transform().position(), 16);
            return;
        }
    }
    engine::Transform* bay = course.bay.get();
    if (!bay) return;
    if (phase_ == Phase::IntoBay) {
        activity_ = "into the bay";
        const engine::Vector3 local = bay->InverseTransformPoint(car.transform().position());
        // local.z is a fraction of the bay's length, so in a 10 m bay the truck drives on to
        // within 2 m of the middle instead of stopping just inside the edge.
        if (course.InBay(car.transform().position()) && std::fabs(local.z) < 0.2f) {
            SteerTowards(in, 0);
            Speed(in, car, 0);
            phase_ = Phase::Parked;
            return;
        }
        // Slows with the distance left: 10 m gives 8 km/h. The floor of 3 keeps the truck rolling
        // over the last metres.
        const float left = (bay->position() - car.transform().position()).magnitude();
        Forward(in, car, bay->position(), std::clamp(left * 0.8f, 3.0f, 12.0f));
        return;
    }
    if (phase_ == Phase::PastBay) {
        // The last checkpoint leaves the rig in line with the bay, past it: stop, then back in.
        activity_ = "stopping to reverse";
        SteerTowards(in, 0);
        Speed(in, car, 0);
        // Also the stop between pulling straight and the next attempt. The limit lies under the
        // 0.5 km/h at which Hands will change direction.
        if (std::fabs(car.currentSpeed()) < 0.3f) phase_ = Phase::ReverseIn;
        return;
    }
    if (phase_ == Phase::ReverseIn) {
        activity_ = "reversing the trailer into the bay";
        ReverseTrailer(course, in, car);
        return;
    }
    if (phase_ == Phase::Straighten) {
        activity_ = "pulling the trailer straight";
        // A point far out on the bay's line, so that driving towards it draws the rig out straight
        // and back onto the line.
        const engine::Vector3 ahead = bay->position() + bay->forward() * 45.0f;
        Forward(in, car, ahead, 5);
        if (engine::Time::time() - phaseSince_ > 8) phase_ = Phase::PastBay;
        return;
    }
    if (phase_ == Phase::Parked) {
        // The brake stays on until YardCourse itself sees the vehicle stopped and finishes; the
        // pilot does not declare the end.
        activity_ = "parked";
        SteerTowards(in, 0);
        Speed(in, car, 0);
        // Rolled out of the bay while stopping: go again.
        if (!course.InBay(course.parkedThing()->position()) && std::fabs(car.currentSpeed()) < 0.3f)
            phase_ = towing ? Phase::ReverseIn : Phase::IntoBay;
    }
}

void YardPilot::Hands(InputSystem& in, engine::CarController& car) {
    const float kmh = car.currentSpeed();
    // R is a click at a standstill, with the foot off GAS (it changes nothing while GAS is held).
    if (in.reversing != wantReverse_ && std::fabs(kmh) < 0.5f) {
        // Up and down swap meaning between gas and brake when the direction changes, so both are
        // let go and forgotten first. The comparisons below then see fresh presses.
        if (truckPressed_.up || truckPressed_.down) {
            in.ThrottleRelease();
            in.Brake(false);
            truckPressed_.up = truckPressed_.down = false;
        }
        in.ToggleReversing();
    }
    const float direction = in.reversing ? -1.0f : 1.0f;
    // Signed metres per second: 4.5 km/h in reverse becomes -1.25. Until the direction matches the
    // wish it is 0, which brings the truck to the standstill the change needs.
    const float wanted = in.reversing == wantReverse_ && wantKmh_ > 0 ? direction * wantKmh_ / 3.6f : 0.0f;
    const Keys k = truckKeys_.Step(engine::Time::time(), wantSteer_, wanted, in.steerInput, kmh / 3.6f);
    // GAS drives the way reverse says; the other key is BRAKE.
    const bool gas = in.reversing ? k.down : k.up, brake = in.reversing ? k.up : k.down;
    const bool wasGas = in.reversing ? truckPressed_.down : truckPressed_.up;
    const bool wasBrake = in.reversing ? truckPressed_.up : truckPressed_.down;
    if (gas != wasGas) gas ? in.Throttle() : in.ThrottleRelease();
    if (brake != wasBrake) in.Brake(brake);
    // An arrow held steers a step every frame (its button's hold); let go, the wheel snaps back.
    if (k.left) in.Steer(false);
    if (k.right) in.Steer(true);
    if ((truckPressed_.left || truckPressed_.right) && !k.left && !k.right) in.SteerRelease();
    truckPressed_ = k;
}

void YardPilot::DriveBus(YardCourse& course, engine::VehicleTouchControls& touch) {
    engine::VehicleController* bus = course.bus.get();
    engine::Transform* bay = course.bay.get();
    if (!bus || !bay) return;
    engine::Vector3 target;
    float kmh = 18;
    CheckpointManager* m = course.checkpoints.get();
    if (m && !course.checkpointsDone()) {
        const int i = m->currentCheckpoint;
        if (i < 0 || i >= static_cast<int>(m->checkpoints.size()) || !m->checkpoints[i]) return;
        activity_ = "to checkpoint " + std::to_string(i);
        target = m->checkpoints[i]->transform().position();
    } else {
        // Along the bay's line, aiming past its far end; the stop line ends the drive.
        activity_ = "into the bay";
        const engine::Vector3 local = bay->InverseTransformPoint(bus->transform().position());
        const float length = bay->lossyScale().z;
        const float along = local.z * length;  // metres past the bay's middle
        // Keeps the aim at least 12 m ahead, so it cannot slip behind the bus. In a 14 m bay, a
        // bus 20 m short of the middle aims 11 m past it at 12 km/h; once 3 m past the middle it
        // aims at 15 m, at 7 km/h.
        target = bay->position() + bay->forward() * std::max(along + 12.0f, length * 0.5f + 4.0f);
        kmh = along > -length ? 7.0f : 12.0f;
    }
    const engine::Vector3 local = bus->transform().InverseTransformPoint(target);
    const float angle = std::atan2(local.x, local.z) * engine::Mathf::Rad2Deg;
    // Only lowers the speed: 18 becomes 8, while the 7 used near the bay stays.
    if (std::fabs(angle) > 30) kmh = std::min(kmh, 8.0f);
    const float wanted = std::clamp(angle / bus->maxSteerAngle, -1.0f, 1.0f);
    const Keys k = keys_.Step(engine::Time::time(), wanted, kmh / 3.6f, bus->controls.current().steer, bus->speed() / 3.6f);
    // A finger goes down and comes up only when the press changes.
    if (k.up != pressed_.up) k.up ? touch.GasDown() : touch.GasUp();
    if (k.down != pressed_.down) k.down ? touch.BrakeDown() : touch.BrakeUp();
    if (k.left != pressed_.left) k.left ? touch.LeftDown() : touch.LeftUp();
    if (k.right != pressed_.right) k.right ? touch.RightDown() : touch.RightUp();
    pressed_ = k;
}

void YardPilot::Update() {
    auto& engine = engine::Engine::Get();
    // Empty at first and again after a result button was pressed. The phase, keys and remembered
    // presses are reset together, so nothing held on the last course carries over.
    if (!course_) {
        course_ = engine.FindObjectOfType<YardCourse>();
        phase_ = Phase::Couple;
        reported_ = false;
        keys_.Release();
        pressed_ = {};
        truckKeys_.Release();
        truckPressed_ = {};
        // The arrows' wheel: a held arrow turns it fast, a lifted one snaps it back.
        truckKeys_.steerSpeed = 5;
        truckKeys_.steerReturnSpeed = 1000;
    }
    YardCourse* course = course_.get();
    if (!course) return;
    if (course->finished() || course->failed()) {
        if (!reported_) {
            reported_ = true;
            endedAt_ = engine::Time::unscaledTime();
            RouteResult r;
            r.finished = course->finished();
            r.yard = true;
            r.level = engine::PlayerPrefs::GetInt("TruckLevelID", 0);
            r.name = course->title;
            r.coins = course->finished() ? course->coins : 0;
            // YardCourse pays in the same call that sets finished(), so this balance already
            // includes the coins.
            r.balance = engine::PlayerPrefs::GetInt("Coins", 0);
            r.gameTime = course->elapsed();
            activity_ = r.finished ? "finished" : "failed";
            if (onRouteEnded) onRouteEnded(r);
        }
        // Unscaled time lets the wait run out even if game time is stopped. A successful press
        // drops the course, and the next frame looks for one again.
        if (engine::Time::unscaledTime() - endedAt_ > reactionTime && PressResult(course->finished())) course_ = nullptr;
        return;
    }
    if (course->bus) {
        if (!touch_ || !touch_->isActiveAndEnabled()) touch_ = engine.FindObjectOfType<engine::VehicleTouchControls>();
        if (auto* touch = touch_.get(); touch && touch->shown()) DriveBus(*course, *touch);
        return;
    }
    if (!input_ || !input_->isActiveAndEnabled()) input_ = engine.FindObjectOfType<InputSystem>();
    InputSystem* in = input_.get();
    if (!in) return;
    engine::CarController* car = in->controller.get();
    if (!car) return;
    // Drive has to come first, as Hands acts on the wishes it leaves.
    Drive(*course, *in, *car);
    if (human) Hands(*in, *car);
}

}  // namespace citybus::driving
