// The practice yard "drift": a paved yard beside the city where the kit truck is driven through
// six courses of rising difficulty, two of them with a trailer to couple and reverse into a bay,
// and a seventh driven with the city bus itself, which ends at a bus bay with a stop line.
//
// One truck, one driving rig (InputSystem with the kit's horn and camera manager) and one
// interface serve every course; LevelLoader shows the course saved under "TruckLevelID". A
// course is an object holding its YardCourse (which puts the truck at the course's start),
// its checkpoints under a CheckpointManager, its cones and barriers, its finish bay and, on the
// trailer courses, the trailer, its pick-up zone and the help arrow.
//
// Course layout is in yard coordinates: x to the right of the truck at the start, z ahead.
#include <cmath>
#include <string>
#include <vector>

#include "citygen/bay.h"
#include "citygen/content.h"
#include "citygen/hud.h"
#include "citygen/scene_kit.h"
#include "citygen/ui_kit.h"

namespace citygen {

namespace {

const Rgba kPanel{0.08, 0.10, 0.14, 0.88};
const Rgba kGold{1, 0.80, 0.15};
const Rgba kRed{0.85, 0.20, 0.15};
const Rgba kGrey{0.35, 0.38, 0.42};
const Rgba kPad{0.12, 0.14, 0.18, 0.55};

constexpr double kTruckHitchZ = -4.0;  // the truck's hitch, behind its rear bumper
constexpr double kDrawbar = 1.5;       // from the hitch to the trailer's front
constexpr double kTrailerLength = 8;

// ---- the truck ------------------------------------------------------------------------------

Json Cube(const std::string& id, const std::string& name, V3 pos, V3 size, const std::string& material) {
    return Obj(id, name).Pos(pos).Scale(size).Add(MeshFilter("cube")).Add(MeshRenderer(material)).Build();
}

Obj Tyre(const std::string& id, V3 pos, double radius) {
    Obj t(id, "Tyre");
    t.Pos(pos);
    t.Child(Obj(id + "_mesh", "Mesh").Euler({0, 0, 90}).Scale({2 * radius, 0.2, 2 * radius}).Add(MeshFilter("cylinder")).Add(MeshRenderer("tyre")));
    return t;
}

// A short-nosed tractor unit: 7 m long, rear-wheel drive, a hitch behind its bumper.
Json Truck() {
    Obj t("truck", "Truck");
    t.Tag("Player").Pos({0, 0.1, 0});
    t.Add(Rigidbody(7000, false, {0, 0.8, 0.3}));
    t.Add(BoxCollider({2.5, 2.6, 7}, {0, 1.75, 0}));
    Json wheels = Json::array();
    struct W {
        const char* id;
        double x, z;
        bool front;
    } layout[] = {{"truck_fl", -1.05, 2.2, true}, {"truck_fr", 1.05, 2.2, true}, {"truck_rl", -1.05, -2.0, false}, {"truck_rr", 1.05, -2.0, false}};
    for (const W& w : layout)
        wheels.push_back(Json{{"collider", Ref(w.id, "WheelCollider")}, {"model", Ref(std::string(w.id) + "_tyre")}, {"steer", w.front}, {"drive", !w.front}});
    t.Add(Json{{"type", "CarController"},
               {"wheels", wheels},
               {"enginePower", 9000},
               {"maxSpeed", 45},
               {"brakePower", 9000},
               {"maxSteerAngle", 32}});
    // The arrow over the cab points the way to the lit checkpoint.
    t.Add(Json{{"type", "TurnSignalFlasher"}, {"isActive", true}, {"pointer", Ref("truck_arrow")}, {"interval", Num(0.4)}});
    t.Child(Cube("truck_cab", "Cab", {0, 2.0, 2.2}, {2.5, 2.4, 2.4}, "truck_paint"));
    t.Child(Cube("truck_glass", "Windscreen", {0, 2.5, 3.41}, {2.2, 0.9, 0.02}, "bus_glass"));
    t.Child(Cube("truck_chassis", "Chassis", {0, 1.0, -0.6}, {2.2, 0.5, 6.6}, "shelter_frame"));
    t.Child(Cube("truck_box", "Load Bed", {0, 1.7, -1.6}, {2.5, 1.0, 3.6}, "truck_paint"));
    t.Child(Cube("truck_bumper", "Bumper", {0, 0.7, 3.45}, {2.5, 0.3, 0.12}, "tyre"));
    t.Child(Cube("truck_towbar", "Tow Bar", {0, 0.75, -3.75}, {0.25, 0.2, 0.7}, "tyre"));
    // The hitch the trailer's coupling waits for: a small trigger that is part of the player.
    t.Child(Obj("truck_hitch", "Hitch").Tag("Player").Pos({0, 0.8, kTruckHitchZ}).Add(BoxCollider({0.6, 0.6, 0.6}, {}, true)));
    t.Child(Obj("truck_arrow", "Arrow")
                .Pos({0, 4.2, 0.5})
                .Child(Cube("truck_arrow_shaft", "Shaft", {0, 0, -0.3}, {0.35, 0.2, 1.6}, "checkpoint"))
                .Child(Obj("truck_arrow_head", "Head").Pos({0, 0, 0.7}).Euler({0, 45, 0}).Scale({0.9, 0.2, 0.9}).Add(MeshFilter("cube")).Add(
                    MeshRenderer("checkpoint"))));
    for (const W& w : layout) {
        t.Child(Obj(w.id, "Wheel").Pos({w.x, 0.75, w.z}).Add(WheelCollider(0.5, 0.3, 180000, 14000, 1.0)).Add(SkidMarksC(w.id)));
        t.Child(Tyre(std::string(w.id) + "_tyre", {w.x, 0.5, w.z}, 0.5));
    }
    return t.Build();
}

// ---- course pieces ----------------------------------------------------------------------------

struct Place {
    double x = 0, z = 0;
    double heading = 0;  // degrees, 0 = +z, clockwise
};

Json CheckpointGate(const std::string& id, const std::string& course, Place p, double width = 7) {
    Obj g(id, "Checkpoint");
    g.Pos({p.x, 0, p.z}).Euler({0, p.heading, 0});
    g.Add(BoxCollider({width, 4, 2}, {0, 2, 0}, true));
    g.Add(Json{{"type", "CheckpointMarker"}, {"onReached", Json::array({Binding(course + "_checkpoints", "CheckpointManager", "NextCheckpoint")})}});
    for (double side : {-1.0, 1.0})
        g.Child(Obj(id + (side < 0 ? "_l" : "_r"), "Post").Pos({side * width / 2, 1.6, 0}).Scale({0.3, 1.6, 0.3}).Add(MeshFilter("cylinder")).Add(
            MeshRenderer("checkpoint")));
    g.Child(Cube(id + "_bar", "Banner", {0, 3.3, 0}, {width, 0.4, 0.15}, "checkpoint"));
    g.Child(Obj(id + "_floor", "Floor Mark").Pos({0, 0.03, 0}).Scale({width, 0.02, 1.2}).Add(MeshFilter("cube")).Add(FlatRenderer("checkpoint_floor")));
    return g.Build();
}

Json Cone(const std::string& id, double x, double z) {
    return Obj(id, "Cone")
        .Pos({x, 0, z})
        .Add(BoxCollider({0.6, 0.9, 0.6}, {0, 0.45, 0}, true))
        .Add(Json{{"type", "CollisionItem"}})
        .Child(Obj(id + "_m", "Mesh").Pos({0, 0.4, 0}).Scale({0.45, 0.4, 0.45}).Add(MeshFilter("cylinder")).Add(MeshRenderer("cone")))
        .Build();
}

// A concrete barrier: solid, with a slightly larger trigger that fails the course when touched.
Json Barrier(const std::string& id, const std::string& course, Place p, double length) {
    return Obj(id, "Barrier")
        .Tag("engel2")
        .Pos({p.x, 0, p.z})
        .Euler({0, p.heading, 0})
        .Add(BoxCollider({0.8, 1.0, length}, {0, 0.5, 0}))
        .Child(Obj(id + "_m", "Mesh").Pos({0, 0.5, 0}).Scale({0.8, 1.0, length}).Add(MeshFilter("cube")).Add(MeshRenderer("barrier")))
        .Child(Obj(id + "_touch", "Touch")
                   .Tag("engel2")
                   .Add(BoxCollider({1.4, 1.4, length + 0.6}, {0, 0.6, 0}, true))
                   .Add(Json{{"type", "CollisionItem"},
                             {"failsCourse", true},
                             {"onFailed", Json::array({Binding(course, "YardCourse", "Fail")})}}))
        .Build();
}

// The finish bay: white lines round a width × length rectangle, tagged "park".
Json Bay(const std::string& id, Place p, double width, double length) {
    Obj b(id, "Finish Bay");
    b.Tag("park").Pos({p.x, 0, p.z}).Euler({0, p.heading, 0}).Scale({width, 1, length});
    b.Add(BoxCollider({1, 2, 1}, {0, 1, 0}, true));
    const double line = 0.15;
    b.Child(Obj(id + "_fill", "Bay").Pos({0, 0.02, 0}).Scale({1, 0.01, 1}).Add(MeshFilter("cube")).Add(FlatRenderer("bay_fill")));
    for (double side : {-0.5, 0.5}) {
        b.Child(Obj(id + (side < 0 ? "_l" : "_r"), "Line").Pos({side, 0.035, 0}).Scale({line / width, 0.01, 1}).Add(MeshFilter("cube")).Add(
            FlatRenderer("line_white")));
    }
    b.Child(Obj(id + "_end", "Line").Pos({0, 0.035, -0.5}).Scale({1, 0.01, line / length}).Add(MeshFilter("cube")).Add(FlatRenderer("line_white")));
    b.Child(Obj(id + "_flag", "Flag").Pos({0.5 + 0.4 / width, 1.5, -0.5}).Scale({0.15 / width, 1.5, 0.15 / length}).Add(MeshFilter("cylinder")).Add(
        MeshRenderer("marker_end")));
    return b.Build();
}

// A drawbar trailer on tandem axles, its drawbar towards +z of its place. Coupling it lights
// the course's first checkpoint.
Json Trailer(const std::string& id, const std::string& course, Place p) {
    const double zc = -(kDrawbar + kTrailerLength / 2);  // the body's centre behind the drawbar's tip
    Obj t(id, "Trailer");
    t.Pos({p.x, 0.1, p.z}).Euler({0, p.heading, 0});
    t.Add(Rigidbody(2500, false, {0, 0.9, zc}));
    t.Add(BoxCollider({2.5, 2.4, kTrailerLength}, {0, 2.0, zc}));
    t.Add(Json{{"type", "TurnSignalFlasher"}, {"lamps", Json::array({Ref(id + "_lamp_l"), Ref(id + "_lamp_r")})}, {"interval", Num(0.4)}});
    // Locked along every axis, free to turn: a ball joint at the drawbar's tip, built where the
    // truck stands when the coupling finds it.
    t.Add(Json{{"type", "ConfigurableJoint"}, {"anchor", Vec({0, 0.8, 0})}, {"enabled", false}});
    // Tandem axles either side of the middle: the trailer stands on its own before it is coupled.
    Json wheelColliders = Json::array(), wheelModels = Json::array();
    for (const char* axle : {"f", "r"})
        for (const char* side : {"l", "r"}) {
            wheelColliders.push_back(Ref(id + "_w" + axle + side, "WheelCollider"));
            wheelModels.push_back(Ref(id + "_w" + axle + side + "_tyre"));
        }
    t.Add(Json{{"type", "Trailer"},
               {"Wheel_Colliders", wheelColliders},
               {"Wheel_Transforms", wheelModels},
               {"centerOfMass", Vec({0, 0.9, zc})}});
    t.Child(Cube(id + "_box", "Box", {0, 2.0, zc}, {2.5, 2.4, kTrailerLength}, "trailer_paint"));
    t.Child(Cube(id + "_bar", "Drawbar", {0, 0.8, -kDrawbar / 2}, {0.25, 0.2, kDrawbar}, "tyre"));
    for (double side : {-1.0, 1.0}) {
        const std::string s = side < 0 ? "l" : "r";
        t.Child(Obj(id + "_lamp_" + s, "Lamp").Active(false).Pos({side * 1.0, 1.0, zc - kTrailerLength / 2 - 0.02}).Scale({0.3, 0.25, 0.05}).Add(
            MeshFilter("cube")).Add(MeshRenderer("lamp_amber")));
        for (const char* axle : {"f", "r"}) {
            const double z = zc + (axle[0] == 'f' ? 1.4 : -1.4);
            const std::string w = id + "_w" + axle + s;
            t.Child(Obj(w, "Wheel").Pos({side * 1.05, 0.75, z}).Add(WheelCollider(0.5, 0.3, 60000, 6000, 1.0)));
            t.Child(Tyre(w + "_tyre", {side * 1.05, 0.5, z}, 0.5));
        }
    }
    t.Child(Obj(id + "_hitch", "Coupling")
                .Pos({0, 0.8, 0})
                .Add(BoxCollider({0.8, 0.8, 0.8}, {}, true))
                .Add(Json{{"type", "TrailerCoupling"},
                          {"joint", Ref(id, "ConfigurableJoint")},
                          {"onCoupled", Json::array({Binding(id, "Trailer", "SetActive", true),
                                                     Binding(course + "_checkpoints", "CheckpointManager", "NextCheckpoint")})}}));
    return t.Build();
}

struct CourseDef {
    std::string title;
    Place start;
    std::vector<Place> checkpoints;
    std::vector<std::pair<double, double>> cones;
    std::vector<std::pair<Place, double>> barriers;  // place, length
    Place bay;
    double bayWidth = 4.5, bayLength = 10;
    bool trailer = false;
    Place trailerAt;
    bool bus = false;  // driven with the city bus instead of the truck
    int coins = 100, xp = 10;
};

// The courses, easiest first. On the trailer courses the last checkpoint stands in line with
// the bay and past it, so that the rig only has to back straight in.
std::vector<CourseDef> Courses() {
    std::vector<CourseDef> c;
    {
        CourseDef d;
        d.title = "1. WARM-UP";
        d.checkpoints = {{0, 30, 0}, {0, 60, 0}, {6, 90, 0}};
        d.cones = {{-4.5, 30}, {4.5, 30}, {-4.5, 60}, {4.5, 60}};
        d.bay = {8, 120, 0};
        d.coins = 100;
        c.push_back(d);
    }
    {
        CourseDef d;
        d.title = "2. SLALOM";
        for (int i = 0; i < 6; ++i) d.checkpoints.push_back({i % 2 ? 5.0 : -5.0, 25.0 + 22 * i, 0});
        for (int i = 0; i < 6; ++i) d.cones.push_back({i % 2 ? -1.0 : 1.0, 25.0 + 22 * i});
        d.bay = {0, 175, 0};
        d.barriers = {{{-13, 90, 0}, 150}, {{13, 90, 0}, 150}};
        d.coins = 150;
        d.xp = 15;
        c.push_back(d);
    }
    {
        CourseDef d;
        d.title = "3. TIGHT TURNS";
        d.checkpoints = {{0, 35, 0}, {20, 55, 90}, {45, 55, 90}, {60, 75, 0}, {45, 100, 270}, {20, 100, 270}};
        d.cones = {{10, 45}, {32, 65}, {52, 85}, {33, 92}};
        d.barriers = {{{30, 78, 90}, 16}};
        d.bay = {0, 118, 0};
        d.coins = 200;
        d.xp = 20;
        c.push_back(d);
    }
    {
        CourseDef d;
        d.title = "4. TRAILER PICK-UP";
        d.trailer = true;
        d.trailerAt = {0, -(20.0 - kTruckHitchZ) + 0.3, 0};  // drawbar tip 0.3 m short of the hitch's reach, 20 m back
        d.checkpoints = {{0, 40, 0}, {14, 75, 30}, {20, 120, 0}, {20, 165, 0}};
        d.cones = {{-4.5, 40}, {4.5, 40}};
        // Parked rig faces +z with the trailer in the bay: the bay is behind the last checkpoint.
        d.bay = {20, 165 - 24, 0};
        d.bayWidth = 5;
        d.bayLength = 13;
        d.coins = 250;
        d.xp = 25;
        c.push_back(d);
    }
    {
        CourseDef d;
        d.title = "5. NARROW SLALOM";
        for (int i = 0; i < 7; ++i) d.checkpoints.push_back({i % 2 ? 4.0 : -4.0, 22.0 + 18 * i, 0});
        for (int i = 0; i < 7; ++i) d.cones.push_back({i % 2 ? -0.5 : 0.5, 22.0 + 18 * i});
        d.barriers = {{{-11, 85, 0}, 150}, {{11, 85, 0}, 150}};
        d.bay = {0, 155, 0};
        d.bayWidth = 3.8;
        d.bayLength = 9;
        d.coins = 300;
        d.xp = 30;
        c.push_back(d);
    }
    {
        CourseDef d;
        d.title = "6. TRAILER DEPOT";
        d.trailer = true;
        d.trailerAt = {0, -(20.0 - kTruckHitchZ) + 0.3, 0};
        d.checkpoints = {{0, 40, 0}, {-16, 80, -35}, {-22, 125, 0}, {-8, 165, 40}, {8, 200, 0}, {8, 245, 0}};
        d.cones = {{-10, 100}, {-30, 110}, {0, 185}};
        d.barriers = {{{-2, 215, 0}, 30}, {{18, 215, 0}, 30}};
        d.bay = {8, 245 - 24, 0};
        d.bayWidth = 4.6;
        d.bayLength = 12.5;
        d.coins = 400;
        d.xp = 40;
        c.push_back(d);
    }
    {
        CourseDef d;
        d.title = "7. CITY BUS STOP";
        d.bus = true;
        d.checkpoints = {{0, 40, 0}, {8, 80, 15}, {14, 120, 0}};
        d.cones = {{-4.5, 40}, {4.5, 40}, {20, 100}};
        d.bay = {14, 160, 0};
        d.bayWidth = 4.5;
        d.bayLength = 16;
        // A lane of barriers each side of the bay, 2 m clear of the bus's sides.
        d.barriers = {{{9.8, 160, 0}, 16}, {{18.2, 160, 0}, 16}};
        d.coins = 450;
        d.xp = 45;
        c.push_back(d);
    }
    return c;
}

// Every id and reference of a template given a prefix, so that it can stand in a scene beside
// objects of the same ids; the root takes `rootId`.
void PrefixIds(Json& j, const std::string& prefix, const std::string& rootId) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if ((it.key() == "id" || it.key() == "ref") && it->is_string()) {
                const std::string v = it->get<std::string>();
                *it = v == "vehicle" ? rootId : prefix + v;
            } else {
                PrefixIds(*it, prefix, rootId);
            }
        }
    } else if (j.is_array()) {
        for (auto& e : j) PrefixIds(e, prefix, rootId);
    }
}

