#include "citygen/city.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace citygen {

namespace {

// SplitMix64: fixed arithmetic, so the city is the same with every compiler and library.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

private:
    uint64_t state_;
};

constexpr double kBlock = 120.0;
constexpr int kCols = 5, kRows = 4;

// Column c, row r of the junction grid.
Vec2 GridPos(int c, int r) { return {c * kBlock, r * kBlock}; }

const char* const kAvenues[kRows] = {"Harbour Road", "Station Road", "Market Street", "Hill Road"};
const char* const kCrossStreets[kCols] = {"West Lane", "Elm Street", "Castle Street", "Mill Street", "East Lane"};

struct Grid {
    int node[kCols][kRows];
};

Grid BuildNetwork(RoadNetwork& net) {
    Grid g{};
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) {
            bool corner = (c == 0 || c == kCols - 1) && (r == 0 || r == kRows - 1);
            NodeKind kind = corner ? NodeKind::Bend : NodeKind::Junction;
            if (c == 2 && r == 1) kind = NodeKind::Roundabout;
            std::string name = std::string(kind == NodeKind::Roundabout ? "Roundabout " : kind == NodeKind::Bend ? "Bend " : "Junction ") +
                               static_cast<char>('A' + c) + std::to_string(r + 1);
            g.node[c][r] = net.AddNode(name, GridPos(c, r), kind);
        }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c + 1 < kCols; ++c) {
            // One missing link makes two T-junctions and a longer way round the park.
            if (r == 2 && c == 1) continue;
            net.AddStreet(kAvenues[r], g.node[c][r], g.node[c + 1][r]);
        }
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r + 1 < kRows; ++r) {
            // Mill Street swings east between Station Road and Market Street.
            double bulge = (c == 3 && r == 1) ? 12.0 : 0.0;
            net.AddStreet(kCrossStreets[c], g.node[c][r], g.node[c][r + 1], bulge);
        }
    net.Build();
    return g;
}

struct ContainerPlan {
    const char* name;
    int c0, r0, c1, r1;              // the street, by its two grid nodes
    Tightness forward, backward;     // bay of the lane from (c0,r0), and of the other lane
};

// Stop pairs: one bay on each side of a street, staggered along it.
const ContainerPlan kContainers[] = {
    {"Central Station", 0, 1, 1, 1, Tightness::Wide, Tightness::Easy},
    {"Market Square", 1, 0, 1, 1, Tightness::Wide, Tightness::Normal},
    {"City Hall", 2, 2, 3, 2, Tightness::Normal, Tightness::Normal},
    {"Riverside", 4, 1, 4, 2, Tightness::Normal, Tightness::Tight},
    {"Museum", 1, 3, 2, 3, Tightness::Tight, Tightness::Normal},
    {"Hospital", 2, 2, 2, 3, Tightness::Normal, Tightness::Tight},
    {"Old Town", 3, 0, 4, 0, Tightness::Tight, Tightness::Tight},
    {"University", 0, 2, 0, 3, Tightness::Wide, Tightness::Tight},
};

void PlaceStops(City& city, const Grid& g) {
    const double footprint = Bay().entryTaper + Bay().length + Bay().exitTaper;
    for (const ContainerPlan& p : kContainers) {
        int a = g.node[p.c0][p.r0], b = g.node[p.c1][p.r1];
        int street = city.net.StreetBetween(a, b);
        if (street < 0) throw std::logic_error(std::string("no street for stop pair ") + p.name);
        Container c;
        c.name = p.name;
        for (int side = 0; side < 2; ++side) {
            Stop s;
            s.name = std::string(p.name) + (side == 0 ? " A" : " B");
            s.street = street;
            s.forward = (side == 0) == (city.net.streets()[street].a == a);
            s.lane = s.forward ? city.net.streets()[street].forwardLane : city.net.streets()[street].backwardLane;
            s.tightness = side == 0 ? p.forward : p.backward;
            double len = city.net.lane(s.lane).path.Length();
            if (len < footprint + 4) throw std::logic_error("street too short for a stop: " + s.name);
            // The pair is staggered: each bay sits a little past the middle of its own lane, so
            // the two shelters do not face each other across the street.
            s.sBay = std::min(len - footprint, (len - footprint) / 2 + 6) + Bay().entryTaper;
            s.container = static_cast<int>(city.containers.size());
            c.stops[side] = static_cast<int>(city.stops.size());
            city.stops.push_back(s);
        }
        city.containers.push_back(c);
    }
}

