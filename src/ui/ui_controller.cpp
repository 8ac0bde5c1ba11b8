#include "ui/ui_controller.h"

#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/ui/graphics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace Orvane::UI {

using GameState = Game::GameController::GameState;

namespace {

void SetActiveIfSet(const engine::Ref<engine::GameObject>& target, bool enable) {
    if (engine::GameObject* obj = target.get()) obj->SetActive(enable);
}

void SetTextIfSet(const engine::Ref<engine::Text>& target, const std::string& text) {
    if (engine::Text* t = target.get()) t->text = text;
}

}  // namespace

void UIController::Awake() {
    // At once, not at the frame's end: the older one's OnDestroy runs before this one takes over.
    engine::TakeOverInstance(instance_, this);
    // Owner-scoped as well as removed in OnDestroy: should the removal ever be skipped, a freed
    // controller is still never called.
    stateConnection_ = Game::GameController::OnGameStateChanged.Add(
        this, [this](GameState s) { OnGameStateChanged(static_cast<std::int32_t>(s)); });
}

void UIController::Start() {
    // Scene order puts the HUD before the game controller, whose start-up then shows what the
    // level needs over these cleared panels.
    ShowFinishFailed(false);
    ShowFinishSuccess(false);
    ShowTimer(false);
    ShowTimeDown(false);
}

void UIController::OnDestroy() {
    if (instance_.get() != this) return;
    instance_.reset();
    Game::GameController::OnGameStateChanged.Remove(stateConnection_);
    stateConnection_ = {};
}

void UIController::OnGameStateChanged(std::int32_t state) {
    // The vehicle of this moment: while it lives, a vehicle chosen later in the same play is not
    // picked up.
    const auto s = static_cast<GameState>(state);
    watching_ = s == GameState::Started || s == GameState::Starting;
    activePlayerVehicle_ = watching_ ? engine::VehicleSceneManager::activePlayerVehicle() : nullptr;
}

void UIController::Update() {
    // The message box never shows through a modal panel: any panel's overlay puts it away.
    if (InfoBox* box = infoBox.get(); box && box->gameObject().activeSelf() && pauseOverlay && pauseOverlay->activeInHierarchy())
        box->Hide();
    if (watching_ && !activePlayerVehicle_) activePlayerVehicle_ = engine::VehicleSceneManager::activePlayerVehicle();
    engine::VehicleController* vehicle = activePlayerVehicle_.get();
    if (!vehicle) return;
    // Two states, as the fuel panel shows them: whole when repaired, half when damaged.
    if (engine::Image* damage = damageFilledImage.get()) damage->SetFillAmount(vehicle->repaired ? 1.0f : 0.5f);
    const float fuel = vehicle->fuel;
    if (engine::Image* fuelBar = fuelFilledImage.get()) {
        fuelBar->SetFillAmount(fuel / vehicle->fuelCapacity);
        ShowFuelIndicator(fuel < 10);
    }
    // Every frame while empty: closing the panel without refuelling brings it straight back.
    if (fuel <= 0) {
        ShowPauseOverlay(true);
        ShowBuyGas(true);
    }
}

void UIController::ShowInfoBox(const std::string& message, bool indicator) {
    if (infoBoxCoolDown_ || !infoBox) return;
    infoBox->ShowInfo(message);
    StartCoroutine(InfoBoxCoolDownRoutine());
    ShowMinimapIndicator(indicator);
}

engine::Routine UIController::InfoBoxCoolDownRoutine() {
    infoBoxCoolDown_ = true;
    // Scaled game time: while the game is paused (time scale 0) the cool-down does not run out.
    co_await engine::WaitForSeconds{infoBoxCoolDownTime};
    ShowMinimapIndicator(false);
    infoBoxCoolDown_ = false;
}

engine::VehicleController* UIController::ActivePlayerVehicle() const { return activePlayerVehicle_.get(); }