// The city bus for the bus course: the driving scene's own bus, with a guide arrow over it that
// points at the lit checkpoint, and at its nose the stop trigger (`dur`) that pulls the handbrake
// on a stop obstacle and, at the parking place, shows `arrival` and hides the guide.
Json CourseBus(const std::string& course, const std::string& arrival) {
    const std::string id = course + "_bus";
    Json bus = CityBusObject();
    PrefixIds(bus, id + "_", id);
    if (!bus.contains("children")) bus["children"] = Json::array();
    const std::string guide = id + "_guide";
    bus["children"].push_back(Obj(guide, "Guide Arrow")
                                  .Pos({0, 4.4, 0})
                                  .Add(Json{{"type", "TurnSignalFlasher"}, {"isActive", true}, {"pointer", Ref(guide + "_pointer")}, {"interval", Num(0.4)}})
                                  .Child(Obj(guide + "_pointer", "Pointer")
                                             .Child(Cube(guide + "_shaft", "Shaft", {0, 0, -0.3}, {0.4, 0.25, 1.8}, "checkpoint"))
                                             .Child(Obj(guide + "_head", "Head").Pos({0, 0, 0.8}).Euler({0, 45, 0}).Scale({1.0, 0.25, 1.0}).Add(
                                                 MeshFilter("cube")).Add(MeshRenderer("checkpoint"))))
                                  .Build());
    bus["children"].push_back(Obj(id + "_stop_sensor", "Stop Sensor")
                                  .Pos({0, 1.0, kOriginBehindNose - 0.4})
                                  .Add(BoxCollider({2.0, 1.2, 0.6}, {}, true))
                                  .Add(Json{{"type", "dur"},
                                            {"muhtardur", Ref(id, "VehicleController")},
                                            {"finish", Ref(arrival)},
                                            {"yonet", Ref(guide)}})
                                  .Build());
    return bus;
}

