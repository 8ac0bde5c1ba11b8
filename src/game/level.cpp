/*
 * Shows one route and hides the others. Awake points both stops back at this level; Setup reads
 * the mode from the GameController, prepares the stops for it, and then switches the paths.
 * ShowPaths is the path step alone and ignores the mode, so it can show a path that Setup left
 * hidden.
 */
#include "game/level.h"

#include "game/game_controller.h"
#include "game/waypoint_util.h"
#include "platform/core/log.h"

namespace Orvane::Game {

void Level::Awake() {
    playedCount_ = 0;
    if (BusStop* s = start.get()) s->SetLevel(this);
    if (BusStop* e = end.get()) e->SetLevel(this);
}

void Level::Setup() {
    GameController* gc = GameController::Instance();
    // With no controller in the scene this is false, so the level is set up as in infinite mode:
    // the end stop is left untouched and the path hidden.
    const bool levelsMode = gc && gc->Mode() == GameController::GameMode::Levels;

    // A missing reference skips only its own step, so the rest of the level still shows; each
    // is a scene error, reported where it is met.
    if (levelsMode) {
        if (BusStop* e = end.get()) {
            e->SetLevel(this);
            e->type = BusStop::BusStopType::End;
            e->gameObject().SetActive(true);
        } else {
            engine::Debug::LogError("Level '" + gameObject().name() + "' has no end stop");
        }
    }

    if (BusStop* s = start.get()) {
        s->gameObject().SetActive(true);
        s->SetLevel(this);
        s->type = BusStop::BusStopType::Start;
        s->PlayInfinite();
    } else {
        engine::Debug::LogError("Level '" + gameObject().name() + "' has no start stop");
    }

    // Must come before the path is switched, or it would hide the path just shown. A path that was
    // already visible goes off and on again, which resets its waypoints through OnEnable.
    WaypointUtil::ActivateAllWaypointContainersInScene(false);

    if (WaypointsContainer* p = path.get()) p->gameObject().SetActive(levelsMode);
    else engine::Debug::LogError("Level '" + gameObject().name() + "' has no path");
}

void Level::ShowPaths() {
    WaypointUtil::ActivateAllWaypointContainersInScene(false);
    if (WaypointsContainer* p = path.get()) p->gameObject().SetActive(true);
}

void Level::Reflect(engine::Reflector<Level>& r) {
    r.Field("type", &Level::type)
        .Field("coins", &Level::coins)
        .Field("minutes", &Level::minutes)
        .Field("seconds", &Level::seconds)
        .Field("spawnPoint", &Level::spawnPoint)
        .Field("path", &Level::path)
        .Field("start", &Level::start)
        .Field("end", &Level::end);
    r.Method("Setup", &Level::Setup).Method("ShowPaths", &Level::ShowPaths);
}

}  // namespace Orvane::Game
