/*
 * Turns chained C++ calls into the JSON of scene and prefab files. Small functions return JSON for
 * values, references and single components, and three builders gather those pieces in separate
 * members until Build assembles them. A child object is built the moment it is attached, so the
 * tree is put together from the leaves up and nothing links back to a parent. Optional parts are
 * mostly left out of the output instead of being written with a default, so a missing key means
 * the setter was not called or was given its neutral value.
 */
#include "citygen/scene_kit.h"

namespace citygen {

bool IsScreenComponent(const std::string& type) {
    // The match is exact and case-sensitive, so a component renamed elsewhere must be renamed here
    // too or it slips past the filter.
    for (const char* t : {"StartScreen", "Startup", "FinishLevel", "DisableButtonWhenLevelsComplete", "SortOrderCanvas", "MinimapUI",
                          "GestureTarget", "MinimapController", "PickLevelUI", "Activator"})
        if (type == t) return true;
    return false;
}

namespace {

// With kScreenComponents true this is false for every component. Otherwise a component without a
// "type" key is kept, and one that has the key must hold a string there, or get throws.
bool Withheld(const Json& component) {
    return !kScreenComponents && component.contains("type") && IsScreenComponent(component["type"].get<std::string>());
}

}  // namespace

Json Vec(V3 v) { return Json::array({Num(v.x), Num(v.y), Num(v.z)}); }
Json Colour(Rgba c) {
    // Opaque colours shrink to three numbers: {1, 0.80, 0.15} gives three, while an alpha of 0.88
    // adds a fourth.
    if (c.a == 1) return Json::array({Num(c.r), Num(c.g), Num(c.b)});
    return Json::array({Num(c.r), Num(c.g), Num(c.b), Num(c.a)});
}
Json Ref(const std::string& id) { return Json{{"ref", id}}; }
Json Ref(const std::string& id, const std::string& component) { return Json{{"ref", id}, {"component", component}}; }
Json Asset(const std::string& path) { return Json{{"asset", path}}; }
Json Material(const std::string& name) { return Asset(std::string(kMaterials) + name + ".json"); }

Json Binding(const std::string& id, const std::string& component, const std::string& method) {
    return Json{{"target", Ref(id, component)}, {"method", method}};
}
Json Binding(const std::string& id, const std::string& component, const std::string& method, const Json& arg) {
    Json b = Binding(id, component, method);
    // Set even when the argument is 0 or false, so a binding with such an argument stays distinct
    // from one with none.
    b["arg"] = arg;
    return b;
}

Obj::Obj(std::string id, std::string name) : id_(std::move(id)) {
    // Reads id_ because the parameter id has already been moved from.
    header_["id"] = id_;
    header_["name"] = std::move(name);
}
Obj& Obj::Tag(const std::string& tag) {
    header_["tag"] = tag;
    return *this;
}
Obj& Obj::Layer(int layer) {
    header_["layer"] = layer;
    return *this;
}
Obj& Obj::Active(bool active) {
    header_["active"] = active;
    return *this;
}
Obj& Obj::Pos(V3 p) {
    // A zero position is skipped, not stored, so Pos({0, 0, 0}) does not undo an earlier non-zero
    // call.
    if (p.x != 0 || p.y != 0 || p.z != 0) transform_["position"] = Vec(p);
    return *this;
}
Obj& Obj::Euler(V3 e) {
    // Tests the values as Num returns them, the form that would be written, where Pos tests the
    // raw ones.
    if (Num(e.x) != 0 || Num(e.y) != 0 || Num(e.z) != 0) transform_["euler"] = Vec(e);
    return *this;
}
Obj& Obj::Scale(V3 s) {
    transform_["scale"] = Vec(s);
    return *this;
}
Obj& Obj::Add(Json component) {
    // A withheld component is dropped silently; any Ref or Binding that names it stays in the
    // output.
    if (!Withheld(component)) components_.push_back(std::move(component));
    return *this;
}
Obj& Obj::Child(Obj child) {
    // Stores a snapshot: changes made to the caller's object after this call do not reach the
    // parent.
    children_.push_back(child.Build());
    return *this;
}
Obj& Obj::Child(Json child) {
    children_.push_back(std::move(child));
    return *this;
}
Json Obj::Build() const {
    Json j = header_;
    if (!transform_.empty()) j["transform"] = transform_;
    if (!components_.empty()) j["components"] = components_;
    if (!children_.empty()) j["children"] = children_;
    return j;
}

UiObj::UiObj(std::string id, std::string name) : id_(std::move(id)) {
    header_["id"] = id_;
    header_["name"] = std::move(name);
}
UiObj& UiObj::Active(bool active) {
    header_["active"] = active;
    return *this;
}
UiObj& UiObj::Anchors(double minX, double minY, double maxX, double maxY) {
    rect_["anchorMin"] = Json::array({Num(minX), Num(minY)});
    rect_["anchorMax"] = Json::array({Num(maxX), Num(maxY)});
    return *this;
}
UiObj& UiObj::Pivot(double x, double y) {
    rect_["pivot"] = Json::array({Num(x), Num(y)});
    return *this;
}
UiObj& UiObj::At(double x, double y) {
    rect_["anchoredPosition"] = Json::array({Num(x), Num(y)});
    return *this;
}
UiObj& UiObj::Size(double w, double h) {
    rect_["sizeDelta"] = Json::array({Num(w), Num(h)});
    return *this;
}
UiObj& UiObj::Rotate(double degrees) {
    rect_["euler"] = Json::array({0, 0, Num(degrees)});
    return *this;
}
UiObj& UiObj::Add(Json component) {
    if (!Withheld(component)) components_.push_back(std::move(component));
    return *this;
}
UiObj& UiObj::Child(UiObj child) {
    children_.push_back(child.Build());
    return *this;
}
Json UiObj::Build() const {
    Json j = header_;
    // Written even when no rect setter was called, unlike the transform of Obj, so "rect" is
    // present in every UI object.
    j["rect"] = rect_;
    if (!components_.empty()) j["components"] = components_;
    if (!children_.empty()) j["children"] = children_;
    return j;
}

Instance::Instance(std::string prefab, std::string id, std::string name) : id_(std::move(id)) {
    j_["prefab"] = std::move(prefab);
    j_["id"] = id_;
    j_["name"] = std::move(name);
}
Instance& Instance::Active(bool active) {
    j_["active"] = active;
    return *this;
}
Instance& Instance::Pos(V3 p) {
    // Written even when zero, unlike Obj::Pos, so an instance can state the origin explicitly.
    transform_["position"] = Vec(p);
    return *this;
}
Instance& Instance::Euler(V3 e) {
    if (Num(e.x) != 0 || Num(e.y) != 0 || Num(e.z) != 0) transform_["euler"] = Vec(e);
    return *this;
}
Instance& Instance::Scale(V3 s) {
    transform_["scale"] = Vec(s);
    return *this;
}
Instance& Instance::Set(const std::string& innerId, const std::string& component, Json fields) {
    // Creates the entry for innerId on first use. Different components of one object accumulate,
    // but a second call for the same component replaces all its earlier fields instead of merging
    // them.
    set_[innerId][component] = std::move(fields);
    return *this;
}
Json Instance::Build() const {
    Json j = j_;
    if (!transform_.empty()) j["transform"] = transform_;
    if (!set_.empty()) j["set"] = set_;
    return j;
}

Json MeshFilter(const std::string& mesh) { return Json{{"type", "MeshFilter"}, {"mesh", Asset("builtin/" + mesh)}}; }

Json MeshRenderer(const std::string& material) {
    return Json{{"type", "MeshRenderer"}, {"sharedMaterials", Json::array({Material(material)})}};
}

Json FlatRenderer(const std::string& material) {
    Json r = MeshRenderer(material);
    r["castShadows"] = false;
    return r;
}

Json BoxCollider(V3 size, V3 center, bool trigger) {
    Json j{{"type", "BoxCollider"}};
    if (trigger) j["isTrigger"] = true;
    if (center.x != 0 || center.y != 0 || center.z != 0) j["center"] = Vec(center);
    j["size"] = Vec(size);
    return j;
}

Json RoadSurfaceCollider(double y, double thickness) {
    const double bottom = -0.1;  // world height of the slab's underside
    const double size = (kRoadSurfaceTop - bottom) / thickness;
    const double centre = ((kRoadSurfaceTop + bottom) / 2 - y) / thickness;
    return BoxCollider({1, size, 1}, {0, centre, 0});
}

Json Rigidbody(double mass, bool kinematic, V3 centerOfMass) {
    Json j{{"type", "Rigidbody"}, {"mass", Num(mass)}};
    if (kinematic) j["isKinematic"] = true;
    j["interpolation"] = "Interpolate";
    j["centerOfMass"] = Vec(centerOfMass);
    return j;
}

Json WheelCollider(double radius, double suspension, double spring, double damper, double friction) {
    return Json{{"type", "WheelCollider"},           {"radius", Num(radius)},           {"suspensionDistance", Num(suspension)},
                {"suspensionSpring", Num(spring)}, {"suspensionDamper", Num(damper)}, {"friction", Num(friction)},
                {"rollInfluence", Num(0.2)}};
}

Json Light(const std::string& type, Rgba colour, double intensity) {
    // The kind of light goes under "lightType" because "type" already names the component.
    return Json{{"type", "Light"}, {"lightType", type}, {"color", Colour(colour)}, {"intensity", Num(intensity)}};
}

Json Sun(Rgba colour, double intensity) {
    Json light = Light("Directional", colour, intensity);
    light["shadows"] = "Soft";
    light["shadowStrength"] = Num(0.7);
    return light;
}

Json Camera(double fov, double depth, bool orthographic, double orthographicSize, double farClip) {
    Json j{{"type", "Camera"}, {"depth", Num(depth)}};
    // Only the field of the chosen projection is written: fov is ignored for an orthographic
    // camera, orthographicSize for a perspective one.
    if (orthographic) {
        j["orthographic"] = true;
        j["orthographicSize"] = Num(orthographicSize);
    } else {
        j["fieldOfView"] = Num(fov);
    }
    j["farClipPlane"] = Num(farClip);
    return j;
}

Json AudioListener() { return Json{{"type", "AudioListener"}}; }

// Clips are bare names; folder and extension are added here. The default clip is not added to the
// list, so a caller that wants it there must include it in clips.
Json Animation(const std::string& defaultClip, const std::vector<std::string>& clips) {
    Json list = Json::array();
    for (const std::string& c : clips) list.push_back(Asset(std::string(kAnimations) + c + ".json"));
    return Json{{"type", "Animation"}, {"clip", Asset(std::string(kAnimations) + defaultClip + ".json")}, {"clips", list}};
}

}  // namespace citygen
