// The figures on a finish panel: how long the route took, the best time of the level from the
// saved progress, the coins the route pays, and on the failure panel why it failed.
//
// The game controller finishes in this order: the best time is stored, the state set, the panel
// shown, then the stars and the coins. So the panel is filled on its first frame after it
// shows (its Update, which runs at time scale 0 as well), when all of that is done.
//
// Times are time limits minus the time left, in minutes and whole seconds ("1:07"). The best
// time is the level's "TruckMinutes"/"TruckSeconds" entry of the statistics number
// "TruckLevelID" (the most time left so far); a route of mode Infinite has none and shows "-".
// Every reference may be missing.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Text;
}

namespace Orvane::UI {

class FinishDetails : public engine::Component {
public:
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Text> bestTimeText;
    engine::Ref<engine::Text> coinsText;
    engine::Ref<engine::Text> reasonText;

    // "m:ss" of whole seconds, rounding down; negative times read 0:00.
    static std::string FormatTime(float seconds);

    void Refresh();
    void OnEnable() override;
    void Update() override;

    static void Reflect(engine::Reflector<FinishDetails>& r);

private:
    bool pending_ = true;
};

}  // namespace Orvane::UI