Json Course(const CourseDef& d, int index, bool last) {
    const std::string id = "course_" + std::to_string(index);
    Obj c(id, "Course " + std::to_string(index + 1));
    c.Pos({d.start.x, 0.1, d.start.z}).Euler({0, d.start.heading, 0});
    Json course{{"type", "YardCourse"},
                {"title", d.title},
                {"checkpoints", Ref(id + "_checkpoints", "CheckpointManager")},
                {"bay", Ref(id + "_bay")},
                {"successPanel", Ref("yard_success")},
                {"failurePanel", Ref("yard_failure")},
                {"controls", Ref(d.bus ? "hud_touch" : "yard_controls")},
                {"titleText", Ref("yard_title", "Text")},
                {"resultText", Ref("yard_result", "Text")},
                {"coins", d.coins},
                {"xp", d.xp},
                {"lastCourse", last}};
    if (d.bus) {
        // The truck, its rig, cameras and controls make way for the bus and its own.
        course["bus"] = Ref(id + "_bus", "VehicleController");
        course["hide"] = Json::array({Ref("truck"), Ref("rig"), Ref("yard_cam_follow"), Ref("yard_cam_top"), Ref("yard_cam_back"), Ref("yard_controls")});
        course["show"] = Json::array({Ref("hud_touch")});
        course["arrival"] = Ref(id + "_parked");
        // Shown only when chosen, so that the bus's controller wakes only on its own course.
        c.Active(false);
    } else {
        course["vehicle"] = Ref("truck", "CarController");
    }
    if (d.trailer) {
        course["trailer"] = Ref(id + "_trailer", "Trailer");
        course["coupling"] = Ref(id + "_trailer_hitch", "TrailerCoupling");
    }
    c.Add(course);

    // Checkpoints sit at the yard's origin so their places read as yard coordinates.
    Obj cps(id + "_checkpoints", "Checkpoints");
    Json list = Json::array();
    for (size_t i = 0; i < d.checkpoints.size(); ++i) {
        const std::string cid = id + "_cp" + std::to_string(i);
        cps.Child(CheckpointGate(cid, id, d.checkpoints[i]));
        list.push_back(Ref(cid));
    }
    cps.Add(Json{{"type", "CheckpointManager"},
                 {"currentCheckpoint", -1},
                 {"checkpoints", list},
                 {"fLight", d.bus ? Ref(id + "_bus_guide", "TurnSignalFlasher") : Ref("truck", "TurnSignalFlasher")}});
    // The parts stand in yard coordinates: the course object is at the origin.
    Obj parts(id + "_parts", "Parts");
    parts.Child(cps);
    for (size_t i = 0; i < d.cones.size(); ++i) parts.Child(Cone(id + "_cone" + std::to_string(i), d.cones[i].first, d.cones[i].second));
    for (size_t i = 0; i < d.barriers.size(); ++i) parts.Child(Barrier(id + "_barrier" + std::to_string(i), id, d.barriers[i].first, d.barriers[i].second));
    parts.Child(Bay(id + "_bay", d.bay, d.bayWidth, d.bayLength));
    if (d.trailer) {
        parts.Child(Trailer(id + "_trailer", id, d.trailerAt));
        // The pick-up zone: from the trailer's front to 12 m ahead of it.
        const double zoneZ = d.trailerAt.z + 6;
        parts.Child(Obj(id + "_zone", "Pick-up Zone")
                        .Pos({d.trailerAt.x, 0, zoneZ})
                        .Add(BoxCollider({10, 4, 12}, {0, 2, 0}, true))
                        .Add(Json{{"type", "TrailerCamera"},
                                  {"cameraIndex", 2},
                                  {"helpArrow", Ref(id + "_help")},
                                  {"checkPoints", Ref(id + "_checkpoints")}})
                        .Child(Obj(id + "_zone_mark", "Zone Mark").Pos({0, 0.03, 0}).Scale({10, 0.01, 12}).Add(MeshFilter("cube")).Add(FlatRenderer("zone_floor"))));
        // The help arrow floats between the truck's start and the trailer, pointing back at it.
        parts.Child(Obj(id + "_help", "Help Arrow")
                        .Pos({d.trailerAt.x, 3.5, d.trailerAt.z + 12})
                        .Euler({0, 180, 0})
                        .Child(Cube(id + "_help_shaft", "Shaft", {0, 0, -0.6}, {0.5, 0.3, 2.4}, "checkpoint"))
                        .Child(Obj(id + "_help_head", "Head").Pos({0, 0, 0.8}).Euler({0, 45, 0}).Scale({1.3, 0.3, 1.3}).Add(MeshFilter("cube")).Add(
                            MeshRenderer("checkpoint"))));
    }
    if (d.bus) {
        // The stop line across the bay's far end: a stop obstacle for the bus's stop trigger.
        const double stopZ = d.bay.z + d.bayLength / 2 - 1.2;
        parts.Child(Obj(id + "_stop_line", "Stop Line")
                        .Tag("engel2")
                        .Pos({d.bay.x, 0, stopZ})
                        .Add(BoxCollider({d.bayWidth, 2, 0.4}, {0, 1, 0}, true))
                        .Child(Obj(id + "_stop_line_paint", "Paint").Pos({0, 0.04, 0}).Scale({d.bayWidth, 0.01, 0.4}).Add(MeshFilter("cube")).Add(
                            FlatRenderer("stop_line"))));
        // Lit on arrival: a green board over the bay's end.
        parts.Child(Obj(id + "_parked", "Parked Sign")
                        .Active(false)
                        .Pos({d.bay.x, 0, d.bay.z + d.bayLength / 2 + 1})
                        .Child(Cube(id + "_parked_board", "Board", {0, 4.2, 0}, {4.5, 1.2, 0.2}, "parked_sign"))
                        .Child(Obj(id + "_parked_post", "Post").Pos({0, 1.8, 0}).Scale({0.2, 1.8, 0.2}).Add(MeshFilter("cylinder")).Add(
                            MeshRenderer("shelter_frame"))));
        c.Child(CourseBus(id, id + "_parked"));
        // The driving scene's camera: it follows the active player vehicle, the bus.
        c.Child(Obj(id + "_camera", "Bus Camera")
                    .Tag("MainCamera")
                    .Pos({0, 6, -15})
                    .Add(Camera(60, 0, false, 5, 900))
                    .Add(Json{{"type", "VehicleCamera"}, {"firstPersonOffset", Json::array({kDriverEye[0], kDriverEye[1], kDriverEye[2]})}})
                    .Add(AudioListener())
                    .Build());
    }
    c.Child(parts);
    return c.Build();
}

