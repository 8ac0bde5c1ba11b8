// The parking aid: while the bus is near the bay it heads for (FindGuideTarget), a small
// top-down diagram of that bay on the HUD with its six sensors lit as they see the bus, the bus
// drawn where it stands, and one short hint of what to do next. The diagram's up is the bay's
// direction of travel, its right the kerb.
//
// The sensors are placed from the stop's own sensor objects, so the diagram fits every bay
// template; the lights read the shared sensor flags, which are what the parking test reads.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Collider;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace Orvane::UI {

// Where the bus stands against its bay, in metres, in the bay's frame: along the direction of
// travel, and across it positive towards the kerb.
struct BayPose {
    float noseAlong = 0;    // nose marker past the front sensor's centre (negative: short of it)
    float noseAcross = 0;   // nose marker off the bay's centre line
    float tailAcross = 0;   // tail marker off the bay's centre line
    float alongTolerance = 1;
    float acrossTolerance = 0.5f;  // how far the nose marker's centre may stand off the centre line
    bool allSix = false;    // every sensor sees the bus
};

class ParkingAid : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;             // shown while the bus is near its bay
    std::vector<engine::Ref<engine::Image>> sensors;   // six, in the order of the sensor types
    engine::Ref<engine::RectTransform> bayShape;       // the marking, sized to the bay
    engine::Ref<engine::RectTransform> busShape;       // the bus, placed and turned as it stands
    engine::Ref<engine::RectTransform> kerbShape;      // a line along the bay's kerb side
    engine::Ref<engine::Text> hintText;
    // Metres from the bus's nose to the bay's front sensor; beyond the guide's own hiding distance
    // (30 m to the bay's middle), so that one of them is always up.
    float showWithin = 40;
    float pixelsPerMetre = 12;  // along the bay
    float acrossStretch = 2;    // across it the diagram is drawn this much wider, to be read
    engine::Color litColor{0.2f, 0.85f, 0.3f, 1};
    engine::Color unlitColor{0.9f, 0.2f, 0.15f, 1};

    void LateUpdate() override;

    // The one hint for a bus standing so: "Hold still" once all six see it; else the sideways
    // place ("Closer to the kerb", "Away from the kerb") when the bus as a whole stands out of
    // line by more than it is turned, "Straighten" when nose and tail stand apart across the bay
    // by more than the tolerance, then the distance ("Move forward", "Back up"), and "Hold
    // still" when it stands within the tolerances.
    static std::string Hint(const BayPose& pose);

    static void Reflect(engine::Reflector<ParkingAid>& r);

private:
    // The vehicle's nose and tail markers (its colliders tagged "Front" and "Back"), looked up
    // again only for another vehicle or once one of them is gone, inactive or re-tagged: a
    // search of the bus's colliders every frame was a large share of a headless frame.
    void FindMarkers(engine::Component& vehicle);
    int markersOf_ = 0;  // instance id of the vehicle they belong to; 0: none
    engine::Ref<engine::Collider> nose_, tail_;
};

}  // namespace Orvane::UI