int StopId(const City& city, const char* container, int side) {
    for (const Container& c : city.containers)
        if (c.name == container) return c.stops[side];
    throw std::logic_error(std::string("unknown container ") + container);
}

struct LevelPlan {
    const char* from;
    int fromSide;
    const char* to;
    int toSide;
    // Streets the way must follow, each from grid node (c0, r0) to (c1, r1).
    std::vector<std::array<int, 4>> via;
    double factor;
};

// The authored levels, easiest first: longer ways, more turns, the roundabout and the swinging
// street, tighter bays at the end and less spare time.
std::vector<LevelPlan> LevelPlans() {
    return {
        {"Market Square", 0, "Central Station", 1, {}, 3.2},
        {"Central Station", 1, "University", 0, {}, 3.1},
        {"Market Square", 0, "Hospital", 0, {}, 3.0},
        {"Old Town", 1, "City Hall", 0, {}, 2.9},
        {"Old Town", 0, "City Hall", 1, {{3, 1, 3, 2}}, 2.8},
        {"Riverside", 1, "Hospital", 1, {}, 2.7},
        {"Hospital", 0, "Museum", 0, {}, 2.6},
        {"Riverside", 0, "Museum", 0, {}, 2.5},
        {"University", 1, "Riverside", 1, {{2, 1, 3, 1}, {3, 1, 3, 2}}, 2.4},
        {"Old Town", 0, "University", 1, {{4, 0, 4, 1}, {3, 1, 2, 1}, {2, 1, 2, 2}, {2, 2, 3, 2}, {3, 2, 3, 3}}, 2.3},
    };
}

void FinishRoute(const City& city, RoutePlan& r, double pointSpacing) {
    r.route = PlanRoute(city.net, city.stops, r.start, r.end, r.via);
    r.waypoints = PlaceWaypoints(r.route, pointSpacing);
    SetTimeLimit(r, ReferenceSeconds(r.route) * r.timeFactor);
}

void PlanLevels(City& city, const Grid& g) {
    auto plans = LevelPlans();
    for (size_t i = 0; i < plans.size(); ++i) {
        const LevelPlan& p = plans[i];
        RoutePlan r;
        r.name = "Level " + std::to_string(i + 1);
        r.start = StopId(city, p.from, p.fromSide);
        r.end = StopId(city, p.to, p.toSide);
        for (auto [c0, r0, c1, r1] : p.via)
            r.via.push_back(city.net.LaneFrom(city.net.StreetBetween(g.node[c0][r0], g.node[c1][r1]), g.node[c0][r0]));
        r.timeFactor = p.factor;
        r.coins = 100 + 25 * static_cast<int>(i);
        FinishRoute(city, r, 55.0);
        city.levels.push_back(std::move(r));
    }
}

// Infinite routes: from each container, one to the nearest other container and one across town.
void PlanInfinite(City& city) {
    const size_t n = city.containers.size();
    for (size_t k = 0; k < n; ++k) {
        const Container& from = city.containers[k];
        Vec2 here = FrameOf(city.net, city.stops[from.stops[0]]).center;
        std::vector<std::pair<double, size_t>> byDistance;
        for (size_t j = 0; j < n; ++j)
            if (j != k) byDistance.push_back({Distance(here, FrameOf(city.net, city.stops[city.containers[j].stops[0]]).center), j});
        std::sort(byDistance.begin(), byDistance.end());
        const size_t targets[2] = {byDistance.front().second, byDistance[byDistance.size() / 2 + 1].second};
        for (int i = 0; i < 2; ++i) {
            const Container& to = city.containers[targets[i]];
            RoutePlan r;
            r.start = from.stops[i];
            // Of the target pair, the stop the shorter way leads to.
            double best = 1e18;
            for (int side = 0; side < 2; ++side) {
                Route t = PlanRoute(city.net, city.stops, r.start, to.stops[side]);
                if (t.length() < best) best = t.length(), r.end = to.stops[side];
            }
            r.name = from.name + " to " + to.name;
            r.timeFactor = 2.6;
            FinishRoute(city, r, 55.0);
            // The fare grows with the length of the way, in steps of ten coins.
            r.coins = 50 + 10 * static_cast<int>(std::lround(r.route.length() / 60.0));
            city.containers[k].infiniteRoutes.push_back(static_cast<int>(city.infinite.size()));
            city.infinite.push_back(std::move(r));
        }
    }
}

