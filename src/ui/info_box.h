// The HUD's message box: one text line on a scene object of its own. Showing a message puts the
// text in and activates the box; it hides itself `showSeconds` of game time later (0: it stays
// until the scene hides it), and a later message replaces the text and starts the time anew.
// UIController hides it while a modal panel is up, so it never shows through one.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine {
class Text;
}

namespace Orvane::UI {

class InfoBox : public engine::Component {
public:
    // The box's text line; may be missing, in which case only the box is shown.
    engine::Ref<engine::Text> infoText;
    // Seconds of game time the box stays up; 0 keeps it up.
    float showSeconds = 6;

    void ShowInfo(const std::string& message);
    void Hide();

    static void Reflect(engine::Reflector<InfoBox>& r);

private:
    engine::Routine HideLater(float seconds);
};

}  // namespace Orvane::UI
