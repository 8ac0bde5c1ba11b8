// The autopilot's geometry and control on their own: ways on the street map, speed plans, and
// path following driven against a kinematic bicycle model (forwards and backwards).
#include <gtest/gtest.h>

#include <cmath>

#include "driving/path_follower.h"
#include "driving/road_map.h"

namespace citybus::driving {
namespace {

// A one-way ring of four 100 m lanes, clockwise seen from above, and a lane back the other way
// along the bottom side.
void MakeRing(RoadMap& m) {
    m.lanes = {
        {{{0, 0}, {0, 100}}, {1}},      // north
        {{{0, 100}, {100, 100}}, {2}},  // east
        {{{100, 100}, {100, 0}}, {3}},  // south
        {{{100, 0}, {0, 0}}, {0}},      // west
        {{{0, -4}, {100, -4}}, {}},     // eastbound, a dead end
    };
}

TEST(RoadMap, WaysFollowTheLanesAndGoRoundToReachWhatIsBehind) {
    RoadMap m;
    MakeRing(m);
    RoadMap::Position a{0, 30}, ahead{0, 70}, behind{0, 10}, east{1, 50};
    EXPECT_NEAR(m.Way(a, ahead).length(), 40, 0.01);
    EXPECT_NEAR(m.Way(a, east).length(), 70 + 50, 0.01);
    // Behind on the same one-way lane: all the way round.
    EXPECT_NEAR(m.Way(a, behind).length(), 70 + 300 + 10, 0.01);
    EXPECT_TRUE(m.Way(RoadMap::Position{4, 10}, a).empty()) << "a dead end reaches nothing";
}

TEST(RoadMap, NearestKeepsToLanesRunningTheWayAsked) {
    RoadMap m;
    MakeRing(m);
    // Just above the bottom side: the westbound lane is nearest, but heading east picks the
    // eastbound one.
    RoadMap::Position west = m.Nearest({50, -1}, {-1, 0});
    RoadMap::Position east = m.Nearest({50, -1}, {1, 0});
    EXPECT_EQ(west.lane, 3);
    EXPECT_EQ(east.lane, 4);
    EXPECT_NEAR(east.s, 50, 0.01);
    EXPECT_FALSE(m.Nearest({50, 50}, {1, 1}, 10).valid()) << "no lane runs diagonally";
}

// 80 m north, a right turn of radius 12, 40 m east.
constexpr float kStraight = 80;
DrivePath Corner() {
    std::vector<Vector2> pts;
    for (int i = 0; i <= kStraight; ++i) pts.push_back({0, static_cast<float>(i)});
    for (int k = 1; k <= 19; ++k) {
        float a = 3.14159265f / 2 * k / 19;
        pts.push_back({12 - 12 * std::cos(a), kStraight + 12 * std::sin(a)});
    }
    for (int i = 1; i <= 40; ++i) pts.push_back({12.0f + i, kStraight + 12});
    return DrivePath(pts);
}

TEST(DrivePath, SpeedsSlowForTheCurveAndStopAtTheEnd) {
    DrivePath p = Corner().Resampled(1.0f);
    const float vmax = 12, lateral = 1.6f, decel = 1.4f;
    p.PlanSpeeds(vmax, lateral, decel, 0);
    const float curveSpeed = std::sqrt(lateral * 12);
    EXPECT_NEAR(p.SpeedAt(0), vmax, 1e-3);
    EXPECT_LE(p.SpeedAt(kStraight + 9.4f), curveSpeed * 1.05f) << "through the curve";
    EXPECT_NEAR(p.SpeedAt(p.length()), 0, 1e-3);
    // Nowhere does the plan brake harder than `decel`.
    for (float s = 0; s + 1 < p.length(); s += 1) {
        float v0 = p.SpeedAt(s), v1 = p.SpeedAt(s + 1);
        EXPECT_LE(v0 * v0 - v1 * v1, 2 * decel * 1.0f + 0.05f) << "at " << s;
    }
}

// A kinematic bicycle: the pedals change the speed, the wheel turns the heading.
struct Bicycle {
    Vector2 rear{0, 0};
    float heading = 0;  // radians, 0 = +z, positive clockwise
    float speed = 0;
    float wheelbase = 6, rearAxle = -3, lock = 38;

    VehicleView View() const {
        VehicleView v;
        v.forward = {std::sin(heading), std::cos(heading)};
        v.origin = rear - v.forward * rearAxle;
        v.speed = speed;
        v.wheelbase = wheelbase;
        v.rearAxle = rearAxle;
        v.maxSteer = lock;
        return v;
    }
    void Step(const engine::VehicleInputs& in, float dt) {
        float accel = 2.0f * in.throttle - 6.0f * in.brake * (speed > 0 ? 1 : speed < 0 ? -1 : 0);
        float next = speed + accel * dt;
        if (in.brake > 0 && speed * next < 0) next = 0;
        speed = next;
        float delta = in.steer * lock * 3.14159265f / 180;
        heading += speed * std::tan(delta) / wheelbase * dt;
        rear = rear + Vector2{std::sin(heading), std::cos(heading)} * (speed * dt);
    }
};

TEST(PathFollower, ConvergesOnThePathAndStopsAtItsEnd) {
    DrivePath p = Corner().Resampled(1.0f);
    p.PlanSpeeds(10, 1.6f, 1.4f, 0);
    PathFollower f;
    f.SetPath(p);
    Bicycle bus;
    bus.rear = {1.8f, -3.0f};  // 1.8 m to the right of the path, origin at its start
    float worstAfterCurve = 0;
    for (int i = 0; i < 60 * 90 && !f.Arrived(); ++i) {
        bus.Step(f.Step(bus.View()), 1.0f / 60);
        if (f.Remaining() < 25 && f.Remaining() > 5) worstAfterCurve = std::max(worstAfterCurve, std::fabs(f.CrossTrackError()));
    }
    ASSERT_TRUE(f.Arrived());
    EXPECT_LT(worstAfterCurve, 0.3f) << "off the line after the curve";
    Vector2 end = p.At(p.length()), at = bus.View().origin;
    EXPECT_LT(std::hypot(end.x - at.x, end.y - at.y), 0.3f) << "stopped away from the end";
}

TEST(PathFollower, BacksAlongAPathTailFirst) {
    // Straight back 12 m from a start 0.8 m off the line and 5° askew.
    std::vector<Vector2> pts;
    for (int i = 0; i <= 12; ++i) pts.push_back({0, -static_cast<float>(i)});
    DrivePath p(pts);
    p.PlanSpeeds(1.6f, 0.8f, 0.6f, 0);
    PathFollower f;
    f.SetPath(p, true);
    Bicycle bus;
    bus.heading = 5 * 3.14159265f / 180;
    bus.rear = Vector2{0.8f, 0} + bus.View().forward * bus.rearAxle;
    for (int i = 0; i < 60 * 60 && !f.Arrived(); ++i) bus.Step(f.Step(bus.View()), 1.0f / 60);
    ASSERT_TRUE(f.Arrived());
    VehicleView v = bus.View();
    EXPECT_LT(std::fabs(v.origin.x), 0.35f) << "not back on the line";
    EXPECT_NEAR(v.origin.y, -12, 0.4f);
    EXPECT_LT(std::fabs(bus.heading), 4 * 3.14159265f / 180) << "still askew";
}

}  // namespace
}  // namespace citybus::driving