// A point marks a crossing when another route also drives through its node.
void MarkCrossings(City& city) {
    std::vector<RoutePlan*> all;
    for (auto& r : city.levels) all.push_back(&r);
    for (auto& r : city.infinite) all.push_back(&r);
    for (RoutePlan* r : all)
        for (WaypointMark& w : r->waypoints) {
            if (w.type != WaypointType::Point || w.node < 0) continue;
            for (RoutePlan* other : all) {
                if (other == r) continue;
                for (const PathPiece& p : other->route.pieces)
                    if (p.node == w.node) w.intersected = true;
            }
        }
}

// Distance from p to the nearest street centre line, counting a junction as its centre point
// and a roundabout as a street running round its outer kerb.
double DistanceToRoads(const City& city, Vec2 p) {
    const RoadSizes& sz = city.net.sizes();
    double best = 1e18;
    for (const Street& s : city.net.streets()) {
        double d;
        s.center.Project(p, &d);
        best = std::min(best, d);
    }
    for (size_t i = 0; i < city.net.nodes().size(); ++i) {
        const Node& n = city.net.nodes()[i];
        if (n.kind == NodeKind::Bend) {
            double d;
            city.net.CenterConnector(static_cast<int>(i), n.streets[0], n.streets[1]).Project(p, &d);
            best = std::min(best, d);
        } else if (n.kind == NodeKind::Roundabout) {
            best = std::min(best, std::abs(Distance(n.pos, p) - sz.ringOuterRadius) + sz.roadHalfWidth);
        } else {
            best = std::min(best, Distance(n.pos, p));
        }
    }
    return best;
}

double DistanceToRoads(const City& city, const Rect2& r) {
    // The footprint's corners and edge midpoints stand for the whole rectangle at this scale.
    Vec2 ax = r.axis.Normalized() * r.halfLength, sd = RightOf(r.axis.Normalized()) * r.halfWidth;
    double best = 1e18;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) best = std::min(best, DistanceToRoads(city, r.center + ax * i + sd * j));
    return best;
}

// Whether a footprint reaches into a junction's square (turning buses cut its corners).
bool InJunction(const City& city, const Rect2& r) {
    for (const Node& n : city.net.nodes()) {
        if (n.kind != NodeKind::Junction) continue;
        Rect2 square{n.pos, {0, 1}, n.mouth + 1, n.mouth + 1};
        if (Overlaps(square, r)) return true;
    }
    return false;
}

bool InPark(const City& city, Vec2 p) {
    for (const Rect2& park : city.parks)
        if (DistanceTo(park, p) == 0) return true;
    return false;
}

void PlaceBuildings(City& city, Rng& rng) {
    const double setback = city.net.sizes().roadHalfWidth + city.net.sizes().pavementWidth + 1.0;
    for (int c = 0; c + 1 < kCols; ++c)
        for (int r = 0; r + 1 < kRows; ++r) {
            Vec2 lo = GridPos(c, r), hi = GridPos(c + 1, r + 1);
            Vec2 mid = (lo + hi) * 0.5;
            if (InPark(city, mid)) continue;
            // Walk the four sides of the block, laying lots of random width along each.
            struct Side {
                Vec2 start;
                Vec2 along;   // unit, along the street
                Vec2 inward;  // unit, into the block
                double length;
            };
            double inner = kBlock - 2 * setback;
            Side sides[4] = {
                {{lo.x + setback, lo.z + setback}, {1, 0}, {0, 1}, inner},
                {{hi.x - setback, lo.z + setback}, {0, 1}, {-1, 0}, inner},
                {{hi.x - setback, hi.z - setback}, {-1, 0}, {0, -1}, inner},
                {{lo.x + setback, hi.z - setback}, {0, -1}, {1, 0}, inner},
            };
            for (const Side& side : sides) {
                double t = rng.Uniform(0, 6);
                while (t < side.length - 12) {
                    double w = std::min(rng.Uniform(16, 30), side.length - t);
                    double d = rng.Uniform(14, 26);
                    Building b;
                    b.footprint.center = side.start + side.along * (t + w / 2) + side.inward * (d / 2);
                    b.footprint.axis = side.inward;
                    b.footprint.halfLength = d / 2;
                    b.footprint.halfWidth = w / 2 - 0.6;
                    b.height = rng.Uniform(7, 15) + (rng.Uniform(0, 1) < 0.25 ? rng.Uniform(10, 30) : 0);
                    b.style = rng.Int(0, 4);
                    t += w + rng.Uniform(0, 5);
                    if (DistanceToRoads(city, b.footprint) < setback - 0.5) continue;
                    if (InJunction(city, b.footprint)) continue;
                    bool clash = false;
                    for (const Building& o : city.buildings) clash = clash || Overlaps(o.footprint, b.footprint);
                    if (!clash) city.buildings.push_back(b);
                }
            }
        }
}

