#include "game/bus_stop.h"

#include <string>

#include "game/bus_stop_trigger_item.h"
#include "game/game_controller.h"
#include "game/level.h"
#include "game/waypoint.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/render.h"
#include "ui/ui_controller.h"

namespace Orvane::Game {

namespace {

using GameMode = GameController::GameMode;
using GameState = GameController::GameState;

const char* const kFollowThePathWarning =
    "WARNING,\nYou have to follow the path in the map\nOpen the map and look for the white dots\nAnd Cross over them.";

void SetBayColor(engine::MeshRenderer* renderer, engine::Color color) {
    if (!renderer) return;
    if (engine::Material* own = renderer->material()) own->SetColor(color);
}

}  // namespace

bool BusStop::AllFlags() { return back && backLeft && backRight && front && frontLeft && frontRight; }

bool BusStop::AllPointsPassed(const Orvane::Game::Level& level) {
    // The route's active children, not the container's list: a point that was inactive when the
    // container woke still counts whenever it is shown. A route without points is passed.
    WaypointsContainer* path = level.path.get();
    if (!path) return true;
    for (Waypoint* w : path->GetComponentsInChildren<Waypoint>(false))
        if (w->type == Waypoint::WaypointType::Point && !w->IsPassed()) return false;
    return true;
}

void BusStop::Animate(bool playing, std::function<void()> onDone) {
    UI::UIController* ui = UI::UIController::Instance();
    if (playing) {
        endTime_ = engine::Time::time() + 4;
        if (ui) ui->ShowTimer(true);
        if (onDone) boarding_ = true;
        animateCR_ = StartCoroutine(Countdown(std::move(onDone)));
        return;
    }
    if (!animateCR_) return;
    Setup();
    StopCoroutine(*animateCR_);
    animateCR_.reset();
    boarding_ = false;
}

engine::Routine BusStop::Countdown(std::function<void()> onDone) {
    for (;;) {
        co_await engine::WaitForSeconds{0.1f};
        SetBayColor(parkRenderer.get(), engine::Color::green());
        const float left = endTime_ - engine::Time::time();
        const int remaining = left > 0 ? static_cast<int>(left) : 0;
        if (UI::UIController* ui = UI::UIController::Instance()) ui->SetCountDownText(engine::Format::Int(remaining));
        if (remaining <= 0) break;
        co_await engine::NextFrame{};
    }

    // "0" was just set and is replaced by "3" in the same frame, so it is never seen.
    Setup();
    // At a start stop the route's own start runs before the state becomes Started.
    if (onDone) {
        boarding_ = false;
        onDone();
    }
    checking_ = false;

    GameController* gc = GameController::Instance();
    UI::UIController* ui = UI::UIController::Instance();
    if (type == BusStopType::End) {
        if (gc) gc->FinishGame();
        if (ui) ui->ShowTimeDown(false);
    } else {
        if (gc) gc->SetState(GameState::Started);
        if (ui) ui->ShowTimeDown(true);
        // Ends this routine too; the disabling resets the stop.
        gameObject().SetActive(false);
    }
}

void BusStop::Setup() {
    endTime_ = engine::Time::time() + 4;
    SetBayColor(parkRenderer.get(), engine::Color::white());
    if (UI::UIController* ui = UI::UIController::Instance()) {
        ui->SetCountDownText("3");
        ui->ShowTimer(false);
    }
}

void BusStop::Reset() {
    animateCR_.reset();
    checking_ = false;
    boarding_ = false;
    isTriggered_ = false;
    back = backLeft = backRight = front = frontLeft = frontRight = false;
    StopAllCoroutines();
}

void BusStop::PlayInfinite() {
    GameController* gc = GameController::Instance();
    const bool offered = gc && type == BusStopType::Start && gc->State() == GameState::Starting &&
                         gc->Mode() == GameMode::Infinite;
    if (engine::GameObject* icon = startIcon.get()) icon->SetActive(offered);
    SetPassengers();
}

void BusStop::SetPassengers() {
    engine::GameObject* group = passengers.get();
    if (!group) return;
    GameController* gc = GameController::Instance();
    const bool started = gc && gc->State() == GameState::Started;
    for (engine::Animation* a : group->GetComponentsInChildren<engine::Animation>(false)) {
        if (started) a->Play("idle");
        else a->Play("celebration" + engine::Format::Int(engine::Random::Range(2, 4)));
    }
}

void BusStop::OnEnable() { Reset(); }

void BusStop::OnDisable() { Reset(); }

void BusStop::Start() { SetPassengers(); }

// The parking test. The flags are shared with every other stop, so IsTriggered (this stop's own
// sensors) is what tells that the bus is here at all.
void BusStop::Update() {
    if (!isTriggered_) return;
    GameController* gc = GameController::Instance();
    if (!gc) return;
    Orvane::Game::Level* level = level_.get();

    switch (gc->State()) {
    case GameState::Started:
        if (!AllFlags()) {
            checking_ = false;
            if (!boarding_) Animate(false);
            return;
        }
        if (checking_) return;
        if (!level) {
            // Nothing to finish or start here; reported once, as the test runs every frame.
            if (!reportedNoLevel_)
                engine::Debug::LogError("Bus stop '" + gameObject().name() + "' belongs to no level");
            reportedNoLevel_ = true;
            return;
        }
        if (AllPointsPassed(*level)) {
            checking_ = true;
            Animate(true);
        } else if (type == BusStopType::End) {
            // Every frame while parked; the HUD's cool-down lets one through per period.
            if (UI::UIController* ui = UI::UIController::Instance()) ui->ShowInfoBox(kFollowThePathWarning, true);
        }
        return;
    case GameState::Starting:
        if (AllFlags() && gc->Mode() == GameMode::Infinite && level) {
            gc->selectedLevel = level;
            if (UI::UIController* ui = UI::UIController::Instance()) {
                ui->ShowPauseOverlay(true);
                ui->ShowPlayLevel(true);
            }
        }
        return;
    default:
        // Failed and Finished: the parking test rests. A failure has cancelled the end countdown.
        return;
    }
}

void BusStop::Reflect(engine::Reflector<BusStop>& r) {
    r.Field("type", &BusStop::type)
        .Field("parkRenderer", &BusStop::parkRenderer)
        .Field("idleAnimation", &BusStop::idleAnimation)
        .Field("otherAnimations", &BusStop::otherAnimations)
        .Field("startIcon", &BusStop::startIcon)
        .Field("passengers", &BusStop::passengers)
        .Field("items", &BusStop::items);
    r.Method("Reset", &BusStop::Reset).Method("PlayInfinite", &BusStop::PlayInfinite);
}

Level* BusStop::Level() const { return level_.get(); }
void BusStop::SetLevel(Orvane::Game::Level* value) { level_ = value; }

}  // namespace Orvane::Game
