#include "ui/info_box.h"

#include "platform/core/game_object.h"
#include "platform/ui/graphics.h"

namespace Orvane::UI {

void InfoBox::ShowInfo(const std::string& message) {
    // The text goes in before the box wakes, so its first drawn frame already shows the message.
    if (engine::Text* text = infoText.get()) text->text = message;
    gameObject().SetActive(true);
    // A new message gets the whole time; the routine dies with the box when it is hidden.
    StopAllCoroutines();
    if (showSeconds > 0) StartCoroutine(HideLater(showSeconds));
}

void InfoBox::Hide() { gameObject().SetActive(false); }

engine::Routine InfoBox::HideLater(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    Hide();
}

void InfoBox::Reflect(engine::Reflector<InfoBox>& r) {
    r.Field("infoText", &InfoBox::infoText).Field("showSeconds", &InfoBox::showSeconds);
    r.Method("Hide", &InfoBox::Hide);
}

}  // namespace Orvane::UI
