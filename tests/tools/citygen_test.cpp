// The city generator's geometry: the lane graph is drivable and connected, bays accept a bus
// that stands right and refuse one a little off, and every route follows the lanes with the
// markers where they belong.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "citygen/city.h"

namespace citygen {
namespace {

const City& TheCity() {
    static const City city = BuildCity();
    return city;
}

bool AllSix(const std::array<bool, 6>& s) {
    for (bool b : s)
        if (!b) return false;
    return true;
}

TEST(BaySensors, ABusStandingRightSatisfiesAllSixForEveryTemplateAndTightness) {
    for (const VehicleShape& v : VehicleShapes())
        for (Tightness t : {Tightness::Easy, Tightness::Wide, Tightness::Normal, Tightness::Tight}) {
            const Tolerance tol = ToleranceOf(t);
            Pose p = ParkedPose();
            EXPECT_TRUE(AllSix(SensorsSatisfied(v, p, tol))) << v.id << " " << tol.name;
            // Within the tolerance, on every side: a careful driver need not be exact.
            for (Vec2 off : {Vec2{0, tol.along * 0.7}, Vec2{0, -tol.along * 0.7}, Vec2{tol.across * 0.6, 0},
                             Vec2{-tol.across * 0.6, 0}}) {
                Pose q = p;
                q.pos = p.pos + off;
                EXPECT_TRUE(AllSix(SensorsSatisfied(v, q, tol))) << v.id << " " << tol.name << " off " << off.x << "," << off.z;
            }
            Pose skew = p;
            skew.heading = 1.0;
            EXPECT_TRUE(AllSix(SensorsSatisfied(v, skew, tol))) << v.id << " " << tol.name << " 1 degree";
        }
}

TEST(BaySensors, ABusALittleOutsideTheBayMissesAtLeastOneSensor) {
    struct Case {
        const char* what;
        double dx, dz, yaw;  // dx, dz in multiples of the tolerance, plus metres
    };
    for (const VehicleShape& v : VehicleShapes())
        for (Tightness t : {Tightness::Easy, Tightness::Wide, Tightness::Normal, Tightness::Tight}) {
            const Tolerance tol = ToleranceOf(t);
            const Case cases[] = {
                {"too far forward", 0, tol.along + 0.25, 0},
                {"short of the mark", 0, -(tol.along + 0.25), 0},
                {"out towards the lane", -(tol.across + 0.2), 0, 0},
                {"onto the kerb", tol.across + 0.2, 0, 0},
                {"askew", 0, 0, 8},
                {"passing in the lane", -(Bay().width / 2 + 2.0), 0, 0},
            };
            for (const Case& c : cases) {
                Pose p = ParkedPose();
                p.pos = p.pos + Vec2{c.dx, c.dz};
                p.heading = c.yaw;
                EXPECT_FALSE(AllSix(SensorsSatisfied(v, p, tol))) << v.id << " " << tol.name << ": " << c.what;
            }
        }
}

TEST(BaySensors, OnlyTheMatchingPartOfTheBusDrivesEachSensor) {
    // The front sensor sits at the nose: driving the body (not the marker) over it is not
    // parking. A bus that stops with its body over the front sensor but its nose past it fails.
    const VehicleShape& v = VehicleShapes()[0];
    const Tolerance tol = ToleranceOf(Tightness::Normal);
    Pose p = ParkedPose();
    p.pos.z += 2.0;
    auto s = SensorsSatisfied(v, p, tol);
    EXPECT_FALSE(s[static_cast<int>(SensorType::Front)]);
    EXPECT_TRUE(s[static_cast<int>(SensorType::FrontLeft)]);
}

TEST(RoadNetwork, LanesJoinEndToEndWithoutKinks) {
    const RoadNetwork& net = TheCity().net;
    for (const Lane& l : net.lanes()) {
        ASSERT_FALSE(l.next.empty()) << "lane " << l.id << " is a dead end";
        for (int n : l.next) {
            const Lane& m = net.lane(n);
            EXPECT_LT(Distance(l.path.back(), m.path.front()), 0.05) << l.id << " -> " << n;
            EXPECT_LT(std::abs(TurnAngle(l.path.TangentAt(l.path.Length()), m.path.TangentAt(0))), 6.0) << l.id << " -> " << n;
        }
    }
}

TEST(RoadNetwork, EveryLaneReachesEveryOtherLane) {
    // The infinite mode sends the bus from wherever a route ended to any offered stop.
    const RoadNetwork& net = TheCity().net;
    for (int start : {0, static_cast<int>(net.lanes().size()) / 2}) {
        std::vector<bool> seen(net.lanes().size());
        std::vector<int> todo{start};
        seen[start] = true;
        while (!todo.empty()) {
            int l = todo.back();
            todo.pop_back();
            for (int n : net.lane(l).next)
                if (!seen[n]) {
                    seen[n] = true;
                    todo.push_back(n);
                }
        }
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "lane " << i << " unreachable from " << start;
    }
}

TEST(RoadNetwork, CurvesAreWideEnoughForTheLongestBus) {
    // A 15 m bus on full lock turns on about a 10 m radius; every lane leaves room to spare.
    const RoadNetwork& net = TheCity().net;
    for (const Lane& l : net.lanes()) EXPECT_LT(l.path.MaxCurvature(0.5, 2.0), 1.0 / 11.0) << "lane " << l.id << " kind " << int(l.kind);
}

TEST(RoadNetwork, TheCityHasJunctionsBendsCurvesAndARoundabout) {
    const City& c = TheCity();
    int junctions = 0, roundabouts = 0, bends = 0, curved = 0;
    for (const Node& n : c.net.nodes()) {
        junctions += n.kind == NodeKind::Junction && n.streets.size() >= 3;
        roundabouts += n.kind == NodeKind::Roundabout;
        bends += n.kind == NodeKind::Bend;
    }
    for (const Street& s : c.net.streets()) curved += s.center.MaxCurvature() > 1e-3;
    EXPECT_GE(junctions, 8);
    EXPECT_GE(roundabouts, 1);
    EXPECT_GE(bends + curved, 2);
}

TEST(CityContent, StopsContainersLevelsAndRoutesAreThere) {
    const City& c = TheCity();
    EXPECT_GE(c.stops.size(), 12u);
    EXPECT_GE(c.containers.size(), 6u);
    EXPECT_GE(c.levels.size(), 10u);
    for (const Container& k : c.containers) {
        EXPECT_NE(k.stops[0], k.stops[1]) << k.name;
        EXPECT_GE(k.infiniteRoutes.size(), 2u) << k.name;
        for (int r : k.infiniteRoutes) {
            const RoutePlan& route = c.infinite[r];
            EXPECT_TRUE(route.start == k.stops[0] || route.start == k.stops[1]) << route.name;
            EXPECT_NE(c.stops[route.end].container, c.stops[route.start].container) << route.name;
        }
    }
}

TEST(CityContent, LevelsGetHarderOneAfterAnother) {
    const auto& levels = TheCity().levels;
    const auto& stops = TheCity().stops;
    for (size_t i = 1; i < levels.size(); ++i) {
        const RoutePlan &a = levels[i - 1], &b = levels[i];
        EXPECT_GT(b.route.length(), a.route.length()) << b.name;
        EXPECT_LT(b.timeFactor, a.timeFactor) << b.name;
        EXPECT_GE(static_cast<int>(stops[b.end].tightness), static_cast<int>(stops[a.end].tightness)) << b.name;
    }
    EXPECT_GT(levels.back().route.turns, levels.front().route.turns);
    EXPECT_GE(levels.back().route.roundabouts, 1);
}

void ExpectRouteSound(const City& c, const RoutePlan& r) {
    SCOPED_TRACE(r.name);
    const Route& route = r.route;
    EXPECT_NE(r.start, r.end);
    // Continuous, and drivable: no step between samples, no bend sharper than the lanes'.
    const auto& pts = route.path.points();
    for (size_t i = 1; i < pts.size(); ++i) ASSERT_LT(Distance(pts[i - 1], pts[i]), 3.0) << "gap at " << i;
    EXPECT_LT(route.path.MaxCurvature(0.5, 2.0), 1.0 / 11.0);
    // It starts parked in the start bay and ends at the end bay's nose mark.
    BayFrame fs = FrameOf(c.net, c.stops[r.start]), fe = FrameOf(c.net, c.stops[r.end]);
    EXPECT_LT(Distance(route.path.front(), fs.center), 0.01);
    EXPECT_LT(Distance(route.path.back(), fe.ToWorld({0, NoseMark()})), 0.01);

    ASSERT_GE(r.waypoints.size(), 3u);
    EXPECT_EQ(r.waypoints.front().type, WaypointType::Start);
    EXPECT_EQ(r.waypoints.back().type, WaypointType::End);
    EXPECT_LT(Distance(r.waypoints.front().pos, fs.center), 0.01);
    EXPECT_LT(Distance(r.waypoints.back().pos, fe.center), 0.01);
    int points = 0;
    double lastS = -1;
    for (size_t i = 0; i < r.waypoints.size(); ++i) {
        const WaypointMark& w = r.waypoints[i];
        EXPECT_GE(w.s, lastS) << "waypoint " << i << " out of driving order";
        lastS = w.s;
        bool ends = i == 0 || i + 1 == r.waypoints.size();
        EXPECT_EQ(w.inBusStop, ends) << "waypoint " << i;
        if (w.inBusStop) {
            EXPECT_TRUE(w.type == WaypointType::Start || w.type == WaypointType::End);
        }
        if (w.intersected) {
            EXPECT_EQ(w.type, WaypointType::Point);
        }
        if (w.type == WaypointType::Point) {
            ++points;
            // A point lies on a lane, where a bus that keeps to the road drives over it.
            double best = 1e9;
            for (const Lane& l : c.net.lanes()) {
                double d;
                l.path.Project(w.pos, &d);
                best = std::min(best, d);
            }
            EXPECT_LT(best, 0.05) << "point " << i << " off the lanes";
        }
    }
    EXPECT_GE(points, 1);
    // Markers are spaced so that a driver sees the next one: no long blank stretch.
    for (size_t i = 1; i < r.waypoints.size(); ++i) EXPECT_LT(r.waypoints[i].s - r.waypoints[i - 1].s, 80.0) << "after " << i - 1;
}

TEST(CityContent, EveryRouteFollowsTheRoadFromBayToBay) {
    const City& c = TheCity();
    for (const RoutePlan& r : c.levels) ExpectRouteSound(c, r);
    for (const RoutePlan& r : c.infinite) ExpectRouteSound(c, r);
}

TEST(CityContent, TimeLimitsRunOutNoEarlierThanPlanned) {
    for (double t : {60.0, 118.0, 119.0, 177.0, 301.0, 599.0}) {
        RoutePlan r;
        SetTimeLimit(r, t);
        EXPECT_GE(r.seconds, 0);
        EXPECT_LT(r.seconds, 59) << t;
        EXPECT_GE(LimitRunsOutAfter(r.minutes, r.seconds), t);
        EXPECT_LT(LimitRunsOutAfter(r.minutes, r.seconds), t + 5.01);
    }
}

TEST(CityContent, SceneryKeepsOffTheRoadsAndTheBays) {
    const City& c = TheCity();
    std::vector<Rect2> keepClear;
    for (const Stop& s : c.stops) {
        BayFrame f = FrameOf(c.net, s);
        keepClear.push_back({f.center, f.axis, Bay().length / 2 + Bay().entryTaper, Bay().width / 2 + 0.5});
    }
    // Nearest distance from any lane centre to a shape, over lane samples a metre apart.
    auto laneClearance = [&](const std::function<double(Vec2)>& distanceTo) {
        double best = 1e9;
        for (const Lane& l : c.net.lanes())
            for (double s = 0; s <= l.path.Length(); s += 1.0) best = std::min(best, distanceTo(l.path.At(s)));
        return best;
    };
    const double halfLane = c.net.sizes().laneWidth / 2;
    for (const Building& b : c.buildings) {
        // Behind the pavement: from a lane centre, half the lane and the pavement at least.
        EXPECT_GT(laneClearance([&](Vec2 p) { return DistanceTo(b.footprint, p); }), halfLane + c.net.sizes().pavementWidth)
            << b.footprint.center.x << "," << b.footprint.center.z;
        for (const Rect2& k : keepClear) EXPECT_FALSE(Overlaps(b.footprint, k));
    }
    for (const Tree& t : c.trees) {
        if (!t.solid) continue;
        EXPECT_GT(laneClearance([&](Vec2 p) { return Distance(p, t.pos); }), halfLane + 2.5) << t.pos.x << "," << t.pos.z;
        for (const Rect2& k : keepClear) EXPECT_GT(DistanceTo(k, t.pos), 0.5) << t.pos.x << "," << t.pos.z;
    }
}

}  // namespace
}  // namespace citygen
