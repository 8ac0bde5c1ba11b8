// Materials and animation clips of the generated content.
#include <string>
#include <vector>

#include "citygen/content.h"
#include "citygen/scene_kit.h"

namespace citygen {

namespace {

// One row of the material table, which AddMaterials turns into one JSON file. Adding a row is
// enough to generate another material.
struct MaterialDef {
    // Also the file's stem, so it must be unique in the table. After a rename the old file stays
    // on disk, because writing creates or overwrites files and removes none.
    const char* name;
    const char* shader;
    // Rows with a Transparent shader give a fourth value, such as 0.4 for the shelter glass; the
    // others give three.
    Rgba colour;
};

// Flat colours: the city is drawn from primitives, so hue carries what textures would.
const MaterialDef kMaterialDefs[] = {
    {"asphalt", "Standard", {0.22, 0.22, 0.24}},
    {"asphalt_bay", "Standard", {0.30, 0.30, 0.34}},
    {"pavement", "Standard", {0.62, 0.62, 0.60}},
    {"grass", "Standard", {0.33, 0.55, 0.25}},
    {"line_white", "Unlit/Color", {0.92, 0.92, 0.90}},
    // The bay marking: each stop's renderer takes its own copy and turns it green while the
    // parking countdown runs.
    {"bay_marking", "Standard", {1, 1, 1}},
    {"building_0", "Standard", {0.78, 0.70, 0.58}},
    {"building_1", "Standard", {0.60, 0.64, 0.70}},
    {"building_2", "Standard", {0.72, 0.55, 0.48}},
    {"building_3", "Standard", {0.85, 0.82, 0.74}},
    {"building_4", "Standard", {0.52, 0.56, 0.50}},
    {"roof", "Standard", {0.35, 0.30, 0.30}},
    {"trunk", "Standard", {0.40, 0.28, 0.16}},
    {"leaves", "Standard", {0.20, 0.45, 0.18}},
    {"shelter_frame", "Standard", {0.25, 0.30, 0.35}},
    {"shelter_glass", "Transparent/Diffuse", {0.60, 0.80, 0.90, 0.4}},
    {"sign", "Standard", {0.10, 0.35, 0.75}},
    {"skin", "Standard", {0.85, 0.68, 0.55}},
    {"shirt_0", "Standard", {0.80, 0.20, 0.20}},
    {"shirt_1", "Standard", {0.20, 0.35, 0.80}},
    {"shirt_2", "Standard", {0.90, 0.75, 0.20}},
    {"shirt_3", "Standard", {0.25, 0.65, 0.30}},
    {"marker_point", "Unlit/Color", {1, 1, 1}},
    {"marker_forward", "Unlit/Color", {1, 0.80, 0}},
    {"marker_backward", "Unlit/Color", {1, 0.30, 0.10}},
    {"marker_start", "Unlit/Color", {0.10, 0.80, 0.20}},
    {"marker_end", "Unlit/Color", {0.90, 0.10, 0.10}},
    {"start_icon", "Self-Illumin/Diffuse", {1, 0.85, 0.10}},
    {"guide_beacon", "Transparent/Diffuse", {1, 0.85, 0.20, 0.5}},
    {"bus_paint_0", "Standard", {0.85, 0.15, 0.12}},
    {"bus_paint_1", "Standard", {0.10, 0.45, 0.80}},
    {"bus_paint_2", "Standard", {0.15, 0.60, 0.30}},
    {"bus_glass", "Standard", {0.12, 0.16, 0.22}},
    {"tyre", "Standard", {0.08, 0.08, 0.08}},
    {"chrome", "Standard", {0.78, 0.80, 0.84}},
    {"sign_amber", "Self-Illumin/Diffuse", {1, 0.65, 0.1}},
    {"light_white", "Self-Illumin/Diffuse", {1, 1, 0.92}},
    {"light_red", "Self-Illumin/Diffuse", {0.9, 0.05, 0.05}},
    {"showroom_floor", "Standard", {0.45, 0.45, 0.48}},
    // Mirrors multiply what they reflect by their colour: a dark, polished floor and clear glass.
    {"showroom_floor_polished", "FX/MirrorReflection", {0.42, 0.42, 0.46}},
    {"mirror_glass", "FX/MirrorReflection", {0.92, 0.94, 0.96}},
    {"mirror_housing", "Standard", {0.06, 0.06, 0.07}},
};

// Builds the root object of a clip. The fields are written in the order listed here, because Json
// keeps insertion order, so reordering them changes every clip file. The tracks must already be an
// array, which is why callers wrap even a single track in Json::array.
Json ClipFile(const std::string& name, const std::string& wrap, const Json& tracks) {
    return Json{{"name", name}, {"wrapMode", wrap}, {"tracks", tracks}};
}

// Turns time and value pairs into a track's key list. Keys stay in the order given, since nothing
// sorts them, so list them by rising time. Times pass through Num, so 1.0 is written as 1.
Json Keys(std::initializer_list<std::pair<double, V3>> keys) {
    // Starting from an explicit array makes an empty list come out as [] instead of null.
    Json out = Json::array();
    for (auto& [t, v] : keys) out.push_back(Json{{"time", Num(t)}, {"value", Vec(v)}});
    return out;
}

}  // namespace

// Appends one file per table row, in table order, and then the sky; entries already in the list
// are kept.
void AddMaterials(std::vector<ContentFile>& out) {
    for (const MaterialDef& m : kMaterialDefs) {
        Json j{{"shader", m.shader}, {"color", Colour(m.colour)}};
        // The name is joined directly to the folder constant, so any separator has to come from
        // that constant.
        out.push_back({std::string(kMaterials) + m.name + ".json", ToText(j)});
    }
    // The sky has two named colours where a table row has a single one, so it is built by hand.
    Json sky{{"shader", "Skybox/Procedural"},
             {"colors", {{"_SkyTint", Colour({0.36, 0.56, 0.88})}, {"_HorizonColor", Colour({0.80, 0.87, 0.95})}}}};
    out.push_back({std::string(kMaterials) + "sky.json", ToText(sky)});
}

// Appends three looping clips. Each track's last key repeats its first, so the loop restarts
// without a jump: idle leans to 3 at 1.2 s, to -3 at 3.6 s, and is back at 0 at 4.8 s.
void AddAnimations(std::vector<ContentFile>& out) {
    // A waiting passenger's figure (the "Figure" child of a passenger) shifts its weight while
    // idle and jumps or waves while celebrating.
    Json idle = ClipFile("idle", "Loop",
                         Json::array({Json{{"path", "Figure"},
                                           {"property", "localRotation"},
                                           {"keys", Keys({{0, {0, 0, 0}}, {1.2, {0, 0, 3}}, {2.4, {0, 0, 0}}, {3.6, {0, 0, -3}},
                                                          {4.8, {0, 0, 0}}})}}}));
    // The figure peaks at 0.35 after 0.25 s and lands at 0.5 s. The extra ground key at 0.8 s adds
    // a 0.3 s rest before the next jump.
    Json jump = ClipFile("celebration2", "Loop",
                         Json::array({Json{{"path", "Figure"},
                                           {"property", "localPosition"},
                                           {"keys", Keys({{0, {0, 0, 0}}, {0.25, {0, 0.35, 0}}, {0.5, {0, 0, 0}}, {0.8, {0, 0, 0}}})}}}));
    // Two tracks drive the same figure and both last 1.0 s, which keeps them in step across loops:
    // one swing from -25 to 25 and back goes with two hops of 0.15, landing at 0.5 s as the turn
    // reverses.
    Json wave = ClipFile("celebration3", "Loop",
                         Json::array({Json{{"path", "Figure"},
                                           {"property", "localRotation"},
                                           {"keys", Keys({{0, {0, -25, 0}}, {0.5, {0, 25, 0}}, {1.0, {0, -25, 0}}})}},
                                      Json{{"path", "Figure"},
                                           {"property", "localPosition"},
                                           {"keys", Keys({{0, {0, 0, 0}}, {0.25, {0, 0.15, 0}}, {0.5, {0, 0, 0}}, {0.75, {0, 0.15, 0}},
                                                          {1.0, {0, 0, 0}}})}}}));
    // The file names are spelled out apart from the names inside the clips, so change both
    // together.
    out.push_back({std::string(kAnimations) + "idle.json", ToText(idle)});
    out.push_back({std::string(kAnimations) + "celebration2.json", ToText(jump)});
    out.push_back({std::string(kAnimations) + "celebration3.json", ToText(wave)});
}

}  // namespace citygen
