// Building blocks of scene and prefab files: objects with their transforms, references, and one
// small function per component kind, so that each kind's field names live in one place and
// follow that component's Reflect list.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "citygen/json_out.h"

namespace citygen {

// Whether the interface screens' components are registered by the game: the minimap and its
// controller, the route picker, the drag surface, the title screen and its start-up switch, the
// finish panels' texts, the next-level lock, the pausing canvases and the vehicles' camera-mode
// switchers. While false, the scenes are
// written without them (their panels, buttons and texts stay, as plain widgets) so that the
// scenes load; set it true once they are registered, and regenerate.
constexpr bool kScreenComponents = true;
bool IsScreenComponent(const std::string& type);

// Where the generated assets live under the asset root.
constexpr const char* kMaterials = "prefabs/materials/";
constexpr const char* kAnimations = "prefabs/animations/";

struct V3 {
    double x = 0, y = 0, z = 0;
};
struct Rgba {
    double r = 1, g = 1, b = 1, a = 1;
};

Json Vec(V3 v);
Json Colour(Rgba c);
Json Ref(const std::string& id);
Json Ref(const std::string& id, const std::string& component);
Json Asset(const std::string& path);
Json Material(const std::string& name);  // {"asset": "prefabs/materials/NAME.json"}
// A button, toggle or other event binding: {"target": ..., "method": M[, "arg": A]}.
Json Binding(const std::string& id, const std::string& component, const std::string& method);
Json Binding(const std::string& id, const std::string& component, const std::string& method, const Json& arg);

// A scene object under construction.
class Obj {
public:
    Obj(std::string id, std::string name);
    Obj& Tag(const std::string& tag);
    Obj& Layer(int layer);
    Obj& Active(bool active);
    Obj& Pos(V3 p);
    Obj& Euler(V3 e);
    Obj& Scale(V3 s);
    Obj& Add(Json component);
    Obj& Child(Obj child);
    Obj& Child(Json child);
    Json Build() const;
    const std::string& id() const { return id_; }

private:
    std::string id_;
    Json header_ = Json::object();
    Json transform_ = Json::object();
    Json components_ = Json::array();
    Json children_ = Json::array();
};

// A UI object: a rect transform instead of a transform.
class UiObj {
public:
    UiObj(std::string id, std::string name);
    UiObj& Active(bool active);
    // Anchors and pivot in 0…1 of the parent; position and size in canvas units.
    UiObj& Anchors(double minX, double minY, double maxX, double maxY);
    UiObj& Pivot(double x, double y);
    UiObj& At(double x, double y);
    UiObj& Size(double w, double h);
    UiObj& Rotate(double degrees);  // about the screen normal
    UiObj& Add(Json component);
    UiObj& Child(UiObj child);
    Json Build() const;
    const std::string& id() const { return id_; }

private:
    std::string id_;
    Json header_ = Json::object();
    Json rect_ = Json::object();
    Json components_ = Json::array();
    Json children_ = Json::array();
};

// A prefab instance: {"prefab": path, "id", "name", "transform", "set"}.
class Instance {
public:
    Instance(std::string prefab, std::string id, std::string name);
    Instance& Active(bool active);
    Instance& Pos(V3 p);
    Instance& Euler(V3 e);
    Instance& Scale(V3 s);
    // Fields of a component on an object of the prefab ("" is the prefab's root).
    Instance& Set(const std::string& innerId, const std::string& component, Json fields);
    Json Build() const;
    const std::string& id() const { return id_; }

private:
    std::string id_;
    Json j_ = Json::object();
    Json transform_ = Json::object();
    Json set_ = Json::object();
};

// ---- components --------------------------------------------------------------------------------

Json MeshFilter(const std::string& mesh);  // "cube", "cylinder", "sphere", "icosphere", "plane", "quad"
Json MeshRenderer(const std::string& material);
// For what lies flat on the ground (roads, pavements, markings): it receives shadows but casts
// none, which would only fall on itself and costs the shadow pass most of its pixels.
Json FlatRenderer(const std::string& material);
Json BoxCollider(V3 size, V3 center = {}, bool trigger = false);
// What a wheel stands on where it drives on a road: a slab under a flat road piece (a unit cube
// scaled to `thickness` metres and placed `y` above the ground) from a little below the ground
// to kRoadSurfaceTop above it. The road piece is drawn a few centimetres higher than that, so
// that it never fights the grass for depth; the wheels stay at ground level, as on the grass,
// and the step between the two is too small for a suspension to feel. It lets what looks at a
// wheel's ground (skid marks raising dust on "Road") tell the road from the grass.
constexpr double kRoadSurfaceTop = 0.002;
Json RoadSurfaceCollider(double y, double thickness);
Json Rigidbody(double mass, bool kinematic = false, V3 centerOfMass = {});
Json WheelCollider(double radius, double suspension, double spring, double damper, double friction);
Json Light(const std::string& type, Rgba colour, double intensity);
// The scene's directional light, casting soft shadows at two thirds strength (the ambient light
// stands for the sky's light that still reaches a shadow).
Json Sun(Rgba colour, double intensity);
Json Camera(double fov, double depth, bool orthographic = false, double orthographicSize = 5, double farClip = 1000);
Json AudioListener();
Json Animation(const std::string& defaultClip, const std::vector<std::string>& clips);

}  // namespace citygen
