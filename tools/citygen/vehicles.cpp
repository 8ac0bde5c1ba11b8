// The vehicle templates of the driving scene and their showroom models.
//
// Every template puts its origin on the centre line at road level, kOriginBehindNose metres
// behind the nose (bay.h), so a spawn point in a bay suits every vehicle. The root is tagged
// "Player" and carries the rigid body, the body collider and the vehicle controller; the
// "Front" and "Back" marker cubes, the wheels and the looks hang below it. The city bus is the
// vehicle module's tuned bus (platform/vehicle/vehicle_controller.h); the midibus and the long
// bus scale its mass, torque and brakes with their length.
#include <cmath>
#include <string>

#include "citygen/content.h"
#include "citygen/garage_kit.h"
#include "citygen/scene_kit.h"

namespace citygen {

namespace {

constexpr double kWheelRadius = 0.5;
constexpr double kWheelMount = 0.72;  // top of the suspension travel above the origin
constexpr double kTrackInset = 0.225; // wheel centre in from the body side

Json Box(const std::string& id, const std::string& name, V3 pos, V3 size, const std::string& material) {
    return Obj(id, name).Pos(pos).Scale(size).Add(MeshFilter("cube")).Add(MeshRenderer(material)).Build();
}

double FrontAxle(const VehicleShape& v) { return kOriginBehindNose - v.frontOverhang; }
double RearAxle(const VehicleShape& v) { return FrontAxle(v) - v.wheelbase; }

Obj Looks(const VehicleShape& v, int paint) {
    const double nose = kOriginBehindNose, tail = nose - v.length, zc = nose - v.length / 2;
    const double belt = 1.05;  // top of the skirt, above the tyres
    const std::string colour = "bus_paint_" + std::to_string(paint);
    Obj looks("looks", "Looks");
    // The painted body over a narrower skirt, so the tyres show at the sides.
    looks.Child(Box("paint", "Body", {0, (belt + v.height) / 2, zc}, {v.width, v.height - belt, v.length}, colour));
    looks.Child(Box("skirt", "Skirt", {0, (kBodyBottom + belt) / 2, zc}, {v.width - 0.8, belt - kBodyBottom, v.length - 0.3}, colour));
    looks.Child(Box("windows", "Windows", {0, v.height - 0.8, zc}, {v.width + 0.02, 0.85, v.length - 1.4}, "bus_glass"));
    looks.Child(Box("windscreen", "Windscreen", {0, (belt + v.height) / 2 + 0.1, nose + 0.01}, {v.width - 0.2, v.height - belt - 0.5, 0.02},
                    "bus_glass"));
    looks.Child(Box("rear_window", "Rear Window", {0, v.height - 0.8, tail - 0.01}, {v.width - 0.4, 0.8, 0.02}, "bus_glass"));
    looks.Child(Box("sign", "Destination", {0, v.height - 0.22, nose + 0.02}, {v.width - 0.6, 0.25, 0.02}, "sign_amber"));
    looks.Child(Box("bumper_front", "Bumper", {0, 0.55, nose - 0.05}, {v.width, 0.3, 0.15}, "tyre"));
    looks.Child(Box("bumper_rear", "Bumper", {0, 0.55, tail + 0.05}, {v.width, 0.3, 0.15}, "tyre"));
    for (double side : {-1.0, 1.0}) {
        const std::string s = side < 0 ? "l" : "r";
        looks.Child(Box("head_" + s, "Headlight", {side * (v.width / 2 - 0.35), 0.85, nose + 0.02}, {0.35, 0.2, 0.02}, "light_white"));
        looks.Child(Box("tail_" + s, "Tail Light", {side * (v.width / 2 - 0.3), 1.2, tail - 0.02}, {0.25, 0.35, 0.02}, "light_red"));
    }
    looks.Child(Box("roof_unit", "Roof Unit", {0, v.height + 0.12, zc - v.length * 0.15}, {v.width - 0.7, 0.25, v.length * 0.35}, "shelter_frame"));
    return looks;
}

// An exterior mirror on an arm ahead of the front corner: dark housing, and glass (the
// built-in plane, which faces its local up) turned so that the driver's eye sees the road
// behind along that side. The glass is a mirror only in the driver's-seat view (the
// Activator below), where it is big enough to be worth a second render of the city.
constexpr double kMirrorSide = 0.22;   // out from the body side
constexpr double kMirrorAhead = 0.35;  // ahead of the nose
constexpr double kMirrorHeight = 2.4;  // at the driver's eye, above the minimap's corner
constexpr double kMirrorWidth = 0.26, kMirrorTall = 0.36;

V3 Normalised(V3 v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}

// Euler angles (degrees, y then x) that turn the local up onto the unit vector n.
V3 EulerTurningUpTo(V3 n) {
    const double pitch = -std::acos(n.y), s = std::sin(pitch);
    const double yaw = std::atan2(n.x / s, n.z / s);
    const double deg = 180.0 / 3.14159265358979323846;
    return {pitch * deg, yaw * deg, 0};
}

Obj ExteriorMirror(const std::string& side, double x, double nose, V3 eye) {
    const V3 at{x, kMirrorHeight, nose + kMirrorAhead};
    // The glass's normal halves the angle between the way back to the eye and the view it
    // should give: straight back, a little outward.
    const V3 toEye = Normalised({eye.x - at.x, eye.y - at.y, eye.z - at.z});
    const V3 behind = Normalised({x < 0 ? -0.12 : 0.12, 0, -1});
    const V3 n = Normalised({toEye.x + behind.x, toEye.y + behind.y, toEye.z + behind.z});
    const V3 euler = EulerTurningUpTo(n);
    Obj mirror("mirror_" + side, "Mirror");
    mirror.Layer(kDetailLayer).Pos(at).Euler(euler);
    // The plane is 10 m square: scaled to the glass. The housing sits just behind it.
    mirror.Child(Obj("mirror_housing_" + side, "Housing").Layer(kDetailLayer).Pos({0, -0.04, 0})
                     .Scale({kMirrorWidth + 0.05, 0.06, kMirrorTall + 0.05}).Add(MeshFilter("cube")).Add(MeshRenderer("mirror_housing")).Build());
    mirror.Child(Obj("mirror_glass_" + side, "Glass").Layer(kDetailLayer).Active(false)
                     .Scale({kMirrorWidth / 10, 1, kMirrorTall / 10}).Add(MeshFilter("plane")).Add(FlatRenderer("mirror_glass"))
                     .Add(Json{{"type", "MirrorReflection"}, {"m_TextureSize", 512}, {"m_ClipPlaneOffset", Num(0.02)}}).Build());
    return mirror;
}

// A tyre: an empty the controller moves onto the physics wheel, holding a cylinder on its side.
Obj Tyre(const std::string& id, V3 pos) {
    Obj t(id, "Tyre");
    t.Pos(pos);
    t.Child(Obj(id + "_mesh", "Mesh").Euler({0, 0, 90}).Scale({2 * kWheelRadius, 0.15, 2 * kWheelRadius}).Add(MeshFilter("cylinder")).Add(
        MeshRenderer("tyre")));
    return t;
}

// The object and everything under it in the detail layer: the bus's visible parts, which the
// map cameras leave out (the minimap marks the bus itself). Its colliders stay where they are.
Json InDetailLayer(Json object) {
    object["layer"] = kDetailLayer;
    if (object.contains("children"))
        for (Json& child : object["children"]) child = InDetailLayer(child);
    return object;
}

Json VehicleTemplate(const VehicleShape& v, int number) {
    const double nose = kOriginBehindNose, zc = nose - v.length / 2;
    const double scale = v.length / 12.0;
    const double mass = 12000 * scale;
    Obj root("vehicle", v.name);
    root.Tag("Player");
    root.Add(Rigidbody(mass, false, {0, 0.9, zc - 0.4}));
    root.Add(BoxCollider({v.width, v.height - kBodyBottom, v.length}, {0, kBodyBottom + (v.height - kBodyBottom) / 2, zc}));

    Json wheels = Json::array();
    const double x = v.width / 2 - kTrackInset;
    struct W {
        const char* id;
        double x, z;
        bool front;
    };
    const W layout[] = {{"wheel_fl", -x, FrontAxle(v), true},
                        {"wheel_fr", x, FrontAxle(v), true},
                        {"wheel_rl", -x, RearAxle(v), false},
                        {"wheel_rr", x, RearAxle(v), false}};
    for (const W& w : layout)
        wheels.push_back(Json{{"collider", Ref(w.id, "WheelCollider")},
                              {"model", Ref(std::string(w.id) + "_tyre")},
                              {"steer", w.front},
                              {"drive", !w.front},
                              {"handbrake", !w.front}});
    root.Add(Json{{"type", "VehicleController"},
                  {"wheels", wheels},
                  {"maxMotorTorque", Num(3600 * scale)},
                  {"maxSpeed", Num(v.maxSpeed)},
                  {"maxSteerAngle", Num(v.maxSteer)},
                  {"brakeTorque", Num(8000 * scale)},
                  {"handbrakeTorque", Num(12000 * scale)},
                  {"engineBrakeTorque", Num(600 * scale)}});
    // Engine note and horn; their clips are generated when none is given.
    // The kit's horn sounds the horn chosen in the garage on H; the vehicle's own horn stays
    // silent so that one press makes one sound.
    root.Add(Json{{"type", "VehicleAudio"}, {"hornVolume", 0}});
    AddDrivingKit(root, v, scale, 3600, 8000);

    // Seen from the driver's seat, the body and its dark glass would fill the view: they are
    // hidden in first person, and the exterior mirrors' glass reflects only there.
    Json modes = Json::array();
    for (const char* mode : {"Chase", "FirstPerson", "Wheel", "Fixed", "Cinematic", "TopDown"}) {
        const bool inside = std::string(mode) == "FirstPerson";
        modes.push_back(Json{{"mode", mode},
                             {"objects", Json::array({Json{{"enable", !inside},
                                                           {"parts", Json::array({Ref("paint"), Ref("windows"), Ref("windscreen"), Ref("sign")})}},
                                                      Json{{"enable", inside},
                                                           {"parts", Json::array({Ref("mirror_glass_l"), Ref("mirror_glass_r")})}}})}});
    }
    root.Add(Json{{"type", "Activator"}, {"activators", modes}});
    root.Child(InDetailLayer(Looks(v, number % 3).Build()));
    const V3 eye{kDriverEye[0], kDriverEye[1], kDriverEye[2]};
    for (double side : {-1.0, 1.0})
        root.Child(ExteriorMirror(side < 0 ? "l" : "r", side * (v.width / 2 + kMirrorSide), nose, eye).Build());
    root.Child(InDetailLayer(VehicleParts(v, number).Build()));
    root.Child(Obj("front", "Front").Tag("Front").Pos({0, kMarkerHeight, nose - kMarkerInset}).Add(
        BoxCollider({kMarkerSize, kMarkerSize, kMarkerSize}, {}, true)));
    root.Child(Obj("back", "Back").Tag("Back").Pos({0, kMarkerHeight, nose - v.length + kMarkerInset}).Add(
        BoxCollider({kMarkerSize, kMarkerSize, kMarkerSize}, {}, true)));
    for (const W& w : layout) {
        // Each wheel lays skid marks on the road while it slides sideways.
        root.Child(Obj(w.id, "Wheel")
                       .Pos({w.x, kWheelMount, w.z})
                       .Add(WheelCollider(kWheelRadius, 0.3, 350000 * scale, 26000 * scale, 1.0))
                       .Add(SkidMarksC(w.id)));
        root.Child(InDetailLayer(Tyre(std::string(w.id) + "_tyre", {w.x, kWheelRadius, w.z}).Build()));
    }
    return root.Build();
}

Json ShowroomModel(const VehicleShape& v, int number) {
    Obj root("model", v.name);
    root.Child(Looks(v, number % 3));
    root.Child(VehicleParts(v, number));
    const double x = v.width / 2 - kTrackInset;
    int i = 0;
    for (double z : {FrontAxle(v), RearAxle(v)})
        for (double side : {-x, x}) root.Child(Tyre("tyre" + std::to_string(i++), {side, kWheelRadius, z}));
    return root.Build();
}

}  // namespace

Json SkidMarksC(const std::string& wheelId) {
    return Json{{"type", "SkidMarks"},
                {"CorrespondingCollider", Ref(wheelId, "WheelCollider")},
                {"skidMarkPrefab", Asset("prefabs/skid_mark.json")},
                {"roadFX", Asset("prefabs/skid_dust.json")}};
}

Json CityBusObject() { return VehicleTemplate(VehicleShapes()[0], 0); }

std::string VehiclePrefab(const VehicleShape& v) { return "prefabs/" + v.id + ".json"; }
std::string ShowroomPrefab(const VehicleShape& v) { return "prefabs/" + v.id + "_showroom.json"; }

void AddVehiclePrefabs(std::vector<ContentFile>& out) {
    const auto& shapes = VehicleShapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        out.push_back({VehiclePrefab(shapes[i]), ToText(VehicleTemplate(shapes[i], static_cast<int>(i)))});
        out.push_back({ShowroomPrefab(shapes[i]), ToText(ShowroomModel(shapes[i], static_cast<int>(i)))});
    }
}

}  // namespace citygen
