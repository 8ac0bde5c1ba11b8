// One of a bay's six parking sensors: a trigger volume that reports the bus to the shared flag of
// its kind and to its own stop. The front and back sensors answer only to the bus's "Front" and
// "Back" markers, the four corner sensors only to its body ("Player"), so the bay is satisfied
// when the bus stands with its front in front, its rear at the back and its body over all corners.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace Orvane::Game {

class BusStop;

class BusStopTriggerItem : public engine::Component {
public:
    enum class BusStopTriggerType : std::int32_t {
        Back = 0,
        BackLeft = 1,
        BackRight = 2,
        Front = 3,
        FrontLeft = 4,
        FrontRight = 5
    };

    // Which of the six shared flags this sensor drives.
    BusStopTriggerType triggerType = BusStopTriggerType::Back;
    // The stop whose IsTriggered this sensor updates.
    engine::Ref<BusStop> busStop;

    // Reported on every physics step the overlap lasts, so a flag that a reset cleared comes back
    // on the next step while the bus still stands there.
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Reflect(engine::Reflector<BusStopTriggerItem>& r);

private:
    // Whether the tag of the collider's object drives this kind of sensor.
    bool Matches(const engine::Collider& other) const;
    void SetTrigger(bool value);
};

}  // namespace Orvane::Game

ENGINE_ENUM(Orvane::Game::BusStopTriggerItem::BusStopTriggerType,
            {"Back", Orvane::Game::BusStopTriggerItem::BusStopTriggerType::Back},
            {"BackLeft", Orvane::Game::BusStopTriggerItem::BusStopTriggerType::BackLeft},
            {"BackRight", Orvane::Game::BusStopTriggerItem::BusStopTriggerType::BackRight},
            {"Front", Orvane::Game::BusStopTriggerItem::BusStopTriggerType::Front},
            {"FrontLeft", Orvane::Game::BusStopTriggerItem::BusStopTriggerType::FrontLeft},
            {"FrontRight", Orvane::Game::BusStopTriggerItem::BusStopTriggerType::FrontRight});
