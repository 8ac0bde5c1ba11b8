/*
 * Treats a polyline as a function of arc length: position, direction, curvature and speed are all
 * looked up by metres from the start. The constructor builds the running lengths in cum_,
 * SegmentAt searches them, and the lookups interpolate inside the segment it finds. points_, cum_
 * and speed_ run in parallel, one entry per point. Construction sets the speeds to zero, so
 * PlanSpeeds has to run after the shape is final, Append included. Connect supplies smooth joins
 * between two directed ends.
 */
#include "driving/drive_path.h"

#include <algorithm>
#include <cmath>

namespace citybus::driving {

namespace {

float Len(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// A vector too short to have a direction becomes north, which also avoids dividing by zero.
Vector2 Unit(Vector2 v) {
    float l = Len(v);
    return l > 1e-6f ? Vector2{v.x / l, v.y / l} : Vector2{0, 1};
}
// Only the ratio of cross to dot product matters, so neither vector need be of unit length. From
// north (0, 1) to east (1, 0) they are 1 and 0, giving +π/2.
float Turn(Vector2 a, Vector2 b) {
    // Signed angle from a to b, radians, positive clockwise (right).
    return std::atan2(CrossRight(a, b), a.x * b.x + a.y * b.y);
}

}  // namespace

Vector2 GroundForward(const engine::Quaternion& q) { return Unit(Ground(q * engine::Vector3::forward())); }

DrivePath::DrivePath(std::vector<Vector2> points) {
    // Points within 0.1 mm of the last one kept are dropped, since so short a segment has no
    // reliable direction.
    for (Vector2 p : points)
        if (points_.empty() || Len(p - points_.back()) > 1e-4f) points_.push_back(p);
    cum_.resize(points_.size());
    for (size_t i = 1; i < points_.size(); ++i) cum_[i] = cum_[i - 1] + Len(points_[i] - points_[i - 1]);
    speed_.assign(points_.size(), 0);
}

// Needs at least two points, because size() - 2 would wrap around otherwise; callers check first.
// With cum_ = 0, 1, 3, s = 1 gives segment 1, and the end s = 3 is held back to segment 1 as well.
size_t DrivePath::SegmentAt(float s) const {
    auto it = std::upper_bound(cum_.begin(), cum_.end(), s);
    size_t i = it == cum_.begin() ? 0 : static_cast<size_t>(it - cum_.begin()) - 1;
    return std::min(i, points_.size() - 2);
}

Vector2 DrivePath::At(float s) const {
    if (points_.empty()) return {};
    if (points_.size() == 1) return points_[0];
    s = std::clamp(s, 0.0f, length());
    size_t i = SegmentAt(s);
    float seg = cum_[i + 1] - cum_[i];
    float t = seg > 0 ? (s - cum_[i]) / seg : 0;
    return points_[i] + (points_[i + 1] - points_[i]) * t;
}

Vector2 DrivePath::TangentAt(float s) const {
    if (points_.size() < 2) return {0, 1};
    size_t i = SegmentAt(std::clamp(s, 0.0f, length()));
    return Unit(points_[i + 1] - points_[i]);
}

// Heading change divided by the distance it takes: 0.5 rad over 5 m is 0.1, a radius of 10 m. The
// window is cut short at the path's ends, and the division uses the length that is left.
float DrivePath::CurvatureAt(float s, float h) const {
    float a = std::max(0.0f, s - h), b = std::min(length(), s + h);
    if (b - a < 1e-3f) return 0;
    return Turn(TangentAt(a), TangentAt(b)) / (b - a);
}

float DrivePath::Project(Vector2 p, float from, float window) const {
    float best = 1e30f, bestS = from;
    size_t i = points_.size() < 2 ? 0 : SegmentAt(from);
    for (; i + 1 < points_.size(); ++i) {
        if (cum_[i] > from + window) break;
        Vector2 a = points_[i], ab = points_[i + 1] - a;
        float len2 = ab.x * ab.x + ab.y * ab.y;
        float t = len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f) : 0;
        Vector2 q = a + ab * t;
        float d = Len(p - q);
        float s = cum_[i] + t * (cum_[i + 1] - cum_[i]);
        // The strict comparison keeps the earlier of two equally near points, and candidates
        // behind `from` are refused. If none qualifies, `from` itself is returned.
        if (d < best && s >= from - 1e-3f) {
            best = d;
            bestS = s;
        }
    }
    return bestS;
}

void DrivePath::Append(const DrivePath& other) {
    std::vector<Vector2> pts = points_;
    for (Vector2 p : other.points_)
        if (pts.empty() || Len(p - pts.back()) > 1e-4f) pts.push_back(p);
    *this = DrivePath(std::move(pts));
}

DrivePath DrivePath::Resampled(float step) const {
    if (points_.size() < 2) return *this;
    std::vector<Vector2> out{points_[0]};
    for (size_t i = 1; i < points_.size(); ++i) {
        Vector2 a = points_[i - 1], b = points_[i];
        // Rounding up keeps each piece within the step: 2.5 m at step 1 becomes three pieces of
        // 0.83 m. The original corners stay in the result. step must be above zero.
        int n = std::max(1, static_cast<int>(std::ceil(Len(b - a) / step)));
        for (int k = 1; k <= n; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / n));
    }
    return DrivePath(std::move(out));
}

