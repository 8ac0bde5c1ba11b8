// A finish panel of the driving scene (one component serves the completed and the failed panel):
// its heading, its retry button's caption, and which of the next-level and go-to-infinite buttons
// the player can use, from the game controller's mode, state and selected level.
//
// It refreshes before its first frame and on every enabling; the gameplay code sets the final
// state and mode before it shows the panel, so the refresh sees them. Every reference may be
// missing; without a game controller nothing changes. A missing selected level reads as an
// authored one (its heading needs only the level number).
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Orvane::UI {

class FinishLevel : public engine::Component {
public:
    engine::Ref<engine::Button> nextLevelButton;
    engine::Ref<engine::Button> goInifinityButton;
    engine::Ref<engine::Text> levelNumText;
    engine::Ref<engine::Text> retryButtonText;

    void Refresh();

    void Start() override;
    void OnEnable() override;

    static void Reflect(engine::Reflector<FinishLevel>& r);
};

}  // namespace Orvane::UI