// ---- interface ---------------------------------------------------------------------------------

Json Rig(const std::string& method) { return Binding("rig", "InputSystem", method); }
Json Rig(const std::string& method, bool arg) { return Binding("rig", "InputSystem", method, arg); }

// A control held down: a translucent pad with a caption.
UiObj Hold(const std::string& id, const std::string& caption, double ax, double ay, double x, double y, double w, double h,
           std::vector<Json> press, std::vector<Json> hold, std::vector<Json> release, Rgba colour = kPad) {
    UiObj b = Box(id, caption, ax, ay, x, y, w, h);
    b.Add(ImageC(colour));
    Json p = Json::array(), hd = Json::array(), r = Json::array();
    for (auto& j : press) p.push_back(j);
    for (auto& j : hold) hd.push_back(j);
    for (auto& j : release) r.push_back(j);
    b.Add(Json{{"type", "HoldButton"}, {"targetGraphic", Ref(id, "Image")}, {"onPress", p}, {"onHold", hd}, {"onRelease", r}});
    UiObj label = FullScreen(id + "_label", "Text");
    label.Add(TextC(caption, 26));
    b.Child(label);
    return b;
}

UiObj Controls() {
    UiObj c = FullScreen("yard_controls", "Controls");
    // The steering wheel: a disc-like square with a spoke, turned by a drag round its centre.
    // It turns about its own centre: the pivot sits in the middle.
    UiObj wheel = Box("yard_wheel", "Steering Wheel", 0, 0, 40 + 120, 40 + 120, 240, 240);
    wheel.Pivot(0.5, 0.5);
    wheel.Add(ImageC({0.12, 0.14, 0.18, 0.6})).Add(Json{{"type", "SteeringWheel"}, {"maxSteerAngle", 200}, {"releaseSpeed", 400}});
    UiObj rim = Box("yard_wheel_rim", "Rim", 0.5, 0.5, 0, 0, 200, 200);
    rim.Rotate(45).Add(ImageC({0.25, 0.27, 0.32, 0.8}, false));
    wheel.Child(rim);
    UiObj spoke = Box("yard_wheel_spoke", "Spoke", 0.5, 0.5, 0, 0, 200, 26);
    spoke.Add(ImageC({0.85, 0.86, 0.9, 0.9}, false));
    wheel.Child(spoke);
    UiObj top = Box("yard_wheel_top", "Top Mark", 0.5, 1, 0, -10, 26, 40);
    top.Add(ImageC(kGold, false));
    wheel.Child(top);
    wheel.Child(LabelObj("yard_wheel_text", "STEER", 0.5, 0.5, 0, -40, 160, 30, 20));
    c.Child(wheel);
    // The arrow buttons: each held press steers one smoothing step a frame.
    UiObj arrows = Box("yard_arrows", "Arrow Keys", 0, 0, 30, 40, 330, 170);
    arrows.Child(Hold("yard_left", "<", 0, 0, 0, 0, 150, 170, {}, {Rig("Steer", false)}, {Rig("SteerRelease")}));
    arrows.Child(Hold("yard_right", ">", 1, 0, 0, 0, 150, 170, {}, {Rig("Steer", true)}, {Rig("SteerRelease")}));
    c.Child(arrows);
    // Pedals on the right, a thumb's width each; reverse, horn and camera above them.
    c.Child(Hold("yard_throttle", "GAS", 1, 0, -40, 40, 130, 200, {Rig("Throttle")}, {}, {Rig("ThrottleRelease")}, {0.15, 0.55, 0.25, 0.6}));
    c.Child(Hold("yard_brake", "BRAKE", 1, 0, -190, 40, 130, 150, {Rig("Brake", true)}, {}, {Rig("Brake", false)}, {0.65, 0.18, 0.15, 0.6}));
    // Its picture is the input's reverse sprite: grey forwards, orange in reverse.
    UiObj reverse = Box("yard_reverse", "R", 1, 0, -190, 210, 130, 70);
    Json picture = ImageC({1, 1, 1});
    picture["sprite"] = Asset("prefabs/sprites/reverse_off.png");
    reverse.Add(picture);
    reverse.Add(Json{{"type", "Button"}, {"targetGraphic", Ref("yard_reverse", "Image")}, {"onClick", Json::array({Rig("ToggleReversing")})}});
    UiObj reverseLabel = FullScreen("yard_reverse_label", "Text");
    reverseLabel.Add(TextC("R", 28));
    reverse.Child(reverseLabel);
    c.Child(reverse);
    c.Child(Hold("yard_horn", "HORN", 1, 0, -340, 40, 120, 90, {Binding("rig", "KitHorn", "HornOn")}, {}, {Binding("rig", "KitHorn", "HornOff")}));
    c.Child(ButtonObj("yard_camera", "CAM", 1, 1, -20, -20, 110, 60, {Binding("rig", "CameraManager", "NextCamera")}, kGrey));
    c.Child(LabelObj("yard_keys", "Keys: arrows / WASD drive, Space brake, R reverse, H horn, C camera", 0.5, 0, 0, 8, 760, 24, 15, "MiddleCenter",
                  {0.85, 0.85, 0.85}));
    return c;
}