void DrivePath::PlanSpeeds(float vmax, float lateral, float decel, float endSpeed, float approachSpeed, float approachLength) {
    const size_t n = points_.size();
    speed_.assign(n, vmax);
    for (size_t i = 0; i < n; ++i) {
        float k = std::fabs(CurvatureAt(cum_[i], 4.0f));
        // From v²·k ≤ lateral: with lateral 2 and k 0.02 the limit is 10 m/s. Nearly straight
        // stretches skip the division and keep vmax.
        if (k > 1e-4f) speed_[i] = std::min(vmax, std::sqrt(lateral / k));
        if (cum_[i] >= length() - approachLength) speed_[i] = std::min(speed_[i], approachSpeed);
    }
    if (n) speed_[n - 1] = std::min(speed_[n - 1], endSpeed);
    // Braking ahead of every slower point: v² ≤ v_next² + 2·a·ds, walked from the end.
    for (size_t i = n; i-- > 1;) {
        float ds = cum_[i] - cum_[i - 1];
        // Going backwards lets one slow point hold down several before it: a stop with decel 1
        // allows 2 m/s at 2 m ahead. Only braking is limited; speed may rise from one point to the
        // next at any rate.
        speed_[i - 1] = std::min(speed_[i - 1], std::sqrt(speed_[i] * speed_[i] + 2 * decel * ds));
    }
}

float DrivePath::SpeedAt(float s) const {
    if (speed_.empty()) return 0;
    if (speed_.size() == 1) return speed_[0];
    s = std::clamp(s, 0.0f, length());
    size_t i = SegmentAt(s);
    float seg = cum_[i + 1] - cum_[i];
    float t = seg > 0 ? (s - cum_[i]) / seg : 0;
    // Between points the square of the speed changes linearly, as it does under steady braking.
    float a = speed_[i] * speed_[i], b = speed_[i + 1] * speed_[i + 1];
    // Halfway between 0 and 4 m/s this gives √8, about 2.83, rather than 2.
    return std::sqrt(a + (b - a) * t);
}

DrivePath Connect(Vector2 p0, Vector2 t0, Vector2 p3, Vector2 t3) {
    t0 = Unit(t0);
    t3 = Unit(t3);
    float chord = Len(p3 - p0);
    float h = chord * 0.4f;
    // Where the tangent lines meet in front of both ends, a circle-like cubic; else an S.
    float denom = CrossRight(t0, t3);
    float theta = std::fabs(Turn(t0, t3));
    if (theta > 0.05f && std::fabs(denom) > 1e-6f) {
        Vector2 w = p3 - p0;
        // Distances along t0 and back along t3 to where the two tangent lines cross, from p0 +
        // t0·d0 = p3 - t3·d3. Both must be positive for a single bend to fit.
        float d0 = CrossRight(w, t3) / denom, d3 = -CrossRight(w, t0) / denom;
        if (d0 > 0 && d3 > 0) {
            // Handle length of a cubic approximating a circular arc, as a share of the distance to
            // the crossing; about 0.55 for a right angle.
            float k = (4.0f / 3.0f) * std::tan(theta / 4) / std::tan(theta / 2);
            Vector2 p1 = p0 + t0 * (d0 * k), p2 = p3 - t3 * (d3 * k);
            std::vector<Vector2> pts;
            int n = std::max(4, static_cast<int>(chord * 1.5f));
            for (int i = 0; i <= n; ++i) {
                float t = static_cast<float>(i) / n, u = 1 - t;
                pts.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
            }
            return DrivePath(std::move(pts));
        }
    }
    // Parallel tangents or a crossing behind either end come here, with handles of 0.4 of the
    // chord.
    Vector2 p1 = p0 + t0 * h, p2 = p3 - t3 * h;
    std::vector<Vector2> pts;
    int n = std::max(4, static_cast<int>(chord * 1.5f));
    for (int i = 0; i <= n; ++i) {
        float t = static_cast<float>(i) / n, u = 1 - t;
        pts.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    return DrivePath(std::move(pts));
}

}  // namespace citybus::driving
