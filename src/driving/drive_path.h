// A path on the ground for the autopilot to drive: points a metre or so apart (x, z), arc
// lengths, and the speed at which each stretch is taken.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace citybus::driving {

using engine::Vector2;

class DrivePath {
public:
    DrivePath() = default;
    explicit DrivePath(std::vector<Vector2> points);

    const std::vector<Vector2>& points() const { return points_; }
    bool empty() const { return points_.size() < 2; }
    float length() const { return cum_.empty() ? 0 : cum_.back(); }

    Vector2 At(float s) const;
    Vector2 TangentAt(float s) const;
    // Signed curvature (1/m, positive turning right) over a window of ±h metres.
    float CurvatureAt(float s, float h = 2.5f) const;
    // Arc length of the point nearest to p, searched from `from` onwards within `window` metres
    // (the vehicle only ever moves forwards along its path).
    float Project(Vector2 p, float from = 0, float window = 1e9f) const;

    // Appends another path, dropping its first point where it repeats this path's last.
    void Append(const DrivePath& other);
    // Resamples to points at most `step` metres apart.
    DrivePath Resampled(float step) const;

    // Target speeds: limited by curvature (sideways acceleration), by `vmax`, braking ahead of
    // slower stretches and of the end, where the speed is `endSpeed`; over the last
    // `approachLength` metres at most `approachSpeed`.
    void PlanSpeeds(float vmax, float lateral, float decel, float endSpeed, float approachSpeed = 1e9f, float approachLength = 0);
    float SpeedAt(float s) const;

private:
    size_t SegmentAt(float s) const;
    std::vector<Vector2> points_;
    std::vector<float> cum_;
    std::vector<float> speed_;  // per point
};

// Direction helpers on the ground plane: x east, z north (the world's x and z).
inline Vector2 Ground(const engine::Vector3& v) { return {v.x, v.z}; }
// Heading as a unit vector from a rotation's forward axis.
Vector2 GroundForward(const engine::Quaternion& q);
// Positive when b lies clockwise of a (a right turn), as for headings.
inline float CrossRight(Vector2 a, Vector2 b) { return a.y * b.x - a.x * b.y; }
inline Vector2 RightOf(Vector2 d) { return {d.y, -d.x}; }

// A smooth cubic from p0 leaving along t0 to p3 arriving along t3, sampled about every metre.
DrivePath Connect(Vector2 p0, Vector2 t0, Vector2 p3, Vector2 t3);

}  // namespace citybus::driving
