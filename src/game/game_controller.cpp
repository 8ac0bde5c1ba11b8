#include "game/game_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "economy/coin_controller.h"
#include "game/game_controller_internal.h"
#include "game/player_vehicle.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/prefs.h"
#include "platform/physics/physics.h"
#include "progress/player_prefs_util.h"
#include "ui/ui_controller.h"

namespace Orvane::Game {

using Orvane::Utils::PlayerPrefsUtil;
using detail::ClearKinematic;
using detail::SetActiveIfSet;

void GameController::SetMode(GameMode value) {
    mode_ = value;
    previousMode_ = value;
    PlayerPrefsUtil::SetGameMode(static_cast<std::int32_t>(value));
    OnGameModeChanged.Raise(value);
}

void GameController::SetState(GameState value) {
    previousState_ = state_;
    state_ = value;
    OnGameStateChanged.Raise(value);
}

void GameController::Awake() {
    // At once, not at the frame's end: the older one's OnDestroy runs before this one takes over.
    engine::TakeOverInstance(instance_, this);
}

void GameController::Start() {
    // The saved mode goes straight into the backing value: no event, nothing stored.
    mode_ = static_cast<GameMode>(PlayerPrefsUtil::GameMode());
    SetState(GameState::Starting);

    for (size_t i = 0; i < stopContainers.size(); ++i) {
        const auto& stops = stopContainers[i].stops;
        const auto index = static_cast<std::int32_t>(i);
        BusStop* first = stops.size() > 0 ? stops[0].get() : nullptr;
        if (first) first->SetContainerIndex(index);
        BusStop* second = stops.size() > 1 ? stops[1].get() : nullptr;
        if (!first || !second) {
            // Both stops of every container are needed by the level set-up and the route offer;
            // going on would leave the scene half prepared.
            engine::Debug::LogError("GameController: stop container " + engine::Format::Int(index) +
                                    " needs two bus stops; the scene start stops here");
            return;
        }
        second->SetContainerIndex(index);
    }

    // FreeRide and any unknown saved number are offered infinite routes, which stores Infinite.
    if (mode_ == GameMode::Levels) LoadLevel();
    else PlayInfiniteMode();
}

void GameController::Update() {
    if (timeLimit && state_ == GameState::Started) TimeDown();
}

// Saving on both pause and resume: the pause flag is not looked at. A failed write is logged by
// the store and otherwise goes unnoticed, as a pause handler has no one to report to.
void GameController::OnApplicationPause(bool paused) { engine::PlayerPrefs::Save(); }

void GameController::OnApplicationQuit() { engine::PlayerPrefs::Save(); }

void GameController::OnDestroy() {
    if (instance_.get() == this) instance_.reset();
}

// ---- level play ---------------------------------------------------------------------------------

namespace {

const char* const kLevelStartMessage =
    "In order to pass this level,\nYou have to follow the path and\nbring up the passenger in time.\nGood luck.";

UI::UIController* Hud() { return UI::UIController::Instance(); }

// The text of the remaining-time display: minutes, a colon, whole seconds, each padded to two
// digits. A frame that takes the seconds just below zero shows "00", not "0-1".
std::string TimerText(float minutes, float seconds) {
    std::string m = engine::Format::Float(minutes);
    if (minutes < 10) m = "0" + m;
    std::string s = engine::Format::Int(std::max(0, static_cast<int>(std::floor(seconds))));
    if (seconds < 10) s = "0" + s;
    return m + ":" + s;
}

}  // namespace

void GameController::StopPendingStartReShow() {
    for (PendingReShow& p : showStartLater_) StopCoroutine(p.routine);
    showStartLater_.clear();
}

void GameController::LoadLevel() {
    SetState(GameState::Starting);
    StopPendingStartReShow();

    activeLevelNum_ = PlayerPrefsUtil::ActiveLevel();
    if (activeLevelNum_ == -1) {
        activeLevelNum_ = 0;
        PlayerPrefsUtil::SetActiveLevel(0);
    }
    // A scene without authored levels (one made for the route offer, a test scene) has nothing
    // to load; worth a word in the log, not an error.
    if (levels.empty()) {
        engine::Debug::LogWarning("GameController: the scene has no levels to load");
        return;
    }
    const auto levelCount = static_cast<std::int32_t>(levels.size());
    if (activeLevelNum_ < 0) {
        // Only an edited entry can hold one; nothing the game stores is negative.
        engine::Debug::LogError("GameController: saved level " + engine::Format::Int(activeLevelNum_) +
                                " is not a level; playing level 0");
        activeLevelNum_ = 0;
    } else if (activeLevelNum_ >= levelCount) {
        // Saved progress from a build with more levels (or a damaged entry): play the last one,
        // whose finish switches to mode Infinite as usual. The saved index is left as it is.
        engine::Debug::LogError("GameController: saved level " + engine::Format::Int(activeLevelNum_) +
                                " is not below the number of levels (" + engine::Format::Int(levelCount) +
                                "); playing the last level");
        activeLevelNum_ = levelCount - 1;
    }

    for (auto& level : levels) {
        if (!level) continue;
        level->gameObject().SetActive(false);
        if (BusStop* e = level->end.get()) e->StopAllCoroutines();
        if (BusStop* s = level->start.get()) s->StopAllCoroutines();
    }
    ResetAndHideContainerStops();

    Level* level = levels[activeLevelNum_].get();
    selectedLevel = level;
    if (!level) {
        engine::Debug::LogError("GameController: level " + engine::Format::Int(activeLevelNum_) + " is not set");
        return;
    }
    level->gameObject().SetActive(true);
    level->Setup();
    minutes = level->minutes;
    seconds = level->seconds;

    engine::Transform* spawn = level->spawnPoint.get();
    if (!spawn) engine::Debug::LogError("Level '" + level->gameObject().name() + "' has no spawn point");
    engine::GameObject* player = engine::Engine::Get().FindWithTag("Player");
    if (player) {
        if (spawn) player->transform().SetPositionAndRotation(spawn->position(), spawn->rotation());
    } else {
        engine::Debug::Log("Player is null");
        player = CreateSavedVehicle(spawn);
        if (!player) return;
    }
    ClearKinematic(player->GetComponent<engine::Rigidbody>());

    engine::VehicleController* vehicle = PlayerVehicle::Of(*player);
    if (!vehicle) {
        engine::Debug::Log("Car controller is null!");
        vehicle = PlayerVehicle::Active();
        if (!vehicle) {
            engine::Debug::LogError("GameController: no player vehicle to start the level with");
            return;
        }
        if (spawn) PlayerVehicle::PlaceAt(*vehicle, *spawn);
    }

    timeLimit = false;
    PlayerVehicle::SetCanControl(*vehicle, false);
    ClearKinematic(PlayerVehicle::Body(*vehicle));

    // The start stop was activated by the level's set-up; in mode Levels its sensors are ignored
    // while Starting, so this countdown always runs to its end.
    if (BusStop* startStop = level->start.get())
        startStop->Animate(true, RouteStartCallback(&PlayerVehicle::ObjectOf(*vehicle)));
}

// The countdown outlives this call and may outlive this controller (a newer one destroys it), so
// the callback holds handles only and skips the start once the controller is gone.
std::function<void()> GameController::RouteStartCallback(engine::GameObject* vehicleObject) {
    return [self = engine::Ref<GameController>(this), holder = engine::Ref<engine::GameObject>(vehicleObject)] {
        if (GameController* gc = self.get()) gc->OnRouteStart(holder);
    };
}

// Run by the start stop when its boarding countdown ends, before it sets Started.
void GameController::OnRouteStart(const engine::Ref<engine::GameObject>& vehicleObject) {
    timeLimit = true;
    engine::GameObject* holder = vehicleObject.get();
    if (engine::VehicleController* v = holder ? PlayerVehicle::Of(*holder) : nullptr) {
        PlayerVehicle::SetCanControl(*v, true);
        PlayerVehicle::StartEngine(*v, false);
    }
    if (UI::UIController* hud = Hud()) hud->ShowInfoBox(kLevelStartMessage, true);
}

// The seconds run first; every further minute then lasts 59 seconds plus the frame that wraps it,
// and that frame leaves the display as it was.
void GameController::TimeDown() {
    if (seconds > 0) {
        seconds -= engine::Time::deltaTime();
        SetTimerText(TimerText(minutes, seconds));
    } else {
        seconds = 59;
        if (minutes >= 1) {
            minutes -= 1;
        } else {
            minutes = 0;
            seconds = 0;
            SetTimerText(engine::Format::Fixed0(minutes) + ":0" + engine::Format::Fixed0(seconds));
        }
    }
    if (minutes <= 0 && seconds <= 0) TimeFailed();
}

void GameController::SetTimerText(const std::string& text) {
    if (UI::UIController* hud = Hud()) hud->SetTimerText(text);
}

void GameController::TimeFailed() {
    SetState(GameState::Failed);
    // An end-stop countdown still running would finish the failed level when it ends.
    if (Level* level = selectedLevel.get())
        if (BusStop* end = level->end.get()) end->Animate(false);
    if (UI::UIController* hud = Hud()) {
        hud->ShowPauseOverlay(true);
        hud->ShowFinishFailed(true);
    }
    engine::PlayerPrefs::SetInt("TotalFailed", engine::Mathf::SaturatingAdd(engine::PlayerPrefs::GetInt("TotalFailed"), 1));
    if (engine::VehicleController* vehicle = PlayerVehicle::Active()) {
        PlayerVehicle::SetCanControl(*vehicle, false);
        if (engine::Rigidbody* body = PlayerVehicle::Body(*vehicle)) body->SetIsKinematic(true);
    }
    SetTimerText("00:00");
}

float GameController::GetPassedTimePercentage() const {
    const Level* level = selectedLevel.get();
    if (!level) return 0;
    const float limit = level->minutes * 60 + level->seconds;
    // A level without a time limit has no share left to reward.
    if (!(limit > 0)) return 0;
    return (minutes * 60 + seconds) * 100 / limit;
}

int GameController::StarsForShare(float share) {
    // The bands' shared edges belong to the upper band: exactly 60 earns three, exactly 40 two.
    if (share >= 60) return 3;
    if (share >= 40) return 2;
    if (share > 0) return 1;
    return 0;
}

void GameController::FinishGame() {
    // A failed level stays failed: no success panel over the failure, no reward, no stored pass.
    if (state_ == GameState::Failed) {
        engine::Debug::LogWarning("GameController: the level has failed; it cannot finish");
        return;
    }
    engine::GameObject* player = engine::Engine::Get().FindWithTag("Player");
    const bool playedInLevels = mode_ == GameMode::Levels;
    const std::string levelId = engine::Format::Int(engine::PlayerPrefs::GetInt("TruckLevelID"));

    if (playedInLevels) {
        // The largest time left so far, compared by minutes first and then seconds.
        const std::string minutesKey = "TruckMinutes" + levelId;
        const std::string secondsKey = "TruckSeconds" + levelId;
        if (engine::PlayerPrefs::GetFloat(minutesKey) == minutes && engine::PlayerPrefs::GetFloat(secondsKey) < seconds)
            engine::PlayerPrefs::SetFloat(secondsKey, seconds);
        if (engine::PlayerPrefs::GetFloat(minutesKey) < minutes) {
            engine::PlayerPrefs::SetFloat(minutesKey, minutes);
            engine::PlayerPrefs::SetFloat(secondsKey, seconds);
        }
        engine::PlayerPrefs::SetInt("TotalPassed", engine::Mathf::SaturatingAdd(engine::PlayerPrefs::GetInt("TotalPassed"), 1));
        const std::int32_t levelNum = engine::PlayerPrefs::GetInt("TruckLevelNum");
        if (engine::Mathf::SaturatingAdd(engine::PlayerPrefs::GetInt("TruckLevelID"), 1) == levelNum) {
            engine::PlayerPrefs::SetInt("TruckLevelNum", engine::Mathf::SaturatingAdd(levelNum, 1));
            engine::PlayerPrefs::SetInt("PassedLevels", engine::Mathf::SaturatingAdd(engine::PlayerPrefs::GetInt("PassedLevels"), 1));
        }
    }

    SetState(GameState::Finished);
    if (activeLevelNum_ + 1 >= static_cast<std::int32_t>(levels.size())) SetMode(GameMode::Infinite);

    UI::UIController* hud = Hud();
    if (hud) {
        hud->ShowPauseOverlay(true);
        hud->ShowFinishSuccess(true);
    }
    const float share = GetPassedTimePercentage();
    engine::Debug::Log("Passed Time Percentage: " + engine::Format::Float(share));
    // With no star the three displays keep whatever they showed.
    if (const int stars = StarsForShare(share); stars > 0) {
        if (hud) {
            hud->ShowFinishSuccess1Star(stars == 1);
            hud->ShowFinishSuccess2Star(stars == 2);
            hud->ShowFinishSuccess3Star(stars == 3);
        }
        if (playedInLevels) {
            PlayerPrefsUtil::SetLevelStars(activeLevelNum_, stars);
            engine::PlayerPrefs::SetInt("Star" + levelId, stars);
        }
    }

    // The vehicle is neither frozen nor stopped: it keeps its engine and only stops obeying.
    if (player)
        if (engine::VehicleController* vehicle = PlayerVehicle::Of(*player)) PlayerVehicle::SetCanControl(*vehicle, false);

    if (Controllers::CoinController* wallet = Controllers::CoinController::Instance())
        if (const Level* level = selectedLevel.get()) wallet->GiveCoins(level->coins);
}

void GameController::NextLevel() {
    if (UI::UIController* hud = Hud()) {
        hud->ShowPauseOverlay(false);
        hud->ShowFinishSuccess(false);
        hud->ShowTimeDown(false);
    }
    // After the last level the mode is Infinite and the route offer takes over.
    if (mode_ != GameMode::Levels) return;
    activeLevelNum_ = engine::Mathf::SaturatingAdd(activeLevelNum_, 1);
    PlayerPrefsUtil::SetActiveLevel(activeLevelNum_);
    engine::PlayerPrefs::SetInt("TruckLevelID", engine::Mathf::SaturatingAdd(engine::PlayerPrefs::GetInt("TruckLevelID"), 1));
    LoadLevel();
}

void GameController::RestartGame() {
    if (UI::UIController* hud = Hud()) {
        hud->ShowPauseOverlay(false);
        hud->ShowFinishFailed(false);
        hud->ShowTimeDown(false);
    }
    if (mode_ == GameMode::Levels) LoadLevel();
    else PlayInifiniteLevel();
}

void GameController::GoToStart() {
    engine::VehicleController* vehicle = PlayerVehicle::Active();
    if (!vehicle) return;
    const Level* level = selectedLevel.get();
    engine::Transform* target = level ? level->spawnPoint.get() : nullptr;
    if (mode_ != GameMode::Levels && state_ != GameState::Started) target = defaultSpawnPoint.get();
    if (!target) {
        engine::Debug::LogError("GameController: no spawn point to return the vehicle to");
        return;
    }
    PlayerVehicle::PlaceAt(*vehicle, *target);
    if (engine::Rigidbody* body = PlayerVehicle::Body(*vehicle)) body->SetIsKinematic(true);
    PlayerVehicle::SetCanControl(*vehicle, false);
    PlayerVehicle::StopEngine(*vehicle);
    StartCoroutine(GiveBackVehicle());
}

// The vehicle is looked up again: it may have been replaced during the wait.
engine::Routine GameController::GiveBackVehicle() {
    co_await engine::WaitForSeconds{0.1f};
    if (engine::VehicleController* vehicle = PlayerVehicle::Active()) {
        ClearKinematic(PlayerVehicle::Body(*vehicle));
        PlayerVehicle::SetCanControl(*vehicle, true);
        PlayerVehicle::StartEngine(*vehicle, false);
    }
}

// ---- shared steps -------------------------------------------------------------------------------

void GameController::ResetAndHideContainerStops() {
    for (auto& container : stopContainers) {
        BusStop* first = container.stops.size() > 0 ? container.stops[0].get() : nullptr;
        BusStop* second = container.stops.size() > 1 ? container.stops[1].get() : nullptr;
        if (first) first->Reset();
        if (second) second->Reset();
        SetActiveIfSet(first, false);
        SetActiveIfSet(second, false);
    }
}

engine::GameObject* GameController::CreateSavedVehicle(const engine::Transform* at) {
    std::int32_t id = engine::PlayerPrefs::GetInt("TruckID");
    const auto count = static_cast<std::int32_t>(vehicles.size());
    if (id < 0 || id >= count || !vehicles[id]) {
        engine::Debug::LogError("GameController: vehicle " + engine::Format::Int(id) +
                                " has no template; using vehicle 0");
        id = 0;
    }
    if (count == 0 || !vehicles[0]) {
        engine::Debug::LogError("GameController: the scene has no vehicle templates");
        return nullptr;
    }
    const engine::Vector3 position = at ? at->position() : engine::Vector3::zero();
    const engine::Quaternion rotation = at ? at->rotation() : engine::Quaternion::identity();
    return engine::Instantiate(*vehicles[id], position, rotation);
}

void GameController::Reflect(engine::Reflector<GameController>& r) {
    r.Field("timeLimit", &GameController::timeLimit)
        .Field("minutes", &GameController::minutes)
        .Field("seconds", &GameController::seconds)
        .Field("defaultSpawnPoint", &GameController::defaultSpawnPoint)
        .Field("vehicles", &GameController::vehicles)
        .Field("levels", &GameController::levels)
        .Field("stopContainers", &GameController::stopContainers)
        .Field("selectedLevel", &GameController::selectedLevel);
    r.Method("FinishGame", &GameController::FinishGame)
        .Method("NextLevel", &GameController::NextLevel)
        .Method("RestartGame", &GameController::RestartGame)
        .Method("GoToStart", &GameController::GoToStart)
        .Method("PlayInfiniteMode", &GameController::PlayInfiniteMode)
        .Method("PlayInifiniteLevel", &GameController::PlayInifiniteLevel)
        .Method("ShowInfiniteLevel", &GameController::ShowInfiniteLevel);
}

}  // namespace Orvane::Game