bool NearStop(const City& city, Vec2 p, double reach) {
    for (const Stop& s : city.stops) {
        BayFrame f = FrameOf(city.net, s);
        Rect2 r{f.center, f.axis, Bay().length / 2 + Bay().entryTaper, 6.0};
        if (DistanceTo(r, p) < reach) return true;
    }
    return false;
}

void PlaceTrees(City& city, Rng& rng) {
    const RoadSizes& sz = city.net.sizes();
    const double side = sz.roadHalfWidth + sz.pavementWidth - 1.5;
    for (const Street& s : city.net.streets())
        for (int dir = -1; dir <= 1; dir += 2)
            for (double t = 8; t < s.center.Length() - 8; t += 16) {
                Vec2 p = s.center.At(t) + RightOf(s.center.TangentAt(t)) * (side * dir);
                if (NearStop(city, p, 3.0)) continue;
                if (DistanceToRoads(city, p) < sz.roadHalfWidth + 2.0) continue;
                city.trees.push_back({p, rng.Uniform(0.85, 1.2), true});
            }
    for (const Rect2& park : city.parks)
        for (int i = 0; i < 26; ++i) {
            Vec2 p = park.center + park.axis * rng.Uniform(-park.halfLength, park.halfLength) +
                     RightOf(park.axis) * rng.Uniform(-park.halfWidth, park.halfWidth);
            bool crowded = false;
            for (const Tree& t : city.trees) crowded = crowded || Distance(t.pos, p) < 6;
            if (!crowded) city.trees.push_back({p, rng.Uniform(1.0, 1.5), true});
        }
    for (const Node& n : city.net.nodes())
        if (n.kind == NodeKind::Roundabout)
            for (int i = 0; i < 5; ++i) {
                double a = i * 72 * kPi / 180;
                double r = i == 0 ? 0 : sz.islandRadius * 0.55;
                city.trees.push_back({n.pos + Vec2{std::cos(a), std::sin(a)} * r, i == 0 ? 1.4 : 0.8, false});
            }
    // A belt of trees outside the ring of streets.
    double margin = sz.roadHalfWidth + sz.pavementWidth + 8;
    for (double x = city.minX - margin; x <= city.maxX + margin; x += 18)
        for (double z : {city.minZ - margin, city.maxZ + margin})
            if (DistanceToRoads(city, Vec2{x, z}) > 10) city.trees.push_back({{x, z}, rng.Uniform(0.9, 1.3), true});
    for (double z = city.minZ; z <= city.maxZ; z += 18)
        for (double x : {city.minX - margin, city.maxX + margin})
            if (DistanceToRoads(city, Vec2{x, z}) > 10) city.trees.push_back({{x, z}, rng.Uniform(0.9, 1.3), true});
}

}  // namespace

double LimitRunsOutAfter(int minutes, int seconds) { return seconds + 59.0 * minutes; }

void SetTimeLimit(RoutePlan& r, double seconds) {
    // Whole seconds, rounded up to five.
    int t = static_cast<int>(std::ceil(seconds / 5.0)) * 5;
    r.minutes = t / 59;
    r.seconds = t - 59 * r.minutes;
}

City BuildCity(unsigned seed) {
    City city;
    Grid g = BuildNetwork(city.net);
    city.minX = 0;
    city.maxX = (kCols - 1) * kBlock;
    city.minZ = 0;
    city.maxZ = (kRows - 1) * kBlock;
    // The block north of the missing link is the park.
    city.parks.push_back(Rect2{{1.5 * kBlock, 2.5 * kBlock}, {0, 1}, kBlock / 2 - 12, kBlock / 2 - 12});
    PlaceStops(city, g);
    PlanLevels(city, g);
    PlanInfinite(city);
    MarkCrossings(city);

    Rng rng(seed);
    PlaceBuildings(city, rng);
    PlaceTrees(city, rng);

    // A quiet lane of Hill Road, clear of every stop, facing east.
    int street = city.net.StreetBetween(g.node[3][3], g.node[4][3]);
    const Lane& lane = city.net.lane(city.net.streets()[street].forwardLane);
    city.defaultSpawn.pos = lane.path.At(20);
    city.defaultSpawn.heading = HeadingOf(lane.path.TangentAt(20));
    return city;
}

}  // namespace citygen
