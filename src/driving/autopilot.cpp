/*
 * Drives the player's bus without a player: each Update answers the panel on screen, or else plans
 * a path for the current game state and follows it into a bay. A plan joins the bus to a lane,
 * strings lane ways together and ends on the bay's centre line; the follower turns it into inputs,
 * applied through a scripted input component or, in human mode, as arrow keys. drive_ holds the
 * phase, while targetBay_, corrections_ and parkedSince_ pass from planning to driving, so a plan
 * has to succeed before DriveStep runs. A route's end is only noted in the state callback and is
 * reported by a later Update.
 */
#include "driving/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <algorithm>

#include "economy/coin_controller.h"
#include "game/level.h"  // before bus_stop.h, which uses Level in inline functions
#include "game/bus_stop.h"
#include "game/bus_stop_trigger_item.h"
#include "game/game_controller.h"
#include "game/waypoint.h"
#include "game/waypoints_container.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "ui/help_card.h"
#include "ui/ui_controller.h"

namespace citybus::driving {

using Orvane::Game::BusStop;
using Orvane::Game::BusStopTriggerItem;
using Orvane::Game::GameController;
using Orvane::Game::Level;
using Orvane::Game::Waypoint;
using GameMode = GameController::GameMode;
using GameState = GameController::GameState;

namespace {

// How the autopilot drives: brisk on straights, gentle in curves and bays.
constexpr float kCruise = 11.5f;     // m/s, about 41 km/h
// At this limit a curve of 20 m radius allows sqrt(1.7 * 20), about 5.8 m/s, roughly half of the
// cruising speed.
constexpr float kLateral = 1.7f;     // m/s² of sideways acceleration in curves
// Stopping from 11.5 m/s at this rate takes 11.5² / (2 * 1.4), about 47 m.
constexpr float kDecel = 1.4f;       // m/s² of planned braking
constexpr float kBayLead = 12.0f;    // straight run along the bay line before the stop
constexpr float kReverse = 10.0f;    // how far a correction backs out along the bay line

float Len(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// Points that coincide give no direction; the fallback {0, 1} keeps the division by zero out of
// bay axes and everything built on them.
Vector2 Unit(Vector2 v) {
    float l = Len(v);
    return l > 1e-6f ? v * (1 / l) : Vector2{0, 1};
}

bool ActiveObject(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }

// Points lie about a metre apart: 12.5 m gives n = 12, so 13 points 1.04 m apart. With n at least
// 2, even a zero-length run yields three points and no division by zero.
DrivePath Straight(Vector2 a, Vector2 b) {
    std::vector<Vector2> pts;
    int n = std::max(2, static_cast<int>(Len(b - a)));
    for (int i = 0; i <= n; ++i) pts.push_back(a + (b - a) * (static_cast<float>(i) / n));
    return DrivePath(std::move(pts));
}

}  // namespace

// A missing map is only logged here; the planners test map_ themselves and fail, which leaves the
// bus braking.
void Autopilot::Awake() {
    map_ = engine::Engine::Get().FindObjectOfType<RoadMap>();
    if (!map_) engine::Debug::LogError("Autopilot: the scene has no RoadMap; it cannot plan a way");
    stateConnection_ = GameController::OnGameStateChanged.Add(this, [this](GameState s) { OnStateChanged(static_cast<int>(s)); });
}

void Autopilot::OnDestroy() {
    // The callback captures this, so it has to be disconnected before the object goes.
    GameController::OnGameStateChanged.Remove(stateConnection_);
    // Hands off the keys: nothing stays pressed after the driver is gone.
    if (human) {
        // All four keys are released, whatever injected_ says is down.
        for (engine::KeyCode k : {engine::KeyCode::UpArrow, engine::KeyCode::DownArrow, engine::KeyCode::LeftArrow, engine::KeyCode::RightArrow})
            engine::Input::InjectKey(k, false);
        keys_.Release();
        injected_ = {};
    }
}

// Only takes notes, because the panel's stars are not readable yet; Report does the rest from the
// next Update that finds a game controller.
void Autopilot::OnStateChanged(int state) {
    auto s = static_cast<GameState>(state);
    if (s != GameState::Finished && s != GameState::Failed) return;
    // Only routes this autopilot drove are reported; the panel's stars show after this call.
    if (drive_ == Drive::None) return;
    GameController* gc = GameController::Instance();
    // The sign carries the outcome, 1 for finished and -1 for failed; 0 means nothing is waiting
    // to be reported.
    pendingEnd_ = s == GameState::Finished ? 1 : -1;
    // The clock is read now rather than in Report, when it may have moved on: 1 minute 25 left is
    // stored as 85.
    pendingTimeLeft_ = gc ? gc->minutes * 60 + gc->seconds : 0;
}

void Autopilot::Report() {
    GameController* gc = GameController::Instance();
    RouteResult r;
    r.finished = pendingEnd_ > 0;
    r.infinite = routeInfinite_;
    r.timeLeft = pendingTimeLeft_;
    r.gameTime = engine::Time::time() - routeStart_;
    // Cleared before the callback runs, so one ending is reported once.
    pendingEnd_ = 0;
    if (gc && gc->selectedLevel) {
        Level& level = *gc->selectedLevel;
        r.name = level.gameObject().name();
        r.coins = level.coins;
        if (!r.infinite) {
            r.level = gc->ActiveLevelNum();
        } else {
            // An infinite level is numbered from zero across all containers in order: with three
            // levels in the first container, the second level of the next one is 4. A level that
            // is not found leaves r.level at its default.
            int k = 0;
            for (const auto& c : gc->stopContainers)
                for (const auto& l : c.infiniteLevels) {
                    if (l.get() == &level) r.level = k;
                    ++k;
                }
        }
    }
    // Tested from three stars down, so the highest active one counts; a failed route keeps the
    // default.
    if (auto* hud = Orvane::UI::UIController::Instance(); hud && r.finished) {
        // The stars as the panel shows them.
        if (ActiveObject(hud->finishSuccess3Star)) r.stars = 3;
        else if (ActiveObject(hud->finishSuccess2Star)) r.stars = 2;
        else if (ActiveObject(hud->finishSuccess1Star)) r.stars = 1;
    }
    if (auto* wallet = Orvane::Controllers::CoinController::Instance()) r.balance = wallet->Coins();
    // With no drive in progress, the next started or offered route is planned afresh instead of
    // following the old path.
    drive_ = Drive::None;
    if (onRouteEnded) onRouteEnded(r);
}

// Finds a button by the method its click is bound to, not by its label or place, and clicks the
// first match. With preferInteractable, disabled buttons are passed over entirely; without it, a
// match is clicked whatever its state. True means Click was called, not that it had an effect.
bool Autopilot::Press(const char* method, bool preferInteractable) {
    for (engine::Button* b : engine::Engine::Get().FindObjectsOfType<engine::Button>()) {
        if (preferInteractable && !b->IsInteractable()) continue;
        for (const engine::Binding& binding : b->onClick.bindings)
            if (binding.method && binding.method->name == method) {
                b->Click();
                return true;
            }
    }
    return false;
}

// Returns true for as long as a panel needs an answer, including the wait before the press, so
// that Update keeps the bus braked. The first matching case wins, which puts a help card ahead of
// whatever lies beneath it.
bool Autopilot::PressPanels() {
    auto* hud = Orvane::UI::UIController::Instance();
    GameController* gc = GameController::Instance();
    if (!hud || !gc) return false;
    const char* press = nullptr;
    // The scene is searched only while no active help card is known: a search of the whole
    // city every frame was a visible share of a headless frame.
    if (const Orvane::UI::HelpCard* known = help_.get(); !known || known->isDestroyed() || !known->gameObject().activeInHierarchy())
        help_ = engine::Engine::Get().FindObjectOfType<Orvane::UI::HelpCard>();
    const Orvane::UI::HelpCard* help = help_.get();
    if (help && help->IsShown()) {
        press = "CloseHelp";
    } else if (ActiveObject(hud->buyGas)) {
        engine::VehicleController* v = engine::VehicleSceneManager::activePlayerVehicle();
        // FullFuel is tried at once, with no reaction time, and only through an interactable
        // button. If there is none, FreeFuel becomes the choice and goes through the timed press
        // below.
        if (v && v->fuel < v->fuelCapacity) {
            activity_ = "refuelling";
            if (Press("FullFuel", true)) {
                if (onRefuel) onRefuel();
                return true;
            }
            press = "FreeFuel";
        } else {
            press = "ShowBuyGas";  // the panel's close button
        }
    } else if (ActiveObject(hud->playLevel) && gc->State() == GameState::Starting) {
        press = "PlayInifiniteLevel";
    } else if (ActiveObject(hud->finishSuccess) && gc->State() == GameState::Finished) {
        press = gc->Mode() == GameMode::Levels ? "NextLevel" : "PlayInfiniteMode";
    } else if (ActiveObject(hud->finishFailed) && gc->State() == GameState::Failed) {
        press = "RestartGame";
    }
    // A negative panelSeen_ means no wait is running; resetting it here gives the next panel its
    // full reaction time.
    if (!press) {
        panelSeen_ = -1;
        return false;
    }
    // A moment to read the panel, in real time: panels pause the game.
    const float now = engine::Time::unscaledTime();
    if (panelSeen_ < 0) panelSeen_ = now;
    // If no button matches, the start time stays and the press is tried again on the next frame.
    // After a successful press the wait starts over, so a panel that stays up is not clicked every
    // frame.
    if (now - panelSeen_ >= reactionTime && Press(press)) {
        panelSeen_ = -1;
        // The advert's reward fills the tank once it has been watched.
        if (press == std::string("FreeFuel") && onRefuel) onRefuel();
    }
    return true;
}

// Returns false so that a planner can end with it directly. activity_ doubles as the memory of the
// last reason: once another activity has replaced it, the same failure is logged again.
bool Autopilot::Fail(const char* why) {
    // Said once per plan that fails, not every frame it is retried.
    if (activity_ != why) engine::Debug::LogError(std::string("Autopilot: ") + why);
    activity_ = why;
    return false;
}

// Sets both the brake and a target speed of 0, because Apply uses the brake for scripted input and
// the target speed for human keys.
void Autopilot::Hold() {
    engine::VehicleInputs stop;
    stop.brake = 1;
    Apply(stop, 0);
}

// The two modes read different arguments: scripted input takes the four controls and ignores
// targetSpeed, while human mode derives keys from the wanted steering and target speed and ignores
// throttle, brake and handbrake.
void Autopilot::Apply(const engine::VehicleInputs& in, float targetSpeed) {
    if (!human) {
        if (input_) input_->Set(in.throttle, in.steer, in.brake, in.handbrake);
        return;
    }
    engine::VehicleController* vehicle = engine::VehicleSceneManager::activePlayerVehicle();
    if (!vehicle) return;
    // The key logic compares wanted with actual steering and speed; dividing by 3.6 brings the
    // vehicle's speed to the m/s of targetSpeed, so 36 becomes 10.
    const Keys k = keys_.Step(engine::Time::time(), in.steer, targetSpeed, vehicle->controls.current().steer, vehicle->speed() / 3.6f);
    // Keys go down and up as a player's do: only when they change.
    auto press = [](bool was, bool now, engine::KeyCode key) {
        if (was != now) engine::Input::InjectKey(key, now);
    };
    press(injected_.up, k.up, engine::KeyCode::UpArrow);
    press(injected_.down, k.down, engine::KeyCode::DownArrow);
    press(injected_.left, k.left, engine::KeyCode::LeftArrow);
    press(injected_.right, k.right, engine::KeyCode::RightArrow);
    injected_ = k;
}

void Autopilot::PlanSpeeds(DrivePath& path, float vmax, float lateral, float decel) const {
    // A person with on/off keys and a late hand keeps well below what the pilot dares.
    // The last stretch, into a bay, at a walking pace that a late foot can stop from.
    if (human) path.PlanSpeeds(std::min(vmax, 8.5f), lateral * 0.75f, decel * 0.7f, 0, 2.5f, kBayLead + 14.0f);
    else path.PlanSpeeds(vmax, lateral, decel, 0);
}

// The order matters: report, find the vehicle, answer panels, and only then drive by game state. A
// plan that fails leaves drive_ as it was, so it is tried again on the next frame with the brake
// held meanwhile.
void Autopilot::Update() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    // Has to come before PressPanels, which may press the finish panel away while its stars are
    // still unread.
    if (pendingEnd_) Report();
    engine::VehicleController* vehicle = engine::VehicleSceneManager::activePlayerVehicle();
    if (!vehicle) return;
    // The active vehicle can change, so the input component is looked up again whenever the one
    // held belongs to another object, and added if the vehicle has none.
    if (!human && (!input_ || &input_->gameObject() != &vehicle->gameObject())) {
        input_ = vehicle->GetComponent<engine::ScriptedVehicleInput>();
        if (!input_) input_ = vehicle->gameObject().AddComponent<engine::ScriptedVehicleInput>();
    }
    if (PressPanels()) {
        Hold();
        return;
    }
    const GameState state = gc->State();
    if (state == GameState::Started) {
        if (!gc->timeLimit) {
            // Boarding: the route starts when the countdown ends.
            activity_ = "boarding";
            drive_ = Drive::None;
            Hold();
            return;
        }
        // A leftover ToOffer path leads to a start stop, so it is replaced too. Route, Correcting
        // and Parked already belong to this route and carry on.
        if (drive_ == Drive::None || drive_ == Drive::ToOffer) {
            routeInfinite_ = gc->Mode() != GameMode::Levels;
            routeStart_ = engine::Time::time();
            corrections_ = 0;
            if (!PlanRoute(*vehicle)) {
                Hold();
                return;
            }
            drive_ = Drive::Route;
        }
        DriveStep(*vehicle);
    } else if (state == GameState::Starting && gc->Mode() != GameMode::Levels) {
        // Only None and Route need a new plan here; a bus on its way to an offer, correcting or
        // parked at one keeps its target.
        if (drive_ != Drive::ToOffer && drive_ != Drive::Correcting && drive_ != Drive::Parked) {
            corrections_ = 0;
            if (!PlanToOffer(*vehicle)) {
                Hold();
                return;
            }
            drive_ = Drive::ToOffer;
        }
        DriveStep(*vehicle);
    } else {
        activity_ = state == GameState::Starting ? "boarding" : "waiting";
        // Only Starting drops the drive. In the other states drive_ is kept, so a route that
        // returns to Started goes on along its path.
        if (state == GameState::Starting) drive_ = Drive::None;
        Hold();
    }
}

// Gathers what the follower needs in ground coordinates and m/s.
VehicleView Autopilot::ViewOf(engine::VehicleController& vehicle) const {
    VehicleView v;
    const engine::Transform& t = vehicle.transform();
    v.origin = Ground(t.position());
    v.forward = GroundForward(t.rotation());
    v.speed = vehicle.speed() / 3.6f;
    // The extremes start out crossed, so a vehicle without wheel colliders fails front > rear
    // below and keeps the default wheelbase and axle. Axles at local z 3 and -2.5 give a wheelbase
    // of 5.5 and a rear axle at -2.5.
    float front = -1e9f, rear = 1e9f;
    for (const engine::VehicleWheel& w : vehicle.wheels) {
        if (!w.collider) continue;
        float z = t.InverseTransformPoint(w.collider->transform().position()).z;
        front = std::max(front, z);
        rear = std::min(rear, z);
    }
    if (front > rear) {
        v.wheelbase = front - rear;
        v.rearAxle = rear;
    }
    // Steering lock shrinks linearly with speed: with limits of 40 and 10 degrees, half of the top
    // speed leaves 25. The floor of 1 avoids dividing by a zero maxSpeed.
    const float ratio = std::clamp(std::fabs(vehicle.speed()) / std::max(vehicle.maxSpeed, 1.0f), 0.0f, 1.0f);
    v.maxSteer = vehicle.maxSteerAngle + (vehicle.highSpeedSteerAngle - vehicle.maxSteerAngle) * ratio;
    return v;
}

// Distance from the vehicle's origin to its front sensor, along its own axis. Paths are driven by
// the origin, so bay plans subtract this to bring the sensor, not the origin, to the bay's front;
// 6 m stands in when no collider has the tag.
float Autopilot::OriginToFront(engine::VehicleController& vehicle) const {
    const engine::Transform& t = vehicle.transform();
    for (engine::Collider* c : vehicle.GetComponentsInChildren<engine::Collider>(false))
        if (c->gameObject().CompareTag("Front")) return t.InverseTransformPoint(c->transform().position()).z;
    return 6.0f;
}

// The axis runs from the back sensor to the front one and so gives the heading to park in. Without
// both sensors the bay stays invalid, which callers have to check before using it.
Autopilot::Bay Autopilot::BayOf(const BusStop& stop) const {
    Bay bay;
    Vector2 front, back;
    bool hasFront = false, hasBack = false;
    for (const auto& item : stop.items) {
        if (!item) continue;
        Vector2 p = Ground(item->transform().position());
        if (item->triggerType == BusStopTriggerItem::BusStopTriggerType::Front) front = p, hasFront = true;
        if (item->triggerType == BusStopTriggerItem::BusStopTriggerType::Back) back = p, hasBack = true;
    }
    if (!hasFront || !hasBack) return bay;
    bay.front = front;
    bay.axis = Unit(front - back);
    bay.valid = true;
    return bay;
}

// The flags belong to the BusStop class rather than to one stop, so true says that all six are
// set, not at which stop.
bool Autopilot::AllSensors() const {
    return BusStop::back && BusStop::backLeft && BusStop::backRight && BusStop::front && BusStop::frontLeft && BusStop::frontRight;
}

// Ends with a straight run so that the bus is already aligned when it enters. For a bay front at
// (0, 100), axis (0, 1) and a sensor 6 m ahead, the origin stops at (0, 94) and the straight
// starts at (0, 82).
DrivePath Autopilot::IntoBay(Vector2 from, Vector2 fromDir, const Bay& bay, float originToFront) const {
    const Vector2 stop = bay.front - bay.axis * originToFront;
    const Vector2 lead = stop - bay.axis * kBayLead;
    DrivePath p = Connect(from, fromDir, lead, bay.axis);
    p.Append(Straight(lead, stop));
    return p;
}

// Callers have to test reached before using the path: with no lane found it is invalid and the
// path is empty.
DrivePath Autopilot::OntoLanes(Vector2 origin, Vector2 forward, RoadMap::Position* reached) const {
    // Merge onto the lane a little ahead, the way a bus pulls out of a bay or straightens up.
    *reached = map_->Nearest(origin + forward * 25.0f, forward, 35);
    if (!reached->valid()) return {};
    const DrivePath& lane = map_->LanePath(reached->lane);
    return Connect(origin, forward, lane.At(reached->s), lane.TangentAt(reached->s));
}

// Builds the route as one path: merge, lane ways from marker to marker, then the bay. The follower
// gets it only when complete, so a failure leaves the previous path in place.
bool Autopilot::PlanRoute(engine::VehicleController& vehicle) {
    GameController* gc = GameController::Instance();
    Level* level = gc ? gc->selectedLevel.get() : nullptr;
    if (!map_ || !level || !level->path || !level->end) return Fail("the selected level has no path or end stop");
    const VehicleView v = ViewOf(vehicle);
    targetBay_ = BayOf(*level->end);
    if (!targetBay_.valid) return Fail("the end stop has no front and back sensors");

    RoadMap::Position at;
    DrivePath path = OntoLanes(v.origin, v.forward, &at);
    if (!at.valid()) return Fail("no lane ahead of the vehicle");
    // at is the lane position where the path so far ends, and each way starts from it. Markers
    // inside stops are left to IntoBay, and one with no lane nearby is skipped without moving at.
    // With at.s = 40, a marker on the same lane at 40.3 counts as passed, one at 41 does not.
    for (Waypoint* w : level->path->GetComponentsInChildren<Waypoint>(false)) {
        if (w->isInBusStop) continue;
        RoadMap::Position next = map_->Nearest(Ground(w->transform().position()), GroundForward(w->transform().rotation()), 35);
        if (!next.valid()) continue;
        // A marker the merge has already reached is passed on the way in.
        if (next.lane == at.lane && next.s <= at.s + 0.5f) continue;
        path.Append(map_->Way(at, next));
        at = next;
    }
    const DrivePath& lane = map_->LanePath(at.lane);
    path.Append(IntoBay(lane.At(at.s), lane.TangentAt(at.s), targetBay_, OriginToFront(vehicle)));
    path = path.Resampled(1.0f);
    PlanSpeeds(path, kCruise, kLateral, kDecel);
    follower_.SetPath(std::move(path));
    // Negative means not arrived yet; DriveStep starts the sensor wait from it.
    parkedSince_ = -1;
    activity_ = "driving " + level->gameObject().name();
    return true;
}

bool Autopilot::PlanToOffer(engine::VehicleController& vehicle) {
    if (!map_) return Fail("no road map");
    const VehicleView v = ViewOf(vehicle);
    RoadMap::Position at;
    DrivePath merge = OntoLanes(v.origin, v.forward, &at);
    if (!at.valid()) return Fail("no lane ahead of the vehicle");
    DrivePath best;
    BusStop* bestStop = nullptr;
    int bestPlays = 0;
    // The offered start stops are the ones whose start icon is up. The least played route wins,
    // the nearest among equals: always the nearest would settle into a loop of a few routes.
    for (BusStop* stop : engine::Engine::Get().FindObjectsOfType<BusStop>()) {
        if (!stop->startIcon || !stop->startIcon->activeSelf()) continue;
        Bay bay = BayOf(*stop);
        if (!bay.valid) continue;
        const Vector2 stopAt = bay.front - bay.axis * OriginToFront(vehicle);
        // Leaves the lane 12 + 18 = 30 m before the stopping point, which gives the curve 18 m to
        // reach the start of the bay's straight.
        RoadMap::Position approach = map_->Nearest(stopAt - bay.axis * (kBayLead + 18.0f), bay.axis, 30);
        if (!approach.valid()) continue;
        DrivePath way = merge;
        way.Append(map_->Way(at, approach));
        // A way that adds no more than a metre to the merge is taken as no usable connection, and
        // the stop is passed over.
        if (way.length() <= merge.length() + 1) continue;
        const DrivePath& lane = map_->LanePath(approach.lane);
        way.Append(IntoBay(lane.At(approach.s), lane.TangentAt(approach.s), bay, OriginToFront(vehicle)));
        const Level* route = stop->Level();
        const int plays = route ? route->PlayedCount() : 0;
        // One play at 900 m beats two plays at 500 m; length decides only between equal counts. A
        // stop with no route counts as never played.
        if (!bestStop || plays < bestPlays || (plays == bestPlays && way.length() < best.length())) {
            best = std::move(way);
            bestStop = stop;
            bestPlays = plays;
            // Stored together with the winner, so the bay used for later corrections is the one
            // the path leads to.
            targetBay_ = bay;
        }
    }
    if (!bestStop) return Fail("no offered start stop can be reached");
    best = best.Resampled(1.0f);
    PlanSpeeds(best, kCruise, kLateral, kDecel);
    follower_.SetPath(std::move(best));
    parkedSince_ = -1;
    activity_ = "driving to " + bestStop->gameObject().name();
    return true;
}

void Autopilot::PlanCorrection(engine::VehicleController& vehicle) {
    // Back out along the bay line (squaring up on the way), then drive in again.
    const VehicleView v = ViewOf(vehicle);
    // Signed distance of the origin from the bay's front along the axis, negative behind it. With
    // front (0, 100), axis (0, 1) and origin (1.5, 93) it is -7, so the nearest point on the line
    // is (0, 93) and the bus backs out to (0, 83).
    const float along = (v.origin.x - targetBay_.front.x) * targetBay_.axis.x + (v.origin.y - targetBay_.front.y) * targetBay_.axis.y;
    const Vector2 onLine = targetBay_.front + targetBay_.axis * along;
    const Vector2 back = onLine - targetBay_.axis * kReverse;
    // Both directions are negated because the bus moves tail first while still facing into the
    // bay.
    DrivePath path = Connect(v.origin, v.forward * -1.0f, back, targetBay_.axis * -1.0f).Resampled(1.0f);
    PlanSpeeds(path, 1.6f, 0.8f, 0.6f);
    follower_.SetPath(std::move(path), true);
    ++corrections_;
    activity_ = "backing out to park again";
}

// Follows the current path and decides what its end means: after backing out, drive in again; with
// all sensors set, park; otherwise wait briefly and correct.
void Autopilot::DriveStep(engine::VehicleController& vehicle) {
    const VehicleView v = ViewOf(vehicle);
    const float now = engine::Time::time();
    if (drive_ == Drive::Parked) {
        Hold();
        activity_ = "parked";
        // Nudged out of the bay (or never quite in): try again after a moment.
        if (AllSensors()) parkedSince_ = now;
        else if (now - parkedSince_ > 1.0f) {
            PlanCorrection(vehicle);
            drive_ = Drive::Correcting;
        }
        return;
    }
    engine::VehicleInputs in = follower_.Step(v);
    Apply(in, follower_.TargetSpeed());
    if (!follower_.Arrived()) return;

    // The end of the reverse path is no arrival in the bay, so this comes before the sensor check.
    if (drive_ == Drive::Correcting) {
        // In again, straight along the bay line.
        DrivePath in2 = IntoBay(v.origin, v.forward, targetBay_, OriginToFront(vehicle));
        in2 = in2.Resampled(1.0f);
        PlanSpeeds(in2, 3.0f, 1.0f, 0.8f);
        follower_.SetPath(std::move(in2));
        GameController* gc = GameController::Instance();
        // Correcting serves both kinds of trip, so the game state tells which one to resume.
        drive_ = gc && gc->State() == GameState::Started ? Drive::Route : Drive::ToOffer;
        parkedSince_ = -1;
        return;
    }
    if (AllSensors()) {
        drive_ = Drive::Parked;
        parkedSince_ = now;
        return;
    }
    // Set only on the first frame after arrival; setting it every frame would keep the half second
    // from ever passing.
    if (parkedSince_ < 0) parkedSince_ = now;
    // The sensors report on the next physics steps; give them a moment before correcting.
    if (now - parkedSince_ > 0.5f && corrections_ < 4) {
        // At most four corrections start from here; after that the bus stays at the end of its
        // path, still checking the sensors.
        PlanCorrection(vehicle);
        drive_ = Drive::Correcting;
    }
}


}  // namespace citybus::driving
