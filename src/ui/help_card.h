// A card that tells a new player how to drive and what the route markers and the bay's colours
// mean. It shows by itself the first time the driving scene starts (the plain flag "HelpShown"
// becomes 3, the store's yes), and the pause menu opens it again. The controls line follows the
// device in use when it opens: a game controller when one is connected, else a touch screen when
// a finger has touched it during this run, else the keyboard.
//
// While the card shows, game time stands still. Closing it sets the time scale back to 1 unless
// `pausePanel` (the pause menu) is open, which keeps the drive paused.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Text;
}

namespace Orvane::UI {

class HelpCard : public engine::Component {
public:
    enum class Device { Keyboard, Gamepad, Touch };

    engine::Ref<engine::GameObject> card;
    engine::Ref<engine::Text> controlsText;
    engine::Ref<engine::GameObject> pausePanel;
    // Shown unasked when the scene starts until the card has been shown once.
    bool showOnFirstRun = true;

    static constexpr const char* kShownKey = "HelpShown";

    bool IsShown() const;
    void Show();
    void Close();
    // The device the controls line is written for, from what the input sees now.
    static Device DeviceInUse();
    static std::string ControlsFor(Device device);

    void Start() override;
    void Update() override;

    static void Reflect(engine::Reflector<HelpCard>& r);

private:
    static inline bool touchSeen_ = false;
};

}  // namespace Orvane::UI
