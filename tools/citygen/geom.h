// Plane geometry of the city generator: points on the ground (x east, z north, metres), headings
// in the engine's yaw convention (0 = +z, 90 = +x, clockwise seen from above) and sampled
// polylines with arc length. Right-hand traffic: "right of" a direction is its clockwise normal.
#pragma once

#include <cmath>
#include <vector>

namespace citygen {

constexpr double kPi = 3.14159265358979323846;

struct Vec2 {
    double x = 0, z = 0;

    Vec2 operator+(Vec2 o) const { return {x + o.x, z + o.z}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, z - o.z}; }
    Vec2 operator*(double s) const { return {x * s, z * s}; }
    Vec2 operator-() const { return {-x, -z}; }
    double Length() const { return std::sqrt(x * x + z * z); }
    Vec2 Normalized() const {
        double l = Length();
        return l > 0 ? Vec2{x / l, z / l} : Vec2{0, 1};
    }
};

inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.z * b.z; }
// Positive when b lies clockwise of a (a right turn from a to b).
inline double CrossRight(Vec2 a, Vec2 b) { return a.z * b.x - a.x * b.z; }
inline double Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
inline Vec2 RightOf(Vec2 dir) { return {dir.z, -dir.x}; }
inline Vec2 FromHeading(double degrees) {
    double r = degrees * kPi / 180.0;
    return {std::sin(r), std::cos(r)};
}
// In [0, 360).
double HeadingOf(Vec2 dir);
// Signed turn from heading a to heading b in (-180, 180]; positive turns right.
double TurnAngle(Vec2 fromDir, Vec2 toDir);

// A polyline sampled densely enough that its chords follow the curve it came from.
class Polyline {
public:
    Polyline() = default;
    explicit Polyline(std::vector<Vec2> points);

    const std::vector<Vec2>& points() const { return points_; }
    bool empty() const { return points_.size() < 2; }
    double Length() const { return cum_.empty() ? 0 : cum_.back(); }
    Vec2 front() const { return points_.front(); }
    Vec2 back() const { return points_.back(); }

    // Point and unit tangent at arc length s (clamped to the ends).
    Vec2 At(double s) const;
    Vec2 TangentAt(double s) const;
    // Signed curvature (1/m, positive turning right) estimated over a window of ±h metres.
    double CurvatureAt(double s, double h = 2.0) const;
    // Largest |curvature| over the whole line, sampled every `step` metres.
    double MaxCurvature(double step = 1.0, double h = 2.0) const;
    // Arc length of the point of the line nearest to p, and that distance.
    double Project(Vec2 p, double* distance = nullptr) const;

    Polyline Reversed() const;
    // The part between arc lengths a and b (a < b), resampled at its own vertices.
    Polyline Slice(double a, double b) const;
    // Shifted sideways by d metres to the right of the direction of travel.
    Polyline Offset(double d) const;
    // Appends `other`, dropping its first point when it repeats this line's last one.
    void Append(const Polyline& other);
    // The fewest vertices that keep every dropped point within `tolerance` of the line.
    Polyline Simplified(double tolerance) const;

private:
    size_t SegmentAt(double s) const;
    std::vector<Vec2> points_;
    std::vector<double> cum_;
};

// A cubic Bézier from p0 (leaving along t0) to p3 (arriving along t3), sampled every `step` metres.
Polyline Bezier(Vec2 p0, Vec2 t0, double h0, Vec2 p3, Vec2 t3, double h3, double step = 1.0);
// The smooth connection between two directed points: a circular-arc-like cubic when the tangent
// lines meet in front of both ends, a straight-ish S otherwise.
Polyline Connect(Vec2 p0, Vec2 t0, Vec2 p3, Vec2 t3, double step = 1.0);
// A circle arc around c of radius r from angle a0 to a1 (degrees, measured from +x towards +z,
// i.e. counter-clockwise seen from above), sampled every `step` metres.
Polyline Arc(Vec2 c, double r, double a0Degrees, double a1Degrees, double step = 1.0);

// A rectangle on the ground: centre, unit direction of its length axis, half extents.
struct Rect2 {
    Vec2 center;
    Vec2 axis{0, 1};
    double halfLength = 0;  // along axis
    double halfWidth = 0;   // across it
};
// Whether two rectangles overlap with positive area (separating axes).
bool Overlaps(const Rect2& a, const Rect2& b);
// Distance from p to the rectangle (0 inside).
double DistanceTo(const Rect2& r, Vec2 p);

}  // namespace citygen
