/*
 * Turns named nodes and the streets between them into a directed graph of drivable lanes. Nodes
 * and streets are added first and only recorded; Build then samples each centre line, lays a lane
 * on either side of it, and last joins the lanes inside every node. Nodes, streets and lanes refer
 * to each other by their index in the three vectors, so nothing may be removed or reordered. Each
 * lane's next list holds the lanes that can follow it, and a route is a walk along those lists.
 */
#include "citygen/network.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace citygen {

// The mouth is how far from the node's centre its streets stop, so it is fixed by the kind: with
// the default sizes 15 for a junction, 40 for a bend and 36 for a roundabout.
int RoadNetwork::AddNode(std::string name, Vec2 pos, NodeKind kind) {
    Node n;
    n.name = std::move(name);
    n.pos = pos;
    n.kind = kind;
    n.mouth = kind == NodeKind::Junction ? sizes_.junctionMouth
              : kind == NodeKind::Bend   ? sizes_.bendMouth
                                         : sizes_.roundaboutMouth;
    nodes_.push_back(std::move(n));
    return static_cast<int>(nodes_.size()) - 1;
}

// Refuses a second street between the same two nodes, since StreetBetween can give only one answer
// for a pair, and a loop, since a street's direction is told by which end is a. a and b must be
// ids from AddNode, as they index nodes_ directly.
int RoadNetwork::AddStreet(std::string name, int a, int b, double bulge) {
    if (a == b || StreetBetween(a, b) >= 0) throw std::logic_error("street " + name + ": nodes must differ and be unjoined");
    Street s;
    s.name = std::move(name);
    s.a = a;
    s.b = b;
    s.bulge = bulge;
    streets_.push_back(std::move(s));
    int id = static_cast<int>(streets_.size()) - 1;
    nodes_[a].streets.push_back(id);
    nodes_[b].streets.push_back(id);
    return id;
}

int RoadNetwork::StreetBetween(int a, int b) const {
    for (size_t i = 0; i < streets_.size(); ++i)
        if ((streets_[i].a == a && streets_[i].b == b) || (streets_[i].a == b && streets_[i].b == a)) return static_cast<int>(i);
    return -1;
}

// Any node other than a counts as b, so pass one of the street's own ends. The result is -1 until
// Build has made the lanes.
int RoadNetwork::LaneFrom(int street, int fromNode) const {
    const Street& s = streets_.at(street);
    return fromNode == s.a ? s.forwardLane : s.backwardLane;
}

// Two junctions 100 apart with mouths of 15 give m0 = 15 and m1 = 85, so n is 70 and the line has
// 71 points. A bulge of 10 reaches its full 10 to the right halfway, at u = 0.5, and is back to 0
// at both ends.
Polyline RoadNetwork::CenterLine(const Street& s) const {
    Vec2 pa = nodes_[s.a].pos, pb = nodes_[s.b].pos;
    Vec2 dir = (pb - pa).Normalized(), side = RightOf(dir);
    double total = Distance(pa, pb);
    double m0 = nodes_[s.a].mouth, m1 = total - nodes_[s.b].mouth;
    // A junction and a bend with default sizes use up 15 + 40, so they must stand at least 75
    // apart. The limit also keeps n well above 0 for the division below.
    if (m1 - m0 < 20) throw std::logic_error("street " + s.name + " is too short between its mouths");
    std::vector<Vec2> pts;
    const double step = 1.0;
    int n = static_cast<int>(std::ceil((m1 - m0) / step));
    for (int i = 0; i <= n; ++i) {
        double u = static_cast<double>(i) / n;
        // A cosine bump: straight (zero slope) where it meets both mouths.
        double swing = s.bulge * (1 - std::cos(2 * kPi * u)) / 2;
        pts.push_back(pa + dir * (m0 + (m1 - m0) * u) + side * swing);
    }
    return Polyline(std::move(pts));
}

// Appending may move the whole vector, so a reference into lanes_ must not be used after this
// call. The connecting methods work out a path from such references first and add the lane
// afterwards.
int RoadNetwork::AddLane(Lane lane) {
    lane.id = static_cast<int>(lanes_.size());
    lanes_.push_back(std::move(lane));
    return lanes_.back().id;
}

// All streets get their lanes before any node is connected, because a connector starts and ends on
// the finished lanes of two streets.
void RoadNetwork::Build() {
    for (size_t i = 0; i < streets_.size(); ++i) {
        Street& s = streets_[i];
        s.center = CenterLine(s);
        Lane f;
        f.kind = LaneKind::Street;
        f.street = static_cast<int>(i);
        f.forward = true;
        f.path = s.center.Offset(sizes_.laneOffset);
        s.forwardLane = AddLane(f);
        Lane b = f;
        b.forward = false;
        // Reversing the line first makes the same positive offset fall on the other side. With an
        // offset of 2 the two lane centres lie 4 apart, one lane width.
        b.path = s.center.Reversed().Offset(sizes_.laneOffset);
        s.backwardLane = AddLane(b);
    }
    for (size_t n = 0; n < nodes_.size(); ++n) {
        if (nodes_[n].kind == NodeKind::Roundabout) ConnectRoundabout(static_cast<int>(n));
        else ConnectJunction(static_cast<int>(n));
    }
}

