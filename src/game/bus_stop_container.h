// A pair of bus stops and the infinite-mode routes that start there. A plain record inside the
// game controller's `stopContainers`, not a component: it has no object of its own.
#pragma once

#include <vector>

#include "game/bus_stop.h"
#include "game/level.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace Orvane::Game {

struct BusStopContainer {
    // The stop pair; only the first two entries are used.
    std::vector<engine::Ref<BusStop>> stops;
    // The routes offered at this pair in mode Infinite.
    std::vector<engine::Ref<Level>> infiniteLevels;

    static void Reflect(engine::Reflector<BusStopContainer>& r) {
        r.Field("stops", &BusStopContainer::stops).Field("infiniteLevels", &BusStopContainer::infiniteLevels);
    }
};

}  // namespace Orvane::Game