UiObj ResultPanel(const std::string& id, const std::string& heading, Rgba colour, bool success) {
    UiObj p = FullScreen(id, heading);
    // Shown, it stops game time as the drive's finish panels do: the vehicle stands, and the
    // keys work the panel instead of the rig.
    p.Active(false).Add(ImageC({0, 0, 0, 0.55})).Add(Json{{"type", "SortOrderCanvas"}});
    UiObj box = Box(id + "_box", "Panel", 0.5, 0.5, 0, 0, 620, 440);
    box.Add(ImageC(kPanel));
    box.Child(LabelObj(id + "_heading", heading, 0.5, 1, 0, -20, 600, 70, 46, "MiddleCenter", colour));
    if (success) box.Child(LabelObj("yard_result", "", 0.5, 1, 0, -95, 600, 40, 28, "MiddleCenter", kGold));
    auto call = [&](const char* m) { return Binding(id, "Success", m); };
    if (success) box.Child(ButtonObj(id + "_continue", "CONTINUE", 0.5, 0.5, 0, 40, 300, 66, {call("Continue")}, kGreen));
    box.Child(ButtonObj(id + "_retry", "RETRY", 0.5, 0.5, -155, -40, 290, 56, {call("Retry")}, success ? kGrey : kGreen));
    box.Child(ButtonObj(id + "_garage", "GARAGE", 0.5, 0.5, 155, -40, 290, 56, {call("Exit")}, kGrey));
    box.Child(ButtonObj(id + "_title", "TITLE", 0.5, 0.5, -155, -105, 290, 50, {call("anamenu")}, kGrey));
    box.Child(ButtonObj(id + "_rate", "RATE US", 0.5, 0.5, 155, -105, 290, 50, {call("oyver")}));
    box.Child(ButtonObj(id + "_more", "MORE GAMES", 0.5, 0.5, -155, -165, 290, 50, {call("more")}));
    box.Child(ButtonObj(id + "_quality", "LOWER QUALITY", 0.5, 0.5, 155, -165, 290, 50, {call("kalitele")}, kGrey));
    p.Add(Json{{"type", "Success"}, {"LoadingTXT", Ref(id + "_heading", "Text")}, {"garageName", "Garage"}});
    p.Child(box);
    return p;
}

