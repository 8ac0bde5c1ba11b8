// The HUD's gauges for the player's vehicle: the road speed in km/h, the gear the automatic box
// is in (D forwards, R backwards, N with the engine off), and a marker that says why the bus
// does not pull: its engine is off or starting, or its tank is empty.
//
// It reads the vehicle package's active player vehicle every frame and writes a text only when
// its value changes. Without a vehicle it shows 0, N and no marker. Every reference may be
// missing.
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

class DriveGauges : public engine::Component {
public:
    engine::Ref<engine::Text> speedText;
    engine::Ref<engine::Text> gearText;
    engine::Ref<engine::GameObject> engineMarker;
    engine::Ref<engine::Text> engineMarkerText;

    // "D", "R" or "N": N while the engine does not run; R while rolling backwards, or standing
    // with the pedal pulled back (the box reverses from a stand); D otherwise.
    static std::string Gear(bool engineRunning, float speedKmh, float throttle);
    // What the marker says, or "" for no marker: "OUT OF FUEL" before anything else.
    static std::string EngineMarker(bool engineRunning, bool engineStarting, float fuel);

    void Update() override;

    static void Reflect(engine::Reflector<DriveGauges>& r);
};

}  // namespace Orvane::UI
