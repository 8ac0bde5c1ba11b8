/*
 * Turns physics overlap reports into parking state: a collider whose tag suits the sensor's kind
 * sets or clears one static BusStop flag, then the sensor's own stop is told the same value.
 */
#include "game/bus_stop_trigger_item.h"

#include "game/bus_stop.h"
#include "game/game_controller.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

namespace Orvane::Game {

bool BusStopTriggerItem::Matches(const engine::Collider& other) const {
    switch (triggerType) {
    case BusStopTriggerType::Back: return other.gameObject().CompareTag("Back");
    case BusStopTriggerType::Front: return other.gameObject().CompareTag("Front");
    // All four corner kinds land here, so a "Front" marker entering a BackLeft sensor changes
    // nothing.
    default: return other.gameObject().CompareTag("Player");
    }
}

void BusStopTriggerItem::OnTriggerStay(engine::Collider& other) {
    if (Matches(other)) SetTrigger(true);
}

// With two matching colliders inside, one leaving clears the flag until the other's next stay
// report sets it again.
void BusStopTriggerItem::OnTriggerExit(engine::Collider& other) {
    if (Matches(other)) SetTrigger(false);
}

void BusStopTriggerItem::SetTrigger(bool value) {
    // While a level of mode Levels boards, the bus stands in the start bay and must not be able
    // to cancel its own opening countdown.
    if (GameController* gc = GameController::Instance();
        gc && gc->State() == GameController::GameState::Starting && gc->Mode() == GameController::GameMode::Levels)
        return;

    // The flags are static, so sensors of different bays write the same six and the latest report
    // wins.
    switch (triggerType) {
    case BusStopTriggerType::Back: BusStop::back = value; break;
    case BusStopTriggerType::BackLeft: BusStop::backLeft = value; break;
    case BusStopTriggerType::BackRight: BusStop::backRight = value; break;
    case BusStopTriggerType::Front: BusStop::front = value; break;
    case BusStopTriggerType::FrontLeft: BusStop::frontLeft = value; break;
    case BusStopTriggerType::FrontRight: BusStop::frontRight = value; break;
    }
    // Told after the flag is written, so anything this call runs already sees the new value; a
    // sensor without a stop still drives its flag.
    if (BusStop* stop = busStop.get()) stop->SetIsTriggered(value);
}

void BusStopTriggerItem::Reflect(engine::Reflector<BusStopTriggerItem>& r) {
    r.Field("triggerType", &BusStopTriggerItem::triggerType).Field("busStop", &BusStopTriggerItem::busStop);
}

}  // namespace Orvane::Game
