// The road network of the city: junctions, bends and roundabouts joined by two-lane streets,
// and the directed lane graph that routes and the autopilot's map are planned on.
//
// A street runs between two nodes; its centre line starts and ends at the nodes' mouths (where
// the junction area begins). Each street has one lane per direction, laneOffset to the right of
// the centre line. Inside a node, connector lanes join every incoming lane to every outgoing
// lane of another street (no U-turns at junctions); a roundabout has a one-way ring, driven
// counter-clockwise as seen from above (right-hand traffic), with entry and exit connectors.
#pragma once

#include <string>
#include <vector>

#include "citygen/geom.h"

namespace citygen {

struct RoadSizes {
    double laneWidth = 4.0;
    double laneOffset = 2.0;       // lane centre from street centre
    double roadHalfWidth = 4.0;    // kerb from street centre
    double pavementWidth = 6.0;    // kerb to building line
    double junctionMouth = 15.0;   // kerb corner radius 11 + road half width
    double bendMouth = 40.0;       // a bend is a wide curve, not a corner
    double islandRadius = 11.0;    // roundabout centre island
    double ringOuterRadius = 21.0;
    double ringLaneRadius = 16.0;
    double roundaboutMouth = 36.0;
    double ringJoinAngle = 36.0;   // degrees between an arm's axis and its entry or exit point
};

enum class NodeKind { Junction, Bend, Roundabout };
enum class LaneKind { Street, Turn, Ring, Entry, Exit };

struct Node {
    std::string name;
    Vec2 pos;
    NodeKind kind = NodeKind::Junction;
    double mouth = 0;
    std::vector<int> streets;
};

struct Street {
    std::string name;
    int a = -1, b = -1;
    double bulge = 0;  // sideways swing of the middle, metres to the right of a→b
    Polyline center;   // from a's mouth to b's mouth
    int forwardLane = -1, backwardLane = -1;
};

struct Lane {
    int id = -1;
    LaneKind kind = LaneKind::Street;
    Polyline path;
    int street = -1;    // Street lanes
    bool forward = true;
    int node = -1;      // connector and ring lanes: the node they lie in
    double turn = 0;    // Turn lanes: signed turn in degrees, positive right
    std::vector<int> next;
};

class RoadNetwork {
public:
    explicit RoadNetwork(RoadSizes sizes = {}) : sizes_(sizes) {}

    int AddNode(std::string name, Vec2 pos, NodeKind kind);
    int AddStreet(std::string name, int a, int b, double bulge = 0);
    // Builds centre lines, lanes and connectors. Call once, after every node and street.
    void Build();

    const RoadSizes& sizes() const { return sizes_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<Street>& streets() const { return streets_; }
    const std::vector<Lane>& lanes() const { return lanes_; }
    const Lane& lane(int id) const { return lanes_.at(id); }
    // The street's lane in the direction from node `from`.
    int LaneFrom(int street, int fromNode) const;
    // The street joining two nodes, or -1.
    int StreetBetween(int a, int b) const;
    // The centre line of a node's connector between two streets (bends and junction crossings
    // are drawn from it), in the a→b sense of travel.
    Polyline CenterConnector(int node, int fromStreet, int toStreet) const;

private:
    Polyline CenterLine(const Street& s) const;
    int AddLane(Lane lane);
    void ConnectJunction(int node);
    void ConnectRoundabout(int node);

    RoadSizes sizes_;
    std::vector<Node> nodes_;
    std::vector<Street> streets_;
    std::vector<Lane> lanes_;
};

}  // namespace citygen
