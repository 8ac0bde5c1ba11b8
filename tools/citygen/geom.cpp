/*
 * Polylines here carry a second table, cum_, with the arc length at each vertex, and queries by
 * distance find their segment in it. The constructor alone drops repeated points and fills that
 * table, so an operation that reshapes a line gathers plain points and passes them through it.
 * Bezier and Arc sample curves into such lines; Connect only chooses handle lengths and leaves the
 * sampling to Bezier. The rectangle tests use no polylines and work along the rectangles' own
 * axes.
 */
#include "citygen/geom.h"

#include <algorithm>
#include <limits>

namespace citygen {

// Taking x before z makes +z zero and +x 90; a direction of (-1, 0) gives -90 and so 270.
double HeadingOf(Vec2 dir) {
    double h = std::atan2(dir.x, dir.z) * 180.0 / kPi;
    if (h < 0) h += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which would leave the half-open
    // range.
    if (h >= 360.0) h -= 360.0;
    return h;
}

double TurnAngle(Vec2 fromDir, Vec2 toDir) {
    // From 350 to 10 the raw difference is -340, and one added turn makes it 20; opposite
    // directions give 180, not -180.
    double d = HeadingOf(toDir) - HeadingOf(fromDir);
    while (d <= -180.0) d += 360.0;
    while (d > 180.0) d -= 360.0;
    return d;
}

Polyline::Polyline(std::vector<Vec2> points) : points_(std::move(points)) {
    // Coincident neighbours would give zero-length segments without a tangent.
    std::vector<Vec2> clean;
    clean.reserve(points_.size());
    for (Vec2 p : points_)
        if (clean.empty() || Distance(clean.back(), p) > 1e-6) clean.push_back(p);
    points_ = std::move(clean);
    // The first entry stays 0 from the resize: points 3 and then 4 metres apart give 0, 3, 7.
    cum_.resize(points_.size());
    for (size_t i = 1; i < points_.size(); ++i) cum_[i] = cum_[i - 1] + Distance(points_[i - 1], points_[i]);
}

// Needs two points, or size() - 2 wraps around. A distance on a vertex belongs to the segment
// starting there, and the cap puts the line's end in the last segment: with 0, 3, 7, both 3 and 7
// give segment 1.
size_t Polyline::SegmentAt(double s) const {
    auto it = std::upper_bound(cum_.begin(), cum_.end(), s);
    size_t i = it == cum_.begin() ? 0 : static_cast<size_t>(it - cum_.begin()) - 1;
    return std::min(i, points_.size() - 2);
}

Vec2 Polyline::At(double s) const {
    if (points_.size() == 1) return points_[0];
    s = std::clamp(s, 0.0, Length());
    size_t i = SegmentAt(s);
    double len = cum_[i + 1] - cum_[i];
    double t = len > 0 ? (s - cum_[i]) / len : 0;
    return points_[i] + (points_[i + 1] - points_[i]) * t;
}

Vec2 Polyline::TangentAt(double s) const {
    if (points_.size() < 2) return {0, 1};
    s = std::clamp(s, 0.0, Length());
    size_t i = SegmentAt(s);
    return (points_[i + 1] - points_[i]).Normalized();
}

// Near an end the window shrinks to what is left, so the turn is divided by the real width: 90
// degrees over 4 metres give about 0.39.
double Polyline::CurvatureAt(double s, double h) const {
    double a = std::max(0.0, s - h), b = std::min(Length(), s + h);
    if (b - a < 1e-6) return 0;
    double turn = TurnAngle(TangentAt(a), TangentAt(b)) * kPi / 180.0;
    return turn / (b - a);
}

// The step must be above zero, or the loop never ends.
double Polyline::MaxCurvature(double step, double h) const {
    double best = 0;
    for (double s = 0; s <= Length(); s += step) best = std::max(best, std::abs(CurvatureAt(s, h)));
    return best;
}

// Ties go to the earlier segment. A line without segments returns 0, with the largest double as
// its distance.
double Polyline::Project(Vec2 p, double* distance) const {
    double bestD = std::numeric_limits<double>::max(), bestS = 0;
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        Vec2 a = points_[i], ab = points_[i + 1] - a;
        double len2 = Dot(ab, ab);
        double t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0;
        double d = Distance(p, a + ab * t);
        if (d < bestD) {
            bestD = d;
            bestS = cum_[i] + t * (cum_[i + 1] - cum_[i]);
        }
    }
    if (distance) *distance = bestD;
    return bestS;
}

