/*
 * Fills the finish panel's texts from the game controller, its selected level and the saved best
 * times. Enabling the panel only sets a flag; the next Update clears it and calls Refresh once, so
 * the figures are read after the finishing steps are done. Both the run's time and the best time
 * are worked out as the level's limit minus the time left.
 */
#include "ui/finish_details.h"

#include <cmath>

#include "economy/coin_controller.h"
#include "game/game_controller.h"
#include "game/level.h"
#include "platform/core/format.h"
#include "platform/core/prefs.h"
#include "platform/ui/graphics.h"

namespace Orvane::UI {

using Game::GameController;
using Game::Level;

namespace {

void Set(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->text = value;
}

}  // namespace

std::string FinishDetails::FormatTime(float seconds) {
    // Rounds down before splitting, so 67.9 gives 67 and reads "1:07", with the zero added for
    // seconds below 10.
    const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long s = whole % 60;
    return engine::Format::Int(whole / 60) + ":" + (s < 10 ? "0" : "") + engine::Format::Int(s);
}

void FinishDetails::OnEnable() { pending_ = true; }

void FinishDetails::Update() {
    if (!pending_) return;
    // Cleared before Refresh, so a refresh that finds no level is not retried until the next
    // enabling.
    pending_ = false;
    Refresh();
}

void FinishDetails::Refresh() {
    const GameController* game = GameController::Instance();
    const Level* level = game ? game->selectedLevel.get() : nullptr;
    if (!level) return;
    const float limit = level->minutes * 60 + level->seconds;
    // With a limit of 2:30 (150 s) and 1:23 (83 s) left, the run took 67 s. A failed run shows the
    // whole limit instead.
    const float taken = limit - (game->minutes * 60 + game->seconds);
    const bool finished = game->State() == GameController::GameState::Finished;
    Set(timeText, finished ? FormatTime(taken) : FormatTime(limit));

    std::string best = "-";
    if (level->type == Level::LevelType::Default) {
        const std::string id = engine::Format::Int(engine::PlayerPrefs::GetInt("TruckLevelID"));
        const std::string minutesKey = "TruckMinutes" + id, secondsKey = "TruckSeconds" + id;
        // With neither entry saved the dash stays, as there is no time left to subtract from the
        // limit.
        if (engine::PlayerPrefs::HasKey(minutesKey) || engine::PlayerPrefs::HasKey(secondsKey)) {
            const float bestMinutes = engine::PlayerPrefs::GetFloat(minutesKey);
            const float bestSeconds = engine::PlayerPrefs::GetFloat(secondsKey);
            best = FormatTime(limit - (bestMinutes * 60 + bestSeconds));
            // The entry holds this run's own time left exactly when this run set it (or tied).
            if (finished && bestMinutes == game->minutes && bestSeconds == game->seconds) best += "  NEW BEST!";
        }
    }
    Set(bestTimeText, best);
    Set(coinsText, finished ? "+" + Controllers::CoinController::FormatCoins(level->coins) : "+0 $");
    // Only a failure writes the reason; after a finished run this text keeps what it had.
    if (!finished) {
        const char* what = level->type == Level::LevelType::Default ? "the end stop" : "the route's end stop";
        Set(reasonText, std::string("Time is up: the bus was not parked at\n") + what + " before the clock ran out.");
    }
}

void FinishDetails::Reflect(engine::Reflector<FinishDetails>& r) {
    r.Field("timeText", &FinishDetails::timeText)
        .Field("bestTimeText", &FinishDetails::bestTimeText)
        .Field("coinsText", &FinishDetails::coinsText)
        .Field("reasonText", &FinishDetails::reasonText);
    r.Method("Refresh", &FinishDetails::Refresh);
}

}  // namespace Orvane::UI