Json Interface() {
    UiObj ui = CanvasRoot("yard_ui", "Yard UI", 1);
    UiObj header = Box("yard_header", "Header", 0.5, 1, 0, -12, 520, 84);
    header.Add(ImageC(kPanel, false));
    header.Child(LabelObj("yard_title", "", 0.5, 1, 0, -4, 500, 36, 26, "MiddleCenter", kGold));
    header.Child(LabelObj("yard_timer", "00 : 00 : 00", 0.5, 0, 0, 6, 500, 40, 32));
    header.Add(Json{{"type", "Timer"}, {"timerLabel", Ref("yard_timer", "Text")}});
    ui.Child(header);
    ui.Child(Controls());
    // The city bus's on-screen controls, shown by the bus course.
    UiObj touch = BusTouchControls();
    touch.Active(false);
    ui.Child(touch);
    ui.Child(ResultPanel("yard_success", "COURSE COMPLETE", kGreen, true));
    ui.Child(ResultPanel("yard_failure", "COURSE FAILED", kRed, false));
    return ui.Build();
}

// The rig's cameras: behind the truck, high above it, and looking back over it at the hitch.
Json YardCamera(const std::string& id, const std::string& name, double distance, double height, double look, bool active) {
    return Obj(id, name)
        .Tag("MainCamera")
        .Active(active)
        .Pos({0, height, -distance})
        .Add(Camera(60, 0))
        .Add(Json{{"type", "FollowCamera"}, {"target", Ref("truck")}, {"distance", Num(distance)}, {"height", Num(height)}, {"lookHeight", Num(look)}})
        .Build();
}