Polyline Polyline::Reversed() const {
    std::vector<Vec2> r(points_.rbegin(), points_.rend());
    return Polyline(std::move(r));
}

Polyline Polyline::Slice(double a, double b) const {
    a = std::clamp(a, 0.0, Length());
    b = std::clamp(b, 0.0, Length());
    // The ends are interpolated and vertices exactly on a or b skipped, so none is doubled: on 0,
    // 3, 7 a slice from 1 to 5 has points at 1, 3 and 5.
    std::vector<Vec2> out{At(a)};
    for (size_t i = 0; i < points_.size(); ++i)
        if (cum_[i] > a && cum_[i] < b) out.push_back(points_[i]);
    out.push_back(At(b));
    return Polyline(std::move(out));
}

// Needs two points; a negative d shifts left. At a corner the distance to both segments is d times
// the cosine of half the turn, so 2 metres become 1.41 at a right angle.
Polyline Polyline::Offset(double d) const {
    std::vector<Vec2> out;
    out.reserve(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        // The normal at a vertex is the mean of its segments' normals, so that a shifted corner
        // stays at distance d from both segments on gentle bends.
        Vec2 t;
        if (i == 0) t = points_[1] - points_[0];
        else if (i + 1 == points_.size()) t = points_[i] - points_[i - 1];
        else t = (points_[i] - points_[i - 1]).Normalized() + (points_[i + 1] - points_[i]).Normalized();
        out.push_back(points_[i] + RightOf(t.Normalized()) * d);
    }
    return Polyline(std::move(out));
}

void Polyline::Append(const Polyline& other) {
    std::vector<Vec2> pts = points_;
    for (Vec2 p : other.points_)
        if (pts.empty() || Distance(pts.back(), p) > 1e-6) pts.push_back(p);
    *this = Polyline(std::move(pts));
}

