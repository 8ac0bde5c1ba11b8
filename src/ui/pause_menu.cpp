#include "ui/pause_menu.h"

#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"
#include "ui/help_card.h"
#include "ui/ui_controller.h"

namespace Orvane::UI {

using Game::GameController;

namespace {

bool Shows(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }

}  // namespace

bool PauseMenu::IsOpen() const { return Shows(panel); }

bool PauseMenu::Blocked() const {
    for (const auto& b : blockers)
        if (Shows(b)) return true;
    return false;
}

void PauseMenu::Open() {
    if (!panel || IsOpen() || Blocked()) return;
    panel->SetActive(true);
    engine::Time::SetTimeScale(0);
    if (UIController* hud = UIController::Instance()) hud->ShowPauseOverlay(true);
}

void PauseMenu::Resume() {
    if (HelpCard* help = helpCard.get(); help && help->IsShown()) help->Close();
    if (settingsPanel) settingsPanel->SetActive(false);
    if (!panel) return;
    if (!IsOpen()) return;
    // The panel's SortOrderCanvas sets the time scale back as it goes. No blocker shows while
    // the menu is open, so the dimming overlay is the menu's own.
    panel->SetActive(false);
    if (UIController* hud = UIController::Instance()) hud->ShowPauseOverlay(false);
}

void PauseMenu::Toggle() {
    if (HelpCard* help = helpCard.get(); help && help->IsShown()) {
        help->Close();
        return;
    }
    if (Shows(settingsPanel)) {
        settingsPanel->SetActive(false);
        return;
    }
    if (IsOpen()) Resume();
    else Open();
}

void PauseMenu::RestartLevel() {
    Resume();
    GameController* game = GameController::Instance();
    if (!game) return;
    // Mid-drive the bus still rolls; the level set-up moves it but leaves its speed (a failed
    // level's bus stands frozen), so it is stopped here first.
    if (engine::VehicleController* v = engine::VehicleSceneManager::activePlayerVehicle())
        if (engine::Rigidbody* body = v->rigidbody()) {
            body->SetVelocity(engine::Vector3::zero());
            body->SetAngularVelocity(engine::Vector3::zero());
        }
    // In mode Infinite a route is replayed only while it runs; before one is chosen, the offer
    // starts over (which puts the bus back at the default spawn point).
    if (game->Mode() == GameController::GameMode::Levels || game->State() != GameController::GameState::Starting)
        game->RestartGame();
    else
        game->PlayInfiniteMode();
}

void PauseMenu::LeaveFor(const std::string& scene) {
    // The next scene starts at full speed whatever this one's panels do while it unloads.
    engine::Time::SetTimeScale(1);
    engine::Engine::Get().LoadScene(scene);
}

void PauseMenu::GoToGarage() { LeaveFor(garageScene); }
void PauseMenu::QuitToTitle() { LeaveFor(titleScene); }

void PauseMenu::OpenSettings() {
    if (settingsPanel) settingsPanel->SetActive(true);
}

void PauseMenu::CloseSettings() {
    if (settingsPanel) settingsPanel->SetActive(false);
}

void PauseMenu::OpenHelp() {
    if (HelpCard* help = helpCard.get()) help->Show();
}

void PauseMenu::Update() {
    // A controller reports only whether Start is held; a press is the frame it goes down.
    const bool startDown = engine::Input::GetGamepadButton(engine::GamepadButton::Start);
    const bool startPressed = startDown && !startWasDown_;
    startWasDown_ = startDown;
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) || startPressed) Toggle();
    if (IsOpen()) engine::Time::SetTimeScale(0);
}

void PauseMenu::Reflect(engine::Reflector<PauseMenu>& r) {
    r.Field("panel", &PauseMenu::panel)
        .Field("settingsPanel", &PauseMenu::settingsPanel)
        .Field("helpCard", &PauseMenu::helpCard)
        .Field("blockers", &PauseMenu::blockers)
        .Field("garageScene", &PauseMenu::garageScene)
        .Field("titleScene", &PauseMenu::titleScene);
    r.Method("Open", &PauseMenu::Open)
        .Method("Resume", &PauseMenu::Resume)
        .Method("Toggle", &PauseMenu::Toggle)
        .Method("RestartLevel", &PauseMenu::RestartLevel)
        .Method("GoToGarage", &PauseMenu::GoToGarage)
        .Method("QuitToTitle", &PauseMenu::QuitToTitle)
        .Method("OpenSettings", &PauseMenu::OpenSettings)
        .Method("CloseSettings", &PauseMenu::CloseSettings)
        .Method("OpenHelp", &PauseMenu::OpenHelp);
}

}  // namespace Orvane::UI
