// A bus stop of a level or route: where the bus boards at the start and parks at the end.
//
// Only what the game controller's start-up needs is here so far (the stop's kind and the index of
// its container); the parking test, the countdown, the start icon and the passengers come with
// the core gameplay work.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace Orvane::Game {

class BusStop : public engine::Component {
public:
    enum class BusStopType : std::int32_t { Start = 0, End = 1 };

    // Whether the stop is the start or the end of its current level; set again at level set-up.
    BusStopType type = BusStopType::Start;

    // Index of the stop container this stop belongs to, numbered by the game controller's
    // start-up; 0 for a stop in no container.
    std::int32_t ContainerIndex() const { return containerIndex_; }
    void SetContainerIndex(std::int32_t value) { containerIndex_ = value; }

    static void Reflect(engine::Reflector<BusStop>& r) { r.Field("type", &BusStop::type); }

private:
    std::int32_t containerIndex_ = 0;
};

}  // namespace Orvane::Game

ENGINE_ENUM(Orvane::Game::BusStop::BusStopType, {"Start", Orvane::Game::BusStop::BusStopType::Start},
            {"End", Orvane::Game::BusStop::BusStopType::End});