Polyline Polyline::Simplified(double tolerance) const {
    if (points_.size() < 3) return *this;
    std::vector<bool> keep(points_.size(), false);
    keep.front() = keep.back() = true;
    // Douglas–Peucker, with an explicit stack of spans.
    std::vector<std::pair<size_t, size_t>> spans{{0, points_.size() - 1}};
    while (!spans.empty()) {
        auto [a, b] = spans.back();
        spans.pop_back();
        double worst = 0;
        size_t at = a;
        Vec2 ab = points_[b] - points_[a];
        double len2 = Dot(ab, ab);
        for (size_t i = a + 1; i < b; ++i) {
            double t = len2 > 0 ? std::clamp(Dot(points_[i] - points_[a], ab) / len2, 0.0, 1.0) : 0;
            double d = Distance(points_[i], points_[a] + ab * t);
            if (d > worst) worst = d, at = i;
        }
        // The farthest vertex splits the span; a span within tolerance loses its inner vertices. A
        // negative tolerance would split even spans without inner vertices, and the loop would not
        // end.
        if (worst > tolerance) {
            keep[at] = true;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    std::vector<Vec2> out;
    for (size_t i = 0; i < points_.size(); ++i)
        if (keep[i]) out.push_back(points_[i]);
    return Polyline(std::move(out));
}

Polyline Bezier(Vec2 p0, Vec2 t0, double h0, Vec2 p3, Vec2 t3, double h3, double step) {
    Vec2 p1 = p0 + t0.Normalized() * h0;
    Vec2 p2 = p3 - t3.Normalized() * h3;
    // The control polygon is never shorter than the curve, so the count errs on the fine side.
    // Samples are even in t, not in arc length.
    double rough = Distance(p0, p1) + Distance(p1, p2) + Distance(p2, p3);
    int n = std::max(2, static_cast<int>(std::ceil(rough / step)) * 2);
    std::vector<Vec2> pts;
    pts.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        pts.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    return Polyline(std::move(pts));
}

Polyline Connect(Vec2 p0, Vec2 t0, Vec2 p3, Vec2 t3, double step) {
    t0 = t0.Normalized();
    t3 = t3.Normalized();
    double chord = Distance(p0, p3);
    double theta = std::abs(TurnAngle(t0, t3)) * kPi / 180.0;
    double denom = CrossRight(t0, t3);
    // Almost parallel tangents (0.05 is in radians, about 2.9 degrees) and full reversals would
    // divide by nearly zero.
    if (theta > 0.05 && std::abs(denom) > 1e-9) {
        // Where the two tangent lines meet: p0 + t0*d0 = p3 - t3*d3.
        Vec2 w = p3 - p0;
        double d0 = CrossRight(w, t3) / denom;
        double d3 = -CrossRight(w, t0) / denom;
        if (d0 > 0 && d3 > 0) {
            // For a circular arc of turn theta the handle is (4/3)·tan(theta/4)·r, with the tangent
            // length r·tan(theta/2); scaled by each side's own tangent length for unequal sides.
            double k = (4.0 / 3.0) * std::tan(theta / 4) / std::tan(theta / 2);
            // A quarter turn has a k of about 0.552, so tangent lengths of 10 give handles of
            // 5.52.
            return Bezier(p0, t0, d0 * k, p3, t3, d3 * k, step);
        }
    }
    return Bezier(p0, t0, chord * 0.4, p3, t3, chord * 0.4, step);
}

Polyline Arc(Vec2 c, double r, double a0, double a1, double step) {
    double span = std::abs(a1 - a0) * kPi / 180.0 * r;
    int n = std::max(2, static_cast<int>(std::ceil(span / step)));
    std::vector<Vec2> pts;
    for (int i = 0; i <= n; ++i) {
        double a = (a0 + (a1 - a0) * i / n) * kPi / 180.0;
        pts.push_back({c.x + r * std::cos(a), c.z + r * std::sin(a)});
    }
    return Polyline(std::move(pts));
}

namespace {

void CornersOf(const Rect2& r, Vec2 out[4]) {
    Vec2 a = r.axis.Normalized() * r.halfLength, b = RightOf(r.axis.Normalized()) * r.halfWidth;
    out[0] = r.center + a + b;
    out[1] = r.center + a - b;
    out[2] = r.center - a - b;
    out[3] = r.center - a + b;
}

bool SeparatedOn(Vec2 axis, const Vec2 a[4], const Vec2 b[4]) {
    double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
    for (int i = 0; i < 4; ++i) {
        double pa = Dot(a[i], axis), pb = Dot(b[i], axis);
        amin = std::min(amin, pa), amax = std::max(amax, pa);
        bmin = std::min(bmin, pb), bmax = std::max(bmax, pb);
    }
    // Touching counts as apart, so rectangles that share an edge do not overlap.
    return amax <= bmin || bmax <= amin;
}

}  // namespace

bool Overlaps(const Rect2& a, const Rect2& b) {
    Vec2 ca[4], cb[4];
    CornersOf(a, ca);
    CornersOf(b, cb);
    Vec2 axes[4] = {a.axis.Normalized(), RightOf(a.axis.Normalized()), b.axis.Normalized(), RightOf(b.axis.Normalized())};
    for (Vec2 ax : axes)
        if (SeparatedOn(ax, ca, cb)) return false;
    return true;
}

double DistanceTo(const Rect2& r, Vec2 p) {
    Vec2 ax = r.axis.Normalized(), side = RightOf(ax);
    Vec2 d = p - r.center;
    // How far p lies beyond each half extent: with 5 by 2, a point 8 along and 6 across gives 3
    // and 4, so a distance of 5.
    double u = std::max(0.0, std::abs(Dot(d, ax)) - r.halfLength);
    double v = std::max(0.0, std::abs(Dot(d, side)) - r.halfWidth);
    return std::sqrt(u * u + v * v);
}

}  // namespace citygen
