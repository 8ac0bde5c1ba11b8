#include "ui/info_box.h"

#include "platform/core/game_object.h"
#include "platform/ui/graphics.h"

namespace Orvane::UI {

void InfoBox::ShowInfo(const std::string& message) {
    // The text goes in before the box wakes, so its first drawn frame already shows the message.
    if (engine::Text* text = infoText.get()) text->text = message;
    gameObject().SetActive(true);
}

void InfoBox::Reflect(engine::Reflector<InfoBox>& r) { r.Field("infoText", &InfoBox::infoText); }

}  // namespace Orvane::UI
