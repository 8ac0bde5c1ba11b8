// The object templates: the waypoint, the tree, the bus stops (one per bay tightness) and the
// vehicles.
#include <string>

#include "citygen/content.h"
#include "citygen/scene_kit.h"

namespace citygen {

namespace {

// A waypoint's frame: +z along the route. The trigger spans a lane and a half, so a bus that
// keeps to its lane drives into it whatever its line.
Json WaypointPrefab() {
    auto marker = [](const char* id, const char* name, const char* mesh, const char* material, V3 pos, V3 scale) {
        return Obj(id, name).Pos(pos).Scale(scale).Add(MeshFilter(mesh)).Add(FlatRenderer(material));
    };
    Obj root("waypoint", "Waypoint");
    root.Add(BoxCollider({5.5, 4, 1.5}, {0, 2, 0}, true));
    root.Add(Json{{"type", "Waypoint"},
                  {"fields", {{"type", "Point"}}},
                  {"pointColor", Colour({0.15, 0.85, 0.3})},
                  {"backward", Ref("backward")},
                  {"forward", Ref("forward")},
                  {"end", Ref("end")},
                  {"start", Ref("start")},
                  {"point", Ref("point")}});
    root.Child(marker("backward", "Backward", "cube", "marker_backward", {0, 0.05, 0}, {0.5, 0.02, 2.4}));
    root.Child(marker("forward", "Forward", "cube", "marker_forward", {0, 0.05, 0}, {0.5, 0.02, 2.4}));
    root.Child(marker("end", "End", "cube", "marker_end", {0, 0.05, 0}, {2.6, 0.02, 1.2}));
    root.Child(marker("start", "Start", "cube", "marker_start", {0, 0.05, 0}, {2.6, 0.02, 1.2}));
    root.Child(marker("point", "Point", "cylinder", "marker_point", {0, 0.05, 0}, {1.8, 0.02, 1.8}));
    return root.Build();
}

Json TreePrefab() {
    Obj root("tree", "Tree");
    // Only the trunk stops a bus; the crown is well above it.
    root.Add(BoxCollider({0.5, 4, 0.5}, {0, 2, 0}));
    root.Child(Obj("trunk", "Trunk").Layer(kDetailLayer).Pos({0, 1.5, 0}).Scale({0.35, 1.5, 0.35}).Add(MeshFilter("cylinder")).Add(
        MeshRenderer("trunk")));
    root.Child(Obj("crown", "Crown").Layer(kDetailLayer).Pos({0, 4.2, 0}).Scale({3.2, 3.0, 3.2}).Add(MeshFilter("icosphere")).Add(
        MeshRenderer("leaves")));
    return root.Build();
}

Json Box(const std::string& id, const std::string& name, V3 pos, V3 size, const std::string& material) {
    return Obj(id, name).Pos(pos).Scale(size).Add(MeshFilter("cube")).Add(MeshRenderer(material)).Build();
}

Obj Passenger(int i, double x, double z, double yaw) {
    Obj p("passenger" + std::to_string(i), "Passenger " + std::to_string(i + 1));
    p.Pos({x, 0, z}).Euler({0, yaw, 0});
    p.Add(Animation("idle", {"idle", "celebration2", "celebration3"}));
    // A figure, half a metre across, is too small for the map cameras, and its idle motion
    // would have the minimap's city map drawn again: it stays out of them.
    Obj figure("figure" + std::to_string(i), "Figure");
    figure.Layer(kDetailLayer);
    figure.Child(Obj("body" + std::to_string(i), "Body").Layer(kDetailLayer).Pos({0, 0.75, 0}).Scale({0.45, 0.75, 0.3}).Add(MeshFilter("cylinder")).Add(
        MeshRenderer("shirt_" + std::to_string(i % 4))));
    figure.Child(Obj("head" + std::to_string(i), "Head").Layer(kDetailLayer).Pos({0, 1.68, 0}).Scale({0.28, 0.28, 0.28}).Add(MeshFilter("icosphere")).Add(
        MeshRenderer("skin")));
    p.Child(figure);
    return p;
}

// A stop, in its bay frame (see bay.h): the asphalt of the lay-by, the marking that turns green,
// the shelter and its passengers on the pavement, the start icon, and the six sensors.
Json StopTemplate(Tightness tightness) {
    const BaySizes& bay = Bay();
    const double kerb = bay.width / 2;  // the bay's outer edge, where the pavement begins
    Obj root("stop", "Bus Stop");
    Json items = Json::array();
    for (int t = 0; t < 6; ++t) items.push_back(Ref("sensor" + std::to_string(t), "BusStopTriggerItem"));
    root.Add(Json{{"type", "BusStop"},
                  {"fields", {{"type", "Start"}}},
                  {"parkRenderer", Ref("marking", "MeshRenderer")},
                  {"idleAnimation", Asset(std::string(kAnimations) + "idle.json")},
                  {"otherAnimations",
                   Json::array({Asset(std::string(kAnimations) + "celebration2.json"), Asset(std::string(kAnimations) + "celebration3.json")})},
                  {"startIcon", Ref("icon")},
                  {"passengers", Ref("passengers")},
                  {"items", items}});

    // The lay-by's asphalt reaches over half of each taper; the lane itself is the street's.
    double ext = (bay.entryTaper + bay.exitTaper) / 2;
    double mid = (bay.exitTaper - bay.entryTaper) / 4;
    root.Child(Obj("bay", "Bay").Tag("Road").Pos({0, 0.025, mid}).Scale({bay.width, 0.02, bay.length + ext}).Add(MeshFilter("cube")).Add(
        FlatRenderer("asphalt_bay")).Add(RoadSurfaceCollider(0.025, 0.02)));
    root.Child(Obj("marking", "Bay Marking").Pos({0, 0.04, 0}).Scale({bay.width - 0.3, 0.01, bay.length - 0.3}).Add(
        MeshFilter("cube")).Add(FlatRenderer("bay_marking")));

    // Shelter: roof, back wall, glass ends, set back on the pavement so that a bus swinging its
    // nose into the bay passes under nothing. Only the back wall stops buses: a bus that reaches
    // it has left the bay by a metre and a half.
    const double sx = kerb + 1.75;
    Obj shelter("shelter", "Shelter");
    shelter.Pos({sx, 0, -1.0});
    shelter.Add(BoxCollider({0.3, 2.6, 5.0}, {0.6, 1.3, 0}));
    shelter.Child(Box("roof", "Roof", {0.15, 2.55, 0}, {1.3, 0.1, 5.2}, "shelter_frame"));
    shelter.Child(Box("wall", "Back Wall", {0.65, 1.3, 0}, {0.08, 2.4, 5.0}, "shelter_glass"));
    shelter.Child(Box("endA", "Side Glass", {0.2, 1.3, 2.45}, {0.9, 2.4, 0.06}, "shelter_glass"));
    shelter.Child(Box("endB", "Side Glass", {0.2, 1.3, -2.45}, {0.9, 2.4, 0.06}, "shelter_glass"));
    shelter.Child(Box("bench", "Bench", {0.35, 0.45, 0}, {0.4, 0.08, 3.6}, "shelter_frame"));
    root.Child(shelter);
    root.Child(Obj("signpost", "Sign")
                   .Pos({kerb + 0.9, 0, bay.length / 2 - 1.0})
                   .Child(Box("pole", "Pole", {0, 1.4, 0}, {0.1, 2.8, 0.1}, "shelter_frame"))
                   .Child(Box("plate", "Plate", {0, 2.7, 0}, {0.06, 0.6, 0.6}, "sign")));

    Obj passengers("passengers", "Passengers");
    passengers.Child(Passenger(0, sx - 0.4, 1.0, -90));
    passengers.Child(Passenger(1, sx - 0.6, 2.0, -100));
    passengers.Child(Passenger(2, sx + 0.2, -1.5, -80));
    passengers.Child(Passenger(3, sx - 0.5, -3.0, -90));
    root.Child(passengers);

    root.Child(Obj("icon", "Start Icon")
                   .Active(false)
                   .Pos({0, 6.5, 0})
                   .Scale({1.6, 1.6, 1.6})
                   .Add(MeshFilter("sphere"))
                   .Add(MeshRenderer("start_icon")));

    Obj sensors("sensors", "Sensors");
    for (const Sensor& s : BaySensors(ToleranceOf(tightness))) {
        int t = static_cast<int>(s.type);
        sensors.Child(Obj("sensor" + std::to_string(t), std::string("Sensor ") + SensorTypeName(s.type))
                          .Pos({s.box.x, s.box.y, s.box.z})
                          .Add(BoxCollider({s.box.sx, s.box.sy, s.box.sz}, {}, true))
                          .Add(Json{{"type", "BusStopTriggerItem"}, {"triggerType", SensorTypeName(s.type)}, {"busStop", Ref("stop", "BusStop")}}));
    }
    root.Child(sensors);
    return root.Build();
}

}  // namespace

std::string StopPrefab(Tightness t) { return "prefabs/bus_stop_" + ToleranceOf(t).name + ".json"; }

void AddPrefabs(const City& city, std::vector<ContentFile>& out) {
    (void)city;
    out.push_back({kWaypointPrefab, ToText(WaypointPrefab())});
    out.push_back({kTreePrefab, ToText(TreePrefab())});
    for (Tightness t : {Tightness::Easy, Tightness::Wide, Tightness::Normal, Tightness::Tight}) out.push_back({StopPrefab(t), ToText(StopTemplate(t))});
    AddVehiclePrefabs(out);
}

}  // namespace citygen