Json Ground() {
    // One road over the whole yard: its pieces carry the road marker, and the surface script
    // gives each its material.
    Obj yard("yard_ground", "Yard");
    yard.Add(Json{{"type", "Road"}, {"materialType", 0}});
    // Grass all round the paved yard, solid too, so that a truck driven off the pavement stays on
    // the ground.
    Obj grass("yard_grass", "Grass");
    grass.Pos({0, -0.05, 100}).Scale({60, 1, 60}).Add(MeshFilter("plane")).Add(FlatRenderer("grass")).Add(BoxCollider({10, 1, 10}, {0, -0.5, 0}));
    yard.Child(grass);
    // A wall round the grass: whatever is driven flat out across the yard stops there instead of
    // driving off the edge of the ground.
    const double gx = 300, gz0 = -200, gz1 = 400, wallH = 1.6, wallT = 1.0;
    const struct {
        const char* id;
        double x, z, sx, sz;
    } walls[] = {{"yard_wall_n", 0, gz1, 2 * gx + wallT, wallT},
                 {"yard_wall_s", 0, gz0, 2 * gx + wallT, wallT},
                 {"yard_wall_e", gx, (gz0 + gz1) / 2, wallT, gz1 - gz0},
                 {"yard_wall_w", -gx, (gz0 + gz1) / 2, wallT, gz1 - gz0}};
    for (const auto& w : walls)
        yard.Child(Obj(w.id, "Wall")
                       .Pos({w.x, wallH / 2, w.z})
                       .Scale({w.sx, wallH, w.sz})
                       .Add(MeshFilter("cube"))
                       .Add(MeshRenderer("barrier"))
                       .Add(BoxCollider({1, 1, 1})));
    int n = 0;
    for (double z : {-40.0, 60.0, 160.0, 260.0})
        for (double x : {-50.0, 50.0}) {
            const std::string pid = "yard_piece" + std::to_string(n++);
            Obj piece(pid, "Road Piece");
            piece.Tag("Road").Pos({x, -0.5, z}).Add(Json{{"type", "RoadMarker"}, {"road", Ref("yard_ground", "Road")}});
            piece.Add(BoxCollider({100, 1, 100}));
            piece.Child(Obj(pid + "_surface", "Surface")
                            .Pos({0, 0.5, 0})
                            .Scale({100, 0.02, 100})
                            .Add(MeshFilter("cube"))
                            .Add(FlatRenderer("surfaceMaterial"))
                            .Add(Json{{"type", "SurfaceScript"}}));
            yard.Child(piece);
        }
    // Lane paint: a centre stripe of dashes down the yard, so speed and slides can be read.
    for (int i = 0; i < 30; ++i)
        yard.Child(Obj("yard_dash" + std::to_string(i), "Dash").Pos({-30, 0.03, -60 + 12.0 * i}).Scale({0.2, 0.01, 4}).Add(MeshFilter("cube")).Add(
            FlatRenderer("line_white")));
    return yard.Build();
}

// A solid-colour 8 × 8 PNG (stored deflate blocks: no compression library needed), for the
// reverse button's two sprites.
std::string SolidPng(unsigned char r, unsigned char g, unsigned char b) {
    auto crc = [](const std::string& data) {
        unsigned long c = 0xffffffffUL;
        for (unsigned char ch : data) {
            c ^= ch;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320UL & (0UL - (c & 1)));
        }
        return c ^ 0xffffffffUL;
    };
    auto be32 = [](unsigned long v) {
        return std::string{static_cast<char>((v >> 24) & 255), static_cast<char>((v >> 16) & 255), static_cast<char>((v >> 8) & 255),
                           static_cast<char>(v & 255)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) { return be32(data.size()) + type + data + be32(crc(type + data)); };
    constexpr int kSide = 8;
    std::string raw;
    for (int y = 0; y < kSide; ++y) {
        raw += '\0';
        for (int x = 0; x < kSide; ++x) raw += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
    unsigned long a = 1, bsum = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        bsum = (bsum + a) % 65521;
    }
    const auto n = static_cast<unsigned>(raw.size());
    std::string z = "\x78\x01";
    z += '\x01';  // one final stored block
    z += std::string{static_cast<char>(n & 255), static_cast<char>(n >> 8), static_cast<char>(~n & 255), static_cast<char>((~n >> 8) & 255)};
    z += raw + be32((bsum << 16) | a);
    const std::string header = be32(kSide) + be32(kSide) + std::string{8, 2, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", z) + chunk("IEND", "");
}

}  // namespace

