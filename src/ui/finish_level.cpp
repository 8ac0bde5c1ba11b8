/*
 * Words a finish panel and sets its buttons from the game controller. Both Start and OnEnable lead
 * to Refresh, which only assigns values read at that moment, so running it twice does no harm. The
 * mode decides the buttons, while the selected level's type decides the wording.
 */
#include "ui/finish_level.h"

#include <string>

#include "game/game_controller.h"
#include "game/level.h"
#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"

namespace Orvane::UI {

using Game::GameController;
using Game::Level;

void FinishLevel::Start() { Refresh(); }
void FinishLevel::OnEnable() { Refresh(); }

void FinishLevel::Refresh() {
    const GameController* game = GameController::Instance();
    if (!game) return;
    const bool levelsMode = game->Mode() == GameController::GameMode::Levels;
    // Outside levels mode the next button stays in place but cannot be pressed, whereas the
    // infinite button is hidden altogether in levels mode.
    if (engine::Button* next = nextLevelButton.get()) next->interactable = levelsMode;
    if (engine::Button* infinite = goInifinityButton.get()) infinite->gameObject().SetActive(!levelsMode);

    const bool finished = game->State() == GameController::GameState::Finished;
    const Level* level = game->selectedLevel.get();
    std::string heading, retry;
    if (level && level->type == Level::LevelType::Inifinte) {
        heading = finished ? "You've Done!" : "You Failed!";
        retry = "Close";
    } else {
        // The active level number counts from zero, so 4 reads "Level 5 Completed!" or "Level 5
        // Failed!".
        heading = "Level " + engine::Format::Int(static_cast<long long>(game->ActiveLevelNum()) + 1) + " " +
                  (finished ? "Completed!" : "Failed!");
        retry = "Try Again";
    }
    if (engine::Text* text = levelNumText.get()) text->text = heading;
    if (engine::Text* text = retryButtonText.get()) text->text = retry;
}

void FinishLevel::Reflect(engine::Reflector<FinishLevel>& r) {
    r.Field("nextLevelButton", &FinishLevel::nextLevelButton)
        .Field("goInifinityButton", &FinishLevel::goInifinityButton)
        .Field("levelNumText", &FinishLevel::levelNumText)
        .Field("retryButtonText", &FinishLevel::retryButtonText);
    r.Method("Refresh", &FinishLevel::Refresh);
}

}  // namespace Orvane::UI
