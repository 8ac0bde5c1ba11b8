#include "citygen/routes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <stdexcept>

namespace citygen {

double BayShift(const RoadNetwork& net) { return net.sizes().laneWidth / 2 + Bay().width / 2; }

BayFrame FrameOf(const RoadNetwork& net, const Stop& stop) {
    const Polyline& p = net.lane(stop.lane).path;
    double mid = stop.sBay + Bay().length / 2;
    BayFrame f;
    f.axis = p.TangentAt(mid);
    f.center = p.At(mid) + RightOf(f.axis) * BayShift(net);
    f.heading = HeadingOf(f.axis);
    return f;
}

namespace {

// Extra metres charged for a turn, so that among near-equal ways the straighter one wins.
double TurnCost(const Lane& l) {
    if (l.kind == LaneKind::Turn && std::abs(l.turn) > 30) return 25;
    if (l.kind == LaneKind::Entry) return 10;
    return 0;
}

struct Goal {
    int lane = -1;  // reach this lane at arc length s
    double s = 0;
};

// Legs from (fromLane, fromS) to the goal.
std::vector<Leg> Search(const RoadNetwork& net, int fromLane, double fromS, const Goal& goal) {
    const double fromLen = net.lane(fromLane).path.Length();
    if (goal.lane == fromLane && goal.s >= fromS) return {{fromLane, fromS, goal.s}};
    const size_t n = net.lanes().size();
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    std::vector<int> prev(n, -2);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (int next : net.lane(fromLane).next) {
        double c = fromLen - fromS + TurnCost(net.lane(next));
        if (c < dist[next]) {
            dist[next] = c;
            prev[next] = -1;
            open.push({c, next});
        }
    }
    int found = -1;
    while (!open.empty()) {
        auto [c, l] = open.top();
        open.pop();
        if (c > dist[l]) continue;
        const Lane& lane = net.lane(l);
        if (l == goal.lane) {
            found = l;
            break;
        }
        for (int next : lane.next) {
            double nc = c + lane.path.Length() + TurnCost(net.lane(next));
            if (nc < dist[next]) {
                dist[next] = nc;
                prev[next] = l;
                open.push({nc, next});
            }
        }
    }
    if (found < 0) throw std::runtime_error("no way along the lanes to the goal");
    std::vector<int> chain;
    for (int l = found; l >= 0; l = prev[l]) chain.push_back(l);
    std::reverse(chain.begin(), chain.end());
    std::vector<Leg> legs{{fromLane, fromS, fromLen}};
    for (size_t i = 0; i + 1 < chain.size(); ++i) legs.push_back({chain[i], 0, net.lane(chain[i]).path.Length()});
    legs.push_back({found, 0, goal.s});
    return legs;
}

// The part of a stop's lane between arc lengths a and b, shifted sideways by lateral(s).
Polyline Shifted(const Polyline& lane, double a, double b, const std::function<double(double)>& lateral) {
    std::vector<Vec2> pts;
    int n = std::max(2, static_cast<int>(std::ceil(std::abs(b - a))));
    for (int i = 0; i <= n; ++i) {
        double s = a + (b - a) * i / n;
        pts.push_back(lane.At(s) + RightOf(lane.TangentAt(s)) * lateral(s));
    }
    return Polyline(std::move(pts));
}

double Ease(double u) { return (1 - std::cos(kPi * std::clamp(u, 0.0, 1.0))) / 2; }

}  // namespace

Route PlanRoute(const RoadNetwork& net, const std::vector<Stop>& stops, int from, int to, const std::vector<int>& viaLanes) {
    const Stop& a = stops.at(from);
    const Stop& b = stops.at(to);
    Route r;
    r.startStop = from;
    r.endStop = to;

    int lane = a.lane;
    double s = a.sExit();
    auto go = [&](Goal g) {
        auto legs = Search(net, lane, s, g);
        // A leg that continues on the lane the previous search ended on extends it.
        if (!r.legs.empty() && r.legs.back().lane == legs.front().lane && r.legs.back().s1 == legs.front().s0) {
            r.legs.back().s1 = legs.front().s1;
            legs.erase(legs.begin());
        }
        r.legs.insert(r.legs.end(), legs.begin(), legs.end());
        lane = g.lane;
        s = g.s;
    };
    for (int v : viaLanes) go({v, net.lane(v).path.Length()});
    go({b.lane, b.sEntry()});

    const double shift = BayShift(net);
    const double L = Bay().length;
    // Out of the start bay: from its centre along the marking, then over the exit taper.
    const Polyline& la = net.lane(a.lane).path;
    Polyline path = Shifted(la, a.sBay + L / 2, a.sExit(), [&](double x) {
        return shift * (1 - Ease((x - (a.sBay + L)) / Bay().exitTaper));
    });
    r.pieces.push_back({0, path.Length(), -1, LaneKind::Street, -1, 0});
    r.startBayS = 0;
    for (const Leg& leg : r.legs) {
        const Lane& l = net.lane(leg.lane);
        double s0 = path.Length();
        path.Append(l.path.Slice(leg.s0, leg.s1));
        r.pieces.push_back({s0, path.Length(), leg.lane, l.kind, l.node, l.turn});
        if (l.kind == LaneKind::Turn && std::abs(l.turn) > 30) ++r.turns;
        if (l.kind == LaneKind::Entry) ++r.roundabouts;
    }
    // Into the end bay: over the entry taper, then along the marking up to the nose mark.
    const Polyline& lb = net.lane(b.lane).path;
    double s0 = path.Length();
    path.Append(Shifted(lb, b.sEntry(), b.sBay + L / 2 + NoseMark(),
                        [&](double x) { return shift * Ease((x - b.sEntry()) / Bay().entryTaper); }));
    r.pieces.push_back({s0, path.Length(), -1, LaneKind::Street, -1, 0});
    r.path = std::move(path);
    r.endBayS = r.path.Length() - NoseMark();
    return r;
}

double ReferenceSeconds(const Route& route) {
    // A careful bus driver: at most 10 m/s, 1.4 m/s² sideways in curves, walking pace in bays.
    const double vmax = 10.0, lateral = 1.4, bayPace = 4.0, step = 1.0;
    double t = 0;
    const PathPiece& first = route.pieces.front();
    const PathPiece& last = route.pieces.back();
    for (double s = 0; s < route.length(); s += step) {
        double v = vmax;
        double k = std::abs(route.path.CurvatureAt(s, 3.0));
        if (k > 1e-4) v = std::min(v, std::sqrt(lateral / k));
        if (s < first.s1 || s >= last.s0) v = std::min(v, bayPace);
        t += step / v;
    }
    // Pulling away, braking for the turns, and squaring up in the bay before its countdown.
    return t + 8 + 4 * route.turns + 15 + 3.5;
}

const char* WaypointTypeName(WaypointType t) {
    switch (t) {
        case WaypointType::Point: return "Point";
        case WaypointType::Forward: return "Forward";
        case WaypointType::Backward: return "Backward";
        case WaypointType::Start: return "Start";
        case WaypointType::End: return "End";
    }
    return "?";
}

std::vector<WaypointMark> PlaceWaypoints(const Route& route, double pointSpacing) {
    std::vector<WaypointMark> out;
    auto add = [&](WaypointType type, double s, int node, bool inStop) {
        WaypointMark w;
        w.type = type;
        w.s = s;
        w.pos = route.path.At(s);
        w.heading = HeadingOf(route.path.TangentAt(s));
        w.inBusStop = inStop;
        w.node = node;
        out.push_back(w);
    };
    add(WaypointType::Start, route.startBayS, -1, true);

    // Features: junction turns and roundabout passages, each [s0, s1] along the path.
    struct Feature {
        double s0, s1;
        int node;
    };
    std::vector<Feature> features;
    for (size_t i = 0; i < route.pieces.size(); ++i) {
        const PathPiece& p = route.pieces[i];
        if (p.kind == LaneKind::Turn && std::abs(p.turn) > 30) features.push_back({p.s0, p.s1, p.node});
        if (p.kind == LaneKind::Entry) {
            size_t j = i;
            while (j + 1 < route.pieces.size() && route.pieces[j + 1].node == p.node &&
                   (route.pieces[j + 1].kind == LaneKind::Ring || route.pieces[j + 1].kind == LaneKind::Exit))
                ++j;
            features.push_back({p.s0, route.pieces[j].s1, p.node});
            i = j;
        }
    }

    // Straight runs between the bays and the features; the margins keep markers off the tapers
    // and out of the junction mouths.
    const double margin = 10;
    double runStart = route.pieces.front().s1 + margin;
    auto run = [&](double a, double b) {
        double len = b - a;
        if (len < 20) return;
        add(WaypointType::Forward, a + std::min(8.0, len / 3), -1, false);
        int n = static_cast<int>(std::ceil(len / pointSpacing));
        // n gaps, n - 1 inner points; a run long enough for one gap still gets its middle point.
        int points = std::max(n - 1, len > 40 ? 1 : 0);
        for (int k = 1; k <= points; ++k) add(WaypointType::Point, a + len * k / (points + 1), -1, false);
    };
    for (const Feature& f : features) {
        run(runStart, f.s0 - 4);
        double len = f.s1 - f.s0;
        add(WaypointType::Forward, f.s0 + len * 0.25, f.node, false);
        add(WaypointType::Point, f.s0 + len * 0.5, f.node, false);
        add(WaypointType::Forward, f.s0 + len * 0.75, f.node, false);
        runStart = f.s1 + 4;
    }
    run(runStart, route.pieces.back().s0 - margin);
    // Where the bus leaves the lane for the end bay.
    add(WaypointType::Forward, route.pieces.back().s0, -1, false);
    add(WaypointType::End, route.endBayS, -1, true);
    std::stable_sort(out.begin(), out.end(), [](const WaypointMark& x, const WaypointMark& y) { return x.s < y.s; });
    return out;
}

}  // namespace citygen