Json YardScene() {
    Json objects = Json::array();
    objects.push_back(AdsControllerObject());
    objects.push_back(Obj("sun", "Sun").Euler({50, -30, 0}).Add(Sun({1, 0.96, 0.9}, 1.1)).Build());
    objects.push_back(Ground());
    objects.push_back(Truck());
    objects.push_back(YardCamera("yard_cam_follow", "Follow Camera", 15, 6.5, 1.5, true));
    objects.push_back(YardCamera("yard_cam_top", "Top Camera", 8, 30, 0, false));
    objects.push_back(YardCamera("yard_cam_back", "Reversing Camera", -9, 7, 0.5, false));

    const auto courses = Courses();
    Json levels = Json::array();
    Obj all("yard_courses", "Courses");
    for (size_t i = 0; i < courses.size(); ++i) {
        all.Child(Course(courses[i], static_cast<int>(i), i + 1 == courses.size()));
        levels.push_back(Ref("course_" + std::to_string(i)));
    }
    all.Add(Json{{"type", "LevelLoader"}, {"Levels", levels}});
    objects.push_back(all.Build());

    Json horns = Json::array();
    for (int i = 0; i < 3; ++i) horns.push_back(Asset("prefabs/sounds/horn_" + std::to_string(i) + ".json"));
    objects.push_back(Obj("rig", "Driving Rig")
                          .Add(Json{{"type", "AudioSource"}, {"playOnAwake", false}})
                          .Add(Json{{"type", "KitHorn"}, {"horns", horns}, {"airBrake", Asset("prefabs/sounds/air_brake.json")}, {"source", Ref("rig", "AudioSource")}, {"useKey", false}})
                          .Add(Json{{"type", "CameraManager"},
                                    {"cameras", Json::array({Ref("yard_cam_follow"), Ref("yard_cam_top"), Ref("yard_cam_back")})}})
                          .Add(Json{{"type", "InputSystem"},
                                    {"reverseImage", Ref("yard_reverse", "Image")},
                                    {"reverseOffSprite", Asset("prefabs/sprites/reverse_off.png")},
                                    {"reverseOnSprite", Asset("prefabs/sprites/reverse_on.png")},
                                    {"steeringWheel", Ref("yard_wheel", "SteeringWheel")},
                                    {"sWheel", Ref("yard_wheel")},
                                    {"arrowKeys", Ref("yard_arrows")}})
                          .Add(AudioListener())
                          .Build());
    objects.push_back(Interface());
    return Json{{"name", "drift: the practice yard"}, {"objects", objects}};
}

void AddYardContent(std::vector<ContentFile>& out) {
    const struct {
        const char* name;
        const char* shader;
        Rgba colour;
    } materials[] = {
        {"surfaceMaterial", "Standard", {0.27, 0.27, 0.29}},
        {"surfaceAlphaMaterial", "Transparent/Diffuse", {0.27, 0.27, 0.29, 0.7}},
        {"skid", "Transparent/Diffuse", {0.04, 0.04, 0.04, 0.75}},
        {"dust", "Transparent/Diffuse", {0.75, 0.72, 0.66, 0.35}},
        {"checkpoint", "Self-Illumin/Diffuse", {1, 0.75, 0.05}},
        {"checkpoint_floor", "Unlit/Color", {1, 0.8, 0.2}},
        {"zone_floor", "Transparent/Diffuse", {0.2, 0.6, 1.0, 0.35}},
        {"bay_fill", "Standard", {0.33, 0.36, 0.42}},
        {"cone", "Standard", {1, 0.42, 0.05}},
        {"barrier", "Standard", {0.78, 0.76, 0.72}},
        {"truck_paint", "Standard", {0.85, 0.55, 0.10}},
        {"trailer_paint", "Standard", {0.55, 0.60, 0.68}},
        {"lamp_amber", "Self-Illumin/Diffuse", {1, 0.6, 0.05}},
        {"stop_line", "Unlit/Color", {0.85, 0.1, 0.08}},
        {"parked_sign", "Self-Illumin/Diffuse", {0.2, 0.85, 0.3}},
    };
    for (const auto& m : materials)
        out.push_back({std::string(kMaterials) + m.name + ".json", ToText(Json{{"shader", m.shader}, {"color", Colour(m.colour)}})});
    // A trail that lays its own mesh, and a puff of dust where a slide starts on the road.
    out.push_back({"prefabs/skid_mark.json",
                   ToText(Obj("skid", "skid")
                              .Add(Json{{"type", "MeshFilter"}})
                              .Add(FlatRenderer("skid"))
                              .Add(Json{{"type", "SkidTrail"}, {"width", Num(0.32)}, {"maxPoints", 120}})
                              .Build())});
    out.push_back({"prefabs/skid_dust.json",
                   ToText(Obj("dust", "Dust").Child(Obj("dust_m", "Puff").Pos({0, 0.3, 0}).Scale({0.8, 0.5, 0.8}).Add(MeshFilter("icosphere")).Add(
                              FlatRenderer("dust"))).Build())});
    // The reverse button: grey while driving forwards, orange while reverse is selected.
    out.push_back({"prefabs/sprites/reverse_off.png", SolidPng(90, 96, 107)});
    out.push_back({"prefabs/sprites/reverse_on.png", SolidPng(235, 120, 20)});
    const double horns[] = {440, 370, 520};
    for (int i = 0; i < 3; ++i)
        out.push_back({"prefabs/sounds/horn_" + std::to_string(i) + ".json",
                       ToText(Json{{"generator", "tone"}, {"frequency", Num(horns[i])}, {"seconds", Num(0.7)}, {"amplitude", Num(0.4)}})});
    out.push_back({"prefabs/sounds/air_brake.json",
                   ToText(Json{{"generator", "noise"}, {"seconds", Num(0.4)}, {"amplitude", Num(0.25)}})});
}

}  // namespace citygen
