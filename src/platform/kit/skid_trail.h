// A skid trail: a flat ribbon on the ground along the path its object has been moved along.
//
// Whoever lays the trail moves the object (a skidding wheel moves it to its contact point every
// frame); the trail adds a point each time the object has moved `minVertexDistance` from the
// last one, keeps at most `maxPoints` (the oldest go first, so a long slide leaves only its last
// stretch), and rebuilds one mesh of its own on the MeshFilter beside it: two vertices a point,
// `width` apart across the direction of travel, `lift` above the points so that it does not
// fight the road for depth. The mesh is in the object's own coordinates, so it is rebuilt while
// the object moves and left alone once it stops. One object, one mesh, however long the skid.
#pragma once

#include <deque>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/mesh.h"

namespace engine {

class SkidTrail : public Component {
public:
    static void Reflect(Reflector<SkidTrail>& r);

    float width = 0.3f;
    float minVertexDistance = 0.25f;
    int maxPoints = 120;
    float lift = 0.02f;

    int pointCount() const { return static_cast<int>(points_.size()); }
    const Mesh* mesh() const { return mesh_.get(); }

    void Awake() override;
    void LateUpdate() override;

private:
    void Rebuild();

    std::deque<Vector3> points_;  // world positions, oldest first
    std::unique_ptr<Mesh> mesh_;
    Vector3 builtAt_;
    bool built_ = false;
};

}  // namespace engine
