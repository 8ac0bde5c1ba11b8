// The driving scene "Day_Scene": the city, its stops, levels and routes, the game controller,
// the interface and the cameras.
//
// Root order matters: the HUD comes before the game controller, so that the HUD's own start-up
// has hidden its panels before the controller's start-up loads the level and shows the
// countdown.
#include <algorithm>
#include <cmath>
#include <string>

#include "citygen/content.h"
#include "citygen/hud.h"
#include "citygen/scene_kit.h"

namespace citygen {

namespace {

// Vertical layering of the flat ground pieces, so that none fights another for the same depth.
constexpr double kPavementY = 0.01, kRoadY = 0.02, kCornerY = 0.03, kLineY = 0.04;
constexpr double kSlab = 0.02;
// Vehicles are placed with their origin this far above the road, and settle on their wheels.
constexpr double kSpawnHeight = 0.1;

// Lifts a plan position into the scene: the plan's z stays z, and the height goes into y.
V3 At(Vec2 p, double y = 0) { return {p.x, y, p.z}; }

// Flat boxes along a polyline: one per straight run, short ones along curves.
// `road`: the pieces are the carriageway, tagged "Road" and solid at ground level.
void Strip(Obj& parent, const std::string& idPrefix, const std::string& name, const Polyline& line, double width, double y,
           const std::string& material, int& counter, bool road = false) {
    // A line with fewer than two points produces nothing, because the loop needs a segment to
    // start on.
    const auto& pts = line.points();
    size_t i = 0;
    while (i + 1 < pts.size()) {
        // Merge segments while they keep the same heading: a straight street is one box.
        size_t j = i + 1;
        // The heading of the first segment stays the reference for the whole piece. A slow bend
        // therefore cannot creep along as one box: at 0.3 per sample the second segment still
        // merges, but the third has turned 0.6 and starts a new piece.
        Vec2 dir = (pts[j] - pts[i]).Normalized();
        double len = Distance(pts[i], pts[j]);
        // The length limit is tested before a segment is added, so a piece may pass 120 by up to
        // one segment. With 50 m segments the sums run 50, 100, 150, and the box ends at 150.
        while (j + 1 < pts.size() && std::abs(TurnAngle(dir, (pts[j + 1] - pts[j]).Normalized())) < 0.5 && len < 120) {
            len += Distance(pts[j], pts[j + 1]);
            ++j;
        }
        // Reached when nothing merged above although more points follow, usually on a curve.
        // Samples are joined until the chord reaches 3 m or the next segment has turned 12 from
        // the first, which keeps the boxes close to the curve without making one per sample.
        if (j == i + 1 && j + 1 < pts.size()) {
            // Curves: join samples into pieces of about 3 m.
            while (j + 1 < pts.size() && Distance(pts[i], pts[j]) < 3.0 &&
                   std::abs(TurnAngle(dir, (pts[j + 1] - pts[j]).Normalized())) < 12)
                ++j;
        }
        // The box covers the straight chord between the two end points and ignores the samples in
        // between.
        Vec2 a = pts[i], b = pts[j];
        Vec2 mid = (a + b) * 0.5;
        // The chord is measured afresh, since len is the sum along the segments and was not
        // extended by the curve loop.
        double length = Distance(a, b);
        // Curve pieces overlap a little so that no gap shows on the outside of the bend.
        double overlap = j - i > 1 || length < 20 ? 0.4 : 0.02;
        // The counter belongs to the caller and runs on across calls, so the two pavements of a
        // street can share one prefix without two pieces getting the same id.
        Obj piece(idPrefix + std::to_string(counter++), name);
        // The box is centred on the chord's middle, so the overlap is split between both ends: 0.4
        // adds 0.2 m at each.
        piece.Pos(At(mid, y)).Euler({0, HeadingOf(b - a), 0}).Scale({width, kSlab, length + overlap}).Add(MeshFilter("cube")).Add(
            FlatRenderer(material));
        // Pavement and centre line pieces get no collider here; under them the wheels stand on the
        // collider of Ground.
        if (road) piece.Tag("Road").Add(RoadSurfaceCollider(y, kSlab));
        parent.Child(piece);
        // The next piece starts on the point where this one ended. As j is at least i + 1, the
        // loop moves forward even when nothing could be merged.
        i = j;
    }
}

// The disc is centred on y, so half of its thickness lies below that height. A radius of 10 gives
// a scale of 20 across.
Obj Disc(const std::string& id, const std::string& name, Vec2 c, double radius, double y, double thickness, const std::string& material) {
    // The built-in cylinder is 2 m tall and 1 m across.
    return Obj(id, name)
        .Pos(At(c, y))
        .Scale({2 * radius, thickness / 2, 2 * radius})
        .Add(MeshFilter("cylinder"))
        .Add(FlatRenderer(material));
}

// The roundabout's carriageway under a Disc of the ring's radius: a flat ring of triangles at
// the road surface's height, the island left out (it is grass).
Json RingSurfaceCollider(double innerShare) {
    // The ring is approximated by 32 straight sides, whose middles lie about 0.5 % of the radius
    // inside the drawn circle.
    constexpr int kSides = 32;
    // The disc's cylinder is 1 m across and 2 m tall, scaled to kSlab: local height of the surface.
    const double y = (kRoadSurfaceTop - kRoadY) / (kSlab / 2);
    // Vertices are in the disc's local space, where the outer edge is at 0.5; the disc's scale of
    // twice the radius brings that to the full radius. innerShare is the island's radius as a
    // share of the outer one.
    Json vertices = Json::array(), triangles = Json::array();
    for (int i = 0; i < kSides; ++i) {
        const double a = 2 * kPi * i / kSides;
        // Outer and inner points alternate, so side i has its outer vertex at index 2i and its
        // inner one at 2i + 1. The triangles below rely on this order.
        vertices.push_back(Vec({0.5 * std::cos(a), y, 0.5 * std::sin(a)}));
        vertices.push_back(Vec({0.5 * innerShare * std::cos(a), y, 0.5 * innerShare * std::sin(a)}));
    }
    for (int i = 0; i < kSides; ++i) {
        // The remainder closes the ring: side 31 joins vertices 62 and 63 to 0 and 1.
        const int o = 2 * i, in = o + 1, o2 = 2 * ((i + 1) % kSides), in2 = o2 + 1;
        // Two triangles per side. Both run clockwise in a plan with x to the right and z up, so
        // that the whole surface faces one way; swapping two indices would turn a triangle over.
        for (int v : {o, in, o2, o2, in, in2}) triangles.push_back(v);
    }
    return Json{{"type", "MeshCollider"}, {"vertices", vertices}, {"triangles", triangles}};
}

// One grass plane centred under the city, reaching 120 m past its bounds on each side. A city 600
// m wide gets 840 m of ground, which is a scale of 84. The collider is 1 thick and shifted down by
// half of that, so its top is at height 0, and the y scale of 1 keeps it there.
Obj Ground(const City& city) {
    double w = city.maxX - city.minX + 240, d = city.maxZ - city.minZ + 240;
    Vec2 c{(city.minX + city.maxX) / 2, (city.minZ + city.maxZ) / 2};
    // The built-in plane is 10 × 10 m; the collider under it is what the wheels stand on.
    return Obj("ground", "Ground")
        .Pos(At(c))
        .Scale({w / 10, 1, d / 10})
        .Add(MeshFilter("plane"))
        .Add(FlatRenderer("grass"))
        .Add(BoxCollider({10, 1, 10}, {0, -0.5, 0}));
}

// Lays the carriageway and pavements in two passes: first a group of strips for each street, then
// a group for each node that fills the gap between the streets' ends according to the node's kind.
Obj Roads(const City& city) {
    const RoadNetwork& net = city.net;
    const RoadSizes& sz = net.sizes();
    // side is the distance from the centre line to the middle of a pavement. With a half width of
    // 4 and a pavement of 2 it is 5, so the pavement covers 4 to 6 and starts at the edge of the
    // asphalt.
    const double road = 2 * sz.roadHalfWidth, walk = sz.pavementWidth, side = sz.roadHalfWidth + walk / 2;
    Obj roads("roads", "Roads");
    int n = 0;
    for (const Street& s : net.streets()) {
        Obj street("street" + std::to_string(n), s.name);
        int k = 0;
        // The street's number goes into the prefix because k starts again at 0 for each street;
        // without it the piece ids would repeat across the city.
        std::string p = "s" + std::to_string(n) + "_";
        Strip(street, p + "road", "Road", s.center, road, kRoadY, "asphalt", k, true);
        Strip(street, p + "walk", "Pavement", s.center.Offset(side), walk, kPavementY, "pavement", k);
        Strip(street, p + "walk", "Pavement", s.center.Offset(-side), walk, kPavementY, "pavement", k);
        if (s.bulge == 0) Strip(street, p + "line", "Centre Line", s.center, 0.15, kLineY, "line_white", k);
        roads.Child(street);
        ++n;
    }
    for (size_t i = 0; i < net.nodes().size(); ++i) {
        const Node& nd = net.nodes()[i];
        std::string id = "node" + std::to_string(i);
        Obj node(id, nd.name);
        int k = 0;
        if (nd.kind == NodeKind::Junction) {
            // The asphalt reaches the mouth on each side a street leaves, and only the kerb where
            // none does (the through side of a T-junction).
            auto leaves = [&](double dx, double dz) {
                // Compares the direction to the far node of each street with the side asked for. A
                // dot product above 0.9 allows about 25 degrees off the axis, and the comparison
                // with s.a finds the far end whichever way the street was defined.
                for (int sid : nd.streets) {
                    const Street& s = net.streets()[sid];
                    Vec2 other = net.nodes()[s.a == static_cast<int>(i) ? s.b : s.a].pos - nd.pos;
                    if (Dot(other.Normalized(), Vec2{dx, dz}) > 0.9) return true;
                }
                return false;
            };
            // Example with a mouth of 10, a half width of 4 and no street to the west: the asphalt
            // runs from -4 to 10, so the box below is 14 wide and its centre is shifted 3 to the
            // east.
            const double east = leaves(1, 0) ? nd.mouth : sz.roadHalfWidth, west = leaves(-1, 0) ? nd.mouth : sz.roadHalfWidth;
            const double north = leaves(0, 1) ? nd.mouth : sz.roadHalfWidth, south = leaves(0, -1) ? nd.mouth : sz.roadHalfWidth;
            node.Child(Obj(id + "_area", "Junction")
                           .Pos(At(nd.pos + Vec2{(east - west) / 2, (north - south) / 2}, kRoadY))
                           .Tag("Road")
                           .Scale({east + west, kSlab, north + south})
                           .Add(MeshFilter("cube"))
                           .Add(FlatRenderer("asphalt"))
                           .Add(RoadSurfaceCollider(kRoadY, kSlab)));
            // Rounded kerbs: a pavement disc at each corner where two streets of the junction meet.
            const double r = nd.mouth - sz.roadHalfWidth;
            // Visits the four corners by sign. A disc centred on the corner of the mouth with
            // radius r just touches both carriageway edges: for a mouth of 10 and a half width of
            // 4 the centre is (10, 10) and r is 6, reaching x = 4 and z = 4.
            for (int qx = -1; qx <= 1; qx += 2)
                for (int qz = -1; qz <= 1; qz += 2) {
                    Vec2 corner = nd.pos + Vec2{qx * nd.mouth, qz * nd.mouth};
                    bool streetX = false, streetZ = false;
                    for (int sid : nd.streets) {
                        const Street& s = net.streets()[sid];
                        Vec2 other = net.nodes()[s.a == static_cast<int>(i) ? s.b : s.a].pos - nd.pos;
                        // A street counts for this corner if its far node lies within 1 m of the
                        // axis through the junction and on the corner's side; the product with the
                        // sign tests the side.
                        if (std::abs(other.z) < 1 && other.x * qx > 0) streetX = true;
                        if (std::abs(other.x) < 1 && other.z * qz > 0) streetZ = true;
                    }
                    // With one street missing the kerb becomes a straight slab. For mouth 10, half
                    // width 4, pavement 2 and a street along x but none along z, it is 10 by 2,
                    // centred at (5, 5), and covers z from 4 to 6. With both missing it is a
                    // square of the pavement's width. One branch runs per corner, so the kerb ids
                    // stay consecutive.
                    if (streetX && streetZ) node.Child(Disc(id + "_kerb" + std::to_string(k++), "Kerb", corner, r, kCornerY, kSlab, "pavement"));
                    else
                        // Where no street leaves on one side, the pavement runs straight past.
                        node.Child(Obj(id + "_kerb" + std::to_string(k++), "Kerb")
                                       .Pos(At(nd.pos + Vec2{qx * (sz.roadHalfWidth + walk / 2) * (streetX ? 0 : 1) + qx * nd.mouth / 2 * (streetX ? 1 : 0),
                                                             qz * (sz.roadHalfWidth + walk / 2) * (streetZ ? 0 : 1) + qz * nd.mouth / 2 * (streetZ ? 1 : 0)},
                                               kCornerY))
                                       .Scale({streetX ? nd.mouth : walk, kSlab, streetZ ? nd.mouth : walk})
                                       .Add(MeshFilter("cube"))
                                       .Add(FlatRenderer("pavement")));
                }
        } else if (nd.kind == NodeKind::Bend) {
            // A bend needs two streets in its list, as both are read without a check. The
            // connector takes the place of a street's centre line and is clad the same way.
            Polyline c = net.CenterConnector(static_cast<int>(i), nd.streets[0], nd.streets[1]);
            Strip(node, id + "_road", "Road", c, road, kRoadY, "asphalt", k, true);
            Strip(node, id + "_walk", "Pavement", c.Offset(side), walk, kPavementY, "pavement", k);
            Strip(node, id + "_walk", "Pavement", c.Offset(-side), walk, kPavementY, "pavement", k);
        } else {
            // Any kind other than junction and bend is built as a roundabout, from discs stacked
            // by height: the pavement apron widest and lowest, the asphalt ring above it, the
            // island on top.
            node.Child(Disc(id + "_apron", "Pavement", nd.pos, sz.ringOuterRadius + walk, kPavementY, kSlab, "pavement"));
            node.Child(Disc(id + "_ring", "Ring", nd.pos, sz.ringOuterRadius, kRoadY, kSlab, "asphalt")
                           .Tag("Road")
                           .Add(RingSurfaceCollider(sz.islandRadius / sz.ringOuterRadius)));
            // Centred at 0.1 with a thickness of 0.2, the island stands from the ground up to 0.2,
            // higher than the asphalt disc that runs on beneath it.
            node.Child(Disc(id + "_island", "Island", nd.pos, sz.islandRadius, 0.1, 0.2, "grass"));
            for (int sid : nd.streets) {
                const Street& s = net.streets()[sid];
                // Turned round where needed so that the line starts at this node; its first point
                // is then the end of the street nearest the roundabout.
                Polyline arm = s.a == static_cast<int>(i) ? s.center : s.center.Reversed();
                Vec2 mouth = arm.front();
                Vec2 dir = (mouth - nd.pos).Normalized();
                // The link starts 2 m inside the ring's edge, so that its square end is buried in
                // the ring and leaves no gap against the curve. It is also 2 m wider than the
                // street, 1 m on each side.
                Vec2 from = nd.pos + dir * (sz.ringOuterRadius - 2);
                Polyline link(std::vector<Vec2>{from, mouth});
                Strip(node, id + "_arm", "Road", link, road + 2, kRoadY, "asphalt", k, true);
                // The pavements start 2 m outside the ring instead. With an outer radius of 14 the
                // asphalt begins at 12 and the pavement at 16.
                Polyline walkLink(std::vector<Vec2>{nd.pos + dir * (sz.ringOuterRadius + 2), mouth});
                Strip(node, id + "_walk", "Pavement", walkLink.Offset(side), walk, kPavementY, "pavement", k);
                Strip(node, id + "_walk", "Pavement", walkLink.Offset(-side), walk, kPavementY, "pavement", k);
            }
        }
        roads.Child(node);
    }
    return roads;
}

// Each building is a unit cube scaled to its footprint and raised by half its height so that it
// stands on the ground. The unit collider takes the same scale, and the z side follows the
// footprint's axis.
Obj Buildings(const City& city) {
    Obj root("buildings", "Buildings");
    int i = 0;
    for (const Building& b : city.buildings) {
        const Rect2& f = b.footprint;
        std::string id = "building" + std::to_string(i++);
        root.Child(Obj(id, "Building")
                       .Pos(At(f.center, b.height / 2))
                       .Euler({0, HeadingOf(f.axis), 0})
                       .Scale({2 * f.halfWidth, b.height, 2 * f.halfLength})
                       .Add(MeshFilter("cube"))
                       .Add(MeshRenderer("building_" + std::to_string(b.style)))
                       .Add(BoxCollider({1, 1, 1})));
    }
    return root;
}

// Places one tree prefab many times with an even scale; differences between trees come from the
// position, the scale and whether the collider stays enabled.
Obj Trees(const City& city) {
    Obj root("trees", "Trees");
    int i = 0;
    for (const Tree& t : city.trees) {
        Instance tree(kTreePrefab, "tree" + std::to_string(i++), "Tree");
        tree.Pos(At(t.pos)).Scale({t.scale, t.scale, t.scale});
        // Island trees stand on the roundabout's grass: drawn, not solid.
        if (!t.solid) tree.Set("", "BoxCollider", Json{{"enabled", false}});
        root.Child(tree.Build());
    }
    return root;
}

// A stop's id comes from its index in city.stops. Routes and stop containers refer to stops by
// that same index, so the order of the list must not change between building them.
Obj Stops(const City& city) {
    Obj root("stops", "Bus Stops");
    for (size_t i = 0; i < city.stops.size(); ++i) {
        const Stop& s = city.stops[i];
        BayFrame f = FrameOf(city.net, s);
        root.Child(Instance(StopPrefab(s.tightness), StopId(static_cast<int>(i)), s.name)
                       .Pos(At(f.center))
                       .Euler({0, f.heading, 0})
                       .Build());
    }
    return root;
}

// The path of every route, by route id, for crossing references.
struct RouteIndex {
    // Two parallel lists: entry k of one belongs to entry k of the other. The pointers lead into
    // the city's own vectors, so the city must stay alive and unchanged while the index is in use.
    std::vector<const RoutePlan*> routes;
    std::vector<std::string> ids;
};

// Builds one level or endless route as an inactive object holding its spawn point and path. The
// parameter r must be the very element the index points to, not a copy, because the route is told
// apart from the others by address.
Obj RouteObject(const City& city, const RoutePlan& r, const std::string& id, bool infinite, const RouteIndex& index) {
    Obj level(id, r.name);
    level.Active(false);
    // References are made by id, before the objects they name exist. The spawn and path ids must
    // match those given to the children below, and the stop ids those given in Stops.
    level.Add(Json{{"type", "Level"},
                   {"fields", {{"type", infinite ? "Inifinte" : "Default"}}},
                   {"coins", r.coins},
                   {"minutes", r.minutes},
                   {"seconds", r.seconds},
                   {"spawnPoint", Ref(id + "_spawn")},
                   {"path", Ref(id + "_path", "WaypointsContainer")},
                   {"start", Ref(StopId(r.start), "BusStop")},
                   {"end", Ref(StopId(r.end), "BusStop")}});
    // The bus is put where it would stand parked in the start stop's bay. The parked position is
    // converted from the bay's frame to the world, while the heading is taken from the bay itself.
    BayFrame f = FrameOf(city.net, city.stops[r.start]);
    Pose parked = ParkedPose();
    level.Child(Obj(id + "_spawn", "Spawn Point").Pos(At(f.ToWorld(parked.pos), kSpawnHeight)).Euler({0, f.heading, 0}));

    Obj path(id + "_path", "Path");
    path.Add(Json{{"type", "WaypointsContainer"}, {"waypointPrefab", Asset(kWaypointPrefab)}});
    for (size_t i = 0; i < r.waypoints.size(); ++i) {
        const WaypointMark& w = r.waypoints[i];
        // The two flags are written when true and otherwise left out, so that the waypoint
        // prefab's own values stand.
        Json fields{{"type", WaypointTypeName(w.type)}, {"container", Ref(id + "_path", "WaypointsContainer")}};
        if (w.inBusStop) fields["isInBusStop"] = true;
        if (w.intersected) {
            fields["isIntersected"] = true;
            // Collects the paths of the other routes, levels and endless ones alike, that have a
            // piece through this waypoint's node. The flag is gathered first and the reference
            // added once, so a route passing the node twice is still listed a single time. The
            // list may end up empty.
            Json crossing = Json::array();
            for (size_t k = 0; k < index.routes.size(); ++k) {
                if (index.routes[k] == &r) continue;
                bool crosses = false;
                for (const PathPiece& p : index.routes[k]->route.pieces) crosses = crosses || p.node == w.node;
                if (crosses) crossing.push_back(Ref(index.ids[k] + "_path", "WaypointsContainer"));
            }
            fields["intersectedContainers"] = crossing;
        }
        path.Child(Instance(kWaypointPrefab, id + "_w" + std::to_string(i), std::string("Waypoint ") + std::to_string(i))
                       .Pos(At(w.pos))
                       .Euler({0, w.heading, 0})
                       .Set("", "Waypoint", fields)
                       .Build());
    }
    level.Child(path);
    return level;
}

// Gathers references to objects built elsewhere in the scene, so its level, route and stop ids
// must follow the same indices as those builders. A container's infiniteRoutes are indices into
// city.infinite, and vehicles keep the order of VehicleShapes.
Json GameControllerObject(const City& city) {
    Json levels = Json::array();
    for (size_t i = 0; i < city.levels.size(); ++i) levels.push_back(Ref(LevelId("level", static_cast<int>(i)), "Level"));
    Json containers = Json::array();
    for (const Container& c : city.containers) {
        Json routes = Json::array();
        for (int r : c.infiniteRoutes) routes.push_back(Ref(LevelId("route", r), "Level"));
        containers.push_back(Json{{"stops", Json::array({Ref(StopId(c.stops[0]), "BusStop"), Ref(StopId(c.stops[1]), "BusStop")})},
                                  {"infiniteLevels", routes}});
    }
    Json vehicles = Json::array();
    for (const VehicleShape& v : VehicleShapes()) vehicles.push_back(Asset(VehiclePrefab(v)));
    Obj gc("game_controller", "GameController");
    gc.Add(Json{{"type", "GameController"},
                {"defaultSpawnPoint", Ref("default_spawn")},
                {"vehicles", vehicles},
                {"levels", levels},
                {"stopContainers", containers}});
    gc.Child(Obj("default_spawn", "Default Spawn Point")
                 .Pos(At(city.defaultSpawn.pos, kSpawnHeight))
                 .Euler({0, city.defaultSpawn.heading, 0}));
    return gc.Build();
}

// Fog starts at 250 and is complete at 700, with half its strength at 475, so distant parts of the
// city fade into the fog colour.
Obj Environment() {
    Obj env("environment", "Environment");
    env.Child(Obj("sun", "Sun").Euler({50, -30, 0}).Add(Sun({1, 0.96, 0.88}, 1.1)));
    env.Add(Json{{"type", "SceneRenderSettings"},
                 {"ambientLight", Colour({0.45, 0.48, 0.55})},
                 {"fog", true},
                 {"fogMode", "Linear"},
                 {"fogColor", Colour({0.78, 0.85, 0.93})},
                 {"fogStartDistance", 250},
                 {"fogEndDistance", 700},
                 {"skybox", Material("sky")}});
    return env;
}

}  // namespace

// The one place where stop ids are formed. Builders and references both go through it, so a change
// here keeps them in step.
std::string StopId(int stop) { return "stop" + std::to_string(stop); }
std::string LevelId(const std::string& kind, int index) { return kind + std::to_string(index); }

// Assembles the scene's root objects in order. The index of all routes has to be complete before
// the first RouteObject call, since a level may cross a route that is built later.
Json DayScene(const City& city) {
    RouteIndex index;
    for (size_t i = 0; i < city.levels.size(); ++i) {
        index.routes.push_back(&city.levels[i]);
        index.ids.push_back(LevelId("level", static_cast<int>(i)));
    }
    for (size_t i = 0; i < city.infinite.size(); ++i) {
        index.routes.push_back(&city.infinite[i]);
        index.ids.push_back(LevelId("route", static_cast<int>(i)));
    }
    Json objects = Json::array();
    objects.push_back(AdsControllerObject());
    objects.push_back(Environment().Build());
    objects.push_back(Ground(city).Build());
    objects.push_back(Roads(city).Build());
    objects.push_back(Buildings(city).Build());
    objects.push_back(Trees(city).Build());
    objects.push_back(Stops(city).Build());
    Obj levels("levels", "Levels");
    for (size_t i = 0; i < city.levels.size(); ++i)
        levels.Child(RouteObject(city, city.levels[i], index.ids[i], false, index));
    objects.push_back(levels.Build());
    Obj routes("routes", "Infinite Routes");
    // Endless routes follow the levels in the index, hence the offset: with 4 levels, ids[4] is
    // "route0".
    for (size_t i = 0; i < city.infinite.size(); ++i)
        routes.Child(RouteObject(city, city.infinite[i], index.ids[city.levels.size() + i], true, index));
    objects.push_back(routes.Build());
    for (Json& o : DrivingInterface(city)) objects.push_back(std::move(o));
    objects.push_back(GameControllerObject(city));
    for (Json& o : DrivingSceneExtras(city)) objects.push_back(std::move(o));
    return Json{{"name", "Day_Scene: the city, its bus stops, levels and routes"}, {"objects", objects}};
}

}  // namespace citygen
