// A skid trail: a flat ribbon on the ground along the path its object has been moved along.
//
// Whoever lays the trail moves the object (a skidding wheel moves it to its contact point every
// frame); the trail adds a point each time the object has moved `minVertexDistance` from the
// last one, keeps at most `maxPoints` (the oldest go first, so a long slide leaves only its last
// stretch), and keeps one mesh of its own on the MeshFilter beside it: two vertices a point,
// `width` apart across the direction of travel, `lift` above the points so that it does not
// fight the road for depth, and a last pair at the object itself so the ribbon never lags
// behind the wheel. The vertices are world positions (the renderer beside it draws them as
// they are), so a frame's update touches only the newest pairs, whose direction depends on
// where the object is now, and the first one, whose neighbour goes when the oldest point does;
// the rest stay as they were built. One object, one mesh, however long the skid.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/mesh.h"

namespace engine {
class MeshFilter;
class Renderer;
}  // namespace engine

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
    // Brings the mesh up to date after `dropped` of the oldest points went.
    void Update(size_t dropped);
    // The vertex pair of path point i (the kept points, then the object's place when it is
    // apart from the last of them).
    void Pair(size_t i);
    Vector3 PathPoint(size_t i) const { return i < points_.size() ? points_[i] : head_; }

    std::deque<Vector3> points_;  // world positions, oldest first
    Vector3 head_;                // the object's place at the last update
    size_t pathSize_ = 0;         // points_ plus the head when it stands apart
    std::vector<Vector3> verts_;  // two per path point, world positions
    std::unique_ptr<Mesh> mesh_;
    Ref<MeshFilter> filter_;
    Ref<Renderer> renderer_;
    bool built_ = false;
};

}  // namespace engine