// Also serves bends, which are just nodes with two streets: each incoming lane gets one connector
// there. A crossing of three streets gets 3 * 2 = 6. With a single street there are none, and the
// lane that ends there has no successor.
void RoadNetwork::ConnectJunction(int node) {
    const Node& nd = nodes_[node];
    for (int inStreet : nd.streets) {
        const Street& si = streets_[inStreet];
        int inLane = si.b == node ? si.forwardLane : si.backwardLane;
        for (int outStreet : nd.streets) {
            if (outStreet == inStreet) continue;
            int outLane = LaneFrom(outStreet, node);
            const Polyline& a = lanes_[inLane].path;
            const Polyline& b = lanes_[outLane].path;
            Lane c;
            c.kind = LaneKind::Turn;
            c.node = node;
            c.path = Connect(a.back(), a.TangentAt(a.Length()), b.front(), b.TangentAt(0));
            c.turn = TurnAngle(a.TangentAt(a.Length()), b.TangentAt(0));
            c.next = {outLane};
            int id = AddLane(c);
            lanes_[inLane].next.push_back(id);
        }
    }
}

// Turns both centre lines so that the first ends at the node and the second starts there. Build
// must have run, and both streets must touch the node.
Polyline RoadNetwork::CenterConnector(int node, int fromStreet, int toStreet) const {
    const Street& si = streets_.at(fromStreet);
    const Street& so = streets_.at(toStreet);
    Polyline a = si.b == node ? si.center : si.center.Reversed();
    Polyline b = so.a == node ? so.center : so.center.Reversed();
    return Connect(a.back(), a.TangentAt(a.Length()), b.front(), b.TangentAt(0));
}

// Every arm gives an exit just before its axis and an entry just after it, in driving order. With
// arms at 0 and 90 degrees and a join angle of 36, the sorted points are entry 36, exit 54, entry
// 126 and exit 324. Arms need to be more than twice the join angle apart, or a neighbour's exit
// would come before the entry.
void RoadNetwork::ConnectRoundabout(int node) {
    const Node& nd = nodes_[node];
    const Vec2 c = nd.pos;
    const double r = sizes_.ringLaneRadius, delta = sizes_.ringJoinAngle;
    auto ringPoint = [&](double deg) { return c + Vec2{std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)} * r; };
    // Counter-clockwise seen from above: increasing angle from +x towards +z.
    auto ringDir = [&](double deg) { return Vec2{-std::sin(deg * kPi / 180), std::cos(deg * kPi / 180)}; };
    // atan2 gives -180 to 180 and the join angle is added to that; sorting needs one common range,
    // so an exit at -36 becomes 324.
    auto norm = [](double deg) {
        while (deg < 0) deg += 360;
        while (deg >= 360) deg -= 360;
        return deg;
    };

    struct RingPoint {
        double angle;
        int arm;       // index into nd.streets
        bool isEntry;  // else an exit
    };
    std::vector<RingPoint> points;
    for (size_t k = 0; k < nd.streets.size(); ++k) {
        const Street& s = streets_[nd.streets[k]];
        Vec2 mouthPoint = s.a == node ? s.center.front() : s.center.back();
        double axis = std::atan2((mouthPoint - c).z, (mouthPoint - c).x) * 180 / kPi;
        points.push_back({norm(axis - delta), static_cast<int>(k), false});
        points.push_back({norm(axis + delta), static_cast<int>(k), true});
    }
    std::sort(points.begin(), points.end(), [](const RingPoint& x, const RingPoint& y) { return x.angle < y.angle; });

    // Ring lane i runs from point i to point i+1.
    std::vector<int> ring(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        double a0 = points[i].angle, a1 = points[(i + 1) % points.size()].angle;
        // The last lane crosses 0 degrees: from 324 to 36 is drawn as 324 to 396, a sweep of 72
        // forwards.
        if (a1 <= a0) a1 += 360;
        Lane l;
        l.kind = LaneKind::Ring;
        l.node = node;
        l.path = Arc(c, r, a0, a1);
        ring[i] = AddLane(l);
    }
    // A separate pass, since every ring id must exist first. Lane i-1 ends at point i, and adding
    // the size keeps the index from going negative at i = 0.
    for (size_t i = 0; i < points.size(); ++i) lanes_[ring[(i + points.size() - 1) % points.size()]].next.push_back(ring[i]);

    for (size_t i = 0; i < points.size(); ++i) {
        const RingPoint& p = points[i];
        int streetId = nd.streets[p.arm];
        const Street& s = streets_[streetId];
        Vec2 rp = ringPoint(p.angle), rd = ringDir(p.angle);
        Lane l;
        l.node = node;
        if (p.isEntry) {
            int inLane = s.b == node ? s.forwardLane : s.backwardLane;
            const Polyline& a = lanes_[inLane].path;
            l.kind = LaneKind::Entry;
            l.path = Connect(a.back(), a.TangentAt(a.Length()), rp, rd);
            // Ring lane i starts at point i, so that is the one an entry feeds; an exit hangs on
            // the lane before it.
            l.next = {ring[i]};
            int id = AddLane(l);
            lanes_[inLane].next.push_back(id);
        } else {
            int outLane = LaneFrom(streetId, node);
            const Polyline& b = lanes_[outLane].path;
            l.kind = LaneKind::Exit;
            l.path = Connect(rp, rd, b.front(), b.TangentAt(0));
            l.next = {outLane};
            int id = AddLane(l);
            // The ring lane arriving at this point may leave here.
            lanes_[ring[(i + points.size() - 1) % points.size()]].next.push_back(id);
        }
    }
}

}  // namespace citygen
