// The driving scene's pause menu: Esc, a game controller's Start button or the HUD's pause button
// opens it over the drive, and the same keys close it again. Its panel carries a SortOrderCanvas,
// which stops game time while the menu shows and sets it back to 1 when the menu goes; while the
// menu is open this component also holds the time scale at 0, so that a panel opened from it
// (settings, help) that sets the scale back when it closes does not start the drive underneath.
//
// The keys never open the menu over a panel that owns the screen (`blockers`: the finish panels,
// the fuel panel, the route offer); the HUD's button does the same test. With the help card or
// the settings panel open, the keys close that first.
//
// One per driving scene, on the HUD. Every reference may be missing: the operation that needs it
// does nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace Orvane::UI {

class HelpCard;

class PauseMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;          // the menu itself
    engine::Ref<engine::GameObject> settingsPanel;  // opened by SETTINGS
    engine::Ref<HelpCard> helpCard;                 // opened by HELP
    // Panels over which the menu does not open.
    std::vector<engine::Ref<engine::GameObject>> blockers;
    std::string garageScene = "Garage";
    std::string titleScene = "Giris";

    bool IsOpen() const;
    // Opens the menu unless a blocker shows or it is already open.
    void Open();
    void Resume();
    // What Esc and Start do: close the help card or settings if one shows, else open or resume.
    void Toggle();
    // Plays the running level (or route) again from its start; outside a route in mode
    // Infinite, the route offer starts again.
    void RestartLevel();
    void GoToGarage();
    void QuitToTitle();
    void OpenSettings();
    void CloseSettings();
    void OpenHelp();

    void Update() override;

    static void Reflect(engine::Reflector<PauseMenu>& r);

private:
    bool Blocked() const;
    void LeaveFor(const std::string& scene);
    bool startWasDown_ = false;
};

}  // namespace Orvane::UI
