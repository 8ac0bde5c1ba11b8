// The HUD's message box: one text line on a scene object of its own. Showing a message puts the
// text in and activates the box; nothing here hides it again (the scene does, by animation, timer
// or close button), so a later message simply replaces the text of a box still on screen.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Text;
}

namespace Orvane::UI {

class InfoBox : public engine::Component {
public:
    // The box's text line; may be missing, in which case only the box is shown.
    engine::Ref<engine::Text> infoText;

    void ShowInfo(const std::string& message);

    static void Reflect(engine::Reflector<InfoBox>& r);
};

}  // namespace Orvane::UI
