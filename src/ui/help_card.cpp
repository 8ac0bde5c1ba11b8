/*
 * Shows the help card and holds game time at 0 while it is visible. Start opens it on a first run,
 * and Show and Close can also be called by name. Show picks the controls text for the device in
 * use, and Update keeps noting touches so that a later Show can choose correctly.
 */
#include "ui/help_card.h"

#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/ui/graphics.h"

namespace Orvane::UI {

namespace {

constexpr int kYes = 3;  // the plain flags' yes

}  // namespace

// A card under a hidden parent counts as not shown, so Update does not hold time still for it.
bool HelpCard::IsShown() const { return card && card->activeInHierarchy(); }

void HelpCard::Show() {
    if (!card) return;
    if (engine::Text* t = controlsText.get()) t->text = ControlsFor(DeviceInUse());
    card->SetActive(true);
    engine::Time::SetTimeScale(0);
    // Saved on showing, not on closing, so leaving the game with the card open still counts as
    // having seen it.
    engine::PlayerPrefs::SetInt(kShownKey, kYes);
}

void HelpCard::Close() {
    if (card) card->SetActive(false);
    const bool pauseOpen = pausePanel && pausePanel->activeInHierarchy();
    engine::Time::SetTimeScale(pauseOpen ? 0 : 1);
}

HelpCard::Device HelpCard::DeviceInUse() {
    if (engine::Input::gamepadConnected()) return Device::Gamepad;
    // The live count covers a first touch that Update has not yet noted.
    if (touchSeen_ || engine::Input::touchCount() > 0) return Device::Touch;
    return Device::Keyboard;
}

std::string HelpCard::ControlsFor(Device device) {
    switch (device) {
        case Device::Gamepad:
            return "Left stick: steer    Right trigger: drive    Left trigger: brake and reverse\n"
                   "A: handbrake    Y: camera (one press: from above)    Start: pause";
        case Device::Touch:
            return "Steer, drive and brake with the controls in the bottom corners of the screen\n"
                   "II at the top: pause";
        case Device::Keyboard:
            break;
    }
    // Placed after the switch so that every path returns a text.
    return "Arrows or WASD: drive, brake, reverse and steer    Space: handbrake\n"
           "C: camera (one press: from above, for parking)    H: horn    Esc: pause";
}

void HelpCard::Start() {
    if (showOnFirstRun && engine::PlayerPrefs::GetInt(kShownKey) != kYes) Show();
}

void HelpCard::Update() {
    if (engine::Input::touchCount() > 0) touchSeen_ = true;
    // Something else (a panel closing under the card) may have set the time going again.
    if (IsShown()) engine::Time::SetTimeScale(0);
}

void HelpCard::Reflect(engine::Reflector<HelpCard>& r) {
    r.Field("card", &HelpCard::card)
        .Field("controlsText", &HelpCard::controlsText)
        .Field("pausePanel", &HelpCard::pausePanel)
        .Field("showOnFirstRun", &HelpCard::showOnFirstRun);
    // Close is entered as "CloseHelp", and callers by name must use that.
    r.Method("Show", &HelpCard::Show).Method("CloseHelp", &HelpCard::Close);
}

}  // namespace Orvane::UI