void UIController::ShowBuyGas(bool enable) { SetActiveIfSet(buyGas, enable); }
void UIController::ShowFinishFailed(bool enable) { SetActiveIfSet(finishFailed, enable); }
void UIController::ShowFinishSuccess(bool enable) { SetActiveIfSet(finishSuccess, enable); }
void UIController::ShowFinishSuccess1Star(bool enable) { SetActiveIfSet(finishSuccess1Star, enable); }
void UIController::ShowFinishSuccess2Star(bool enable) { SetActiveIfSet(finishSuccess2Star, enable); }
void UIController::ShowFinishSuccess3Star(bool enable) { SetActiveIfSet(finishSuccess3Star, enable); }
void UIController::ShowPlayLevel(bool enable) { SetActiveIfSet(playLevel, enable); }
void UIController::ShowFuelIndicator(bool enable) { SetActiveIfSet(fuelIndicatior, enable); }
void UIController::ShowMinimapIndicator(bool enable) { SetActiveIfSet(minimapIndicatior, enable); }
void UIController::ShowPauseOverlay(bool enable) { SetActiveIfSet(pauseOverlay, enable); }
void UIController::ShowTimeDown(bool enable) { SetActiveIfSet(timeDown, enable); }
void UIController::ShowTimer(bool enable) { SetActiveIfSet(timerCount, enable); }

void UIController::SetCountDownText(const std::string& text) { SetTextIfSet(countDownText, text); }
void UIController::SetTimerText(const std::string& text) { SetTextIfSet(timerText, text); }

void UIController::Reflect(engine::Reflector<UIController>& r) {
    r.Field("buyGas", &UIController::buyGas)
        .Field("finishFailed", &UIController::finishFailed)
        .Field("finishSuccess", &UIController::finishSuccess)
        .Field("finishSuccess1Star", &UIController::finishSuccess1Star)
        .Field("finishSuccess2Star", &UIController::finishSuccess2Star)
        .Field("finishSuccess3Star", &UIController::finishSuccess3Star)
        .Field("playLevel", &UIController::playLevel)
        .Field("damageIndicatior", &UIController::damageIndicatior)
        .Field("fuelIndicatior", &UIController::fuelIndicatior)
        .Field("minimapIndicatior", &UIController::minimapIndicatior)
        .Field("pauseOverlay", &UIController::pauseOverlay)
        .Field("timeDown", &UIController::timeDown)
        .Field("timerCount", &UIController::timerCount)
        .Field("infoBox", &UIController::infoBox)
        .Field("infoBoxCoolDownTime", &UIController::infoBoxCoolDownTime)
        .Field("damageFilledImage", &UIController::damageFilledImage)
        .Field("fuelFilledImage", &UIController::fuelFilledImage)
        .Field("countDownText", &UIController::countDownText)
        .Field("timerText", &UIController::timerText);
    // The switches and setters, for buttons and animation events of the scene.
    r.Method("ShowBuyGas", &UIController::ShowBuyGas)
        .Method("ShowFinishFailed", &UIController::ShowFinishFailed)
        .Method("ShowFinishSuccess", &UIController::ShowFinishSuccess)
        .Method("ShowFinishSuccess1Star", &UIController::ShowFinishSuccess1Star)
        .Method("ShowFinishSuccess2Star", &UIController::ShowFinishSuccess2Star)
        .Method("ShowFinishSuccess3Star", &UIController::ShowFinishSuccess3Star)
        .Method("ShowPlayLevel", &UIController::ShowPlayLevel)
        .Method("ShowFuelIndicator", &UIController::ShowFuelIndicator)
        .Method("ShowMinimapIndicator", &UIController::ShowMinimapIndicator)
        .Method("ShowPauseOverlay", &UIController::ShowPauseOverlay)
        .Method("ShowTimeDown", &UIController::ShowTimeDown)
        .Method("ShowTimer", &UIController::ShowTimer)
        .Method("SetCountDownText", &UIController::SetCountDownText)
        .Method("SetTimerText", &UIController::SetTimerText);
}

void RegisterHudTypes(engine::TypeRegistry& types) {
    types.Register<InfoBox>("InfoBox");
    types.Register<UIController>("UIController");
}

}  // namespace Orvane::UI
