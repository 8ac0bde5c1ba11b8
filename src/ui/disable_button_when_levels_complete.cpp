#include "ui/disable_button_when_levels_complete.h"

#include <cstdint>

#include "game/game_controller.h"
#include "platform/core/prefs.h"
#include "platform/ui/widgets.h"

namespace Orvane::UI {

void DisableButtonWhenLevelsComplete::OnEnable() {
    const Game::GameController* game = Game::GameController::Instance();
    engine::Button* button = GetComponent<engine::Button>();
    if (!game || !button) return;
    // In 64 bits: a stored level of INT32_MAX must not wrap round to the first.
    const std::int64_t current = engine::PlayerPrefs::GetInt("TruckLevelID");
    if (current + 1 >= static_cast<std::int64_t>(game->levels.size())) button->interactable = false;
}

}  // namespace Orvane::UI
