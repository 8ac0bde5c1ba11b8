// The road-building pieces the yard's surfaces use: a Road reports the material type of its
// surface (0 opaque, anything else a see-through surface over something), and a RoadMarker
// on a road piece names the Road it belongs to.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace engine {

class Road : public Component {
public:
    static void Reflect(Reflector<Road>& r);
    int materialType = 0;
};

class RoadMarker : public Component {
public:
    static void Reflect(Reflector<RoadMarker>& r);
    Ref<Road> road;
};

}  // namespace engine
