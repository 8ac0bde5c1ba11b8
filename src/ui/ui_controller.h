// The driving scene's HUD: one switch per panel and marker, the two text setters, the message box
// with its cool-down, and a per-frame watch over the player's vehicle while play runs.
//
// One per driving scene, reached through Instance(); the newest controller wins, and a newcomer
// destroys the older one's object at once, inside its own Awake. Gameplay code calls it with
// Instance() and a null test.
//
// It follows the game state through GameController::OnGameStateChanged, subscribed from creation
// to destruction (enabling or disabling the component leaves the subscription alone). Entering a
// state in which the player drives (Started, and Starting: the free drive between endless routes
// and the boarding) picks the package's active player vehicle, and while it holds none (the
// vehicle is created just after the state is announced) it picks the active one up at its next
// frame; Failed and Finished drop it. An empty tank strands the bus in any driving state, since
// no engine start accepts one, so the fuel panel has to open in all of them.
//
// Every reference may be missing: a switch or setter whose target is not set does nothing, and a
// message for a missing box is dropped. Nothing is reported.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "ui/info_box.h"

namespace engine {
class Image;
class Text;
class VehicleController;
}  // namespace engine

namespace Orvane::UI {

class UIController : public engine::Component {
public:
    // The current controller, or null.
    static UIController* Instance() { return instance_.get(); }

    // Scene references, in the scene file's order. The three marker names are spelt "Indicatior".
    engine::Ref<engine::GameObject> buyGas;              // the fuel-and-repair panel
    engine::Ref<engine::GameObject> finishFailed;        // the level-failed panel
    engine::Ref<engine::GameObject> finishSuccess;       // the level-completed panel
    engine::Ref<engine::GameObject> finishSuccess1Star;  // star displays inside finishSuccess
    engine::Ref<engine::GameObject> finishSuccess2Star;
    engine::Ref<engine::GameObject> finishSuccess3Star;
    engine::Ref<engine::GameObject> playLevel;           // the route offer of mode Infinite
    engine::Ref<engine::GameObject> damageIndicatior;    // carried for the scene; nothing here drives it
    engine::Ref<engine::GameObject> fuelIndicatior;      // low-fuel marker
    engine::Ref<engine::GameObject> minimapIndicatior;   // draws the eye to the minimap button
    engine::Ref<engine::GameObject> pauseOverlay;        // shown with the modal panels
    engine::Ref<engine::GameObject> timeDown;            // the remaining-time display
    engine::Ref<engine::GameObject> timerCount;          // the parking countdown display
    engine::Ref<InfoBox> infoBox;
    // Seconds of scaled game time during which further messages are dropped.
    float infoBoxCoolDownTime = 5;
    engine::Ref<engine::Image> damageFilledImage;
    engine::Ref<engine::Image> fuelFilledImage;
    engine::Ref<engine::Text> countDownText;
    engine::Ref<engine::Text> timerText;

    // Panel switches: activate (true) or deactivate (false) one scene object.
    void ShowBuyGas(bool enable);
    void ShowFinishFailed(bool enable);
    void ShowFinishSuccess(bool enable);
    void ShowFinishSuccess1Star(bool enable);
    void ShowFinishSuccess2Star(bool enable);
    void ShowFinishSuccess3Star(bool enable);
    void ShowPlayLevel(bool enable);
    void ShowFuelIndicator(bool enable);
    void ShowMinimapIndicator(bool enable);
    void ShowPauseOverlay(bool enable);
    void ShowTimeDown(bool enable);
    void ShowTimer(bool enable);

    void SetCountDownText(const std::string& text);
    void SetTimerText(const std::string& text);

    // Shows `message` in the box unless a cool-down runs; then starts the cool-down and sets the
    // minimap marker to `indicator`. A dropped message is not queued, its `indicator` ignored.
    void ShowInfoBox(const std::string& message, bool indicator);

    // True while the message cool-down runs.
    bool InfoBoxCoolDown() const { return infoBoxCoolDown_; }
    // The vehicle watched every frame, or null.
    engine::VehicleController* ActivePlayerVehicle() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    static void Reflect(engine::Reflector<UIController>& r);

private:
    // The handler of GameController::OnGameStateChanged, given the state's 32-bit value (so that
    // this header, which the game's headers may include, does not include theirs).
    void OnGameStateChanged(std::int32_t state);
    engine::Routine InfoBoxCoolDownRoutine();

    static inline engine::Ref<UIController> instance_;

    engine::Ref<engine::VehicleController> activePlayerVehicle_;
    // True from a change to a driving state until the next change to any other.
    bool watching_ = false;
    bool infoBoxCoolDown_ = false;
    engine::Connection stateConnection_;
};

// Registers UIController and InfoBox under those names.
void RegisterHudTypes(engine::TypeRegistry& types);

}  // namespace Orvane::UI
