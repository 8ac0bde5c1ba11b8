/*
 * Binds the render components to the type registry and the asset database, and gives the small
 * panel components their behaviour. Reflect functions pair field names with members, and
 * RegisterRenderTypes pairs type names with classes. An asset loader receives two paths: the first
 * is the one it opens, the second picks the format and names the asset. The material loader goes
 * back to the same database for its textures, so loading a material can run the texture loader
 * too. Bad input ends in a std::runtime_error thrown out of the loader.
 */
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/assets.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"  // Reflector::Base needs Routine complete
#include "platform/render/render.h"
#include "platform/ui/rect_transform.h"

namespace engine {

void RawImage::Reflect(Reflector<RawImage>& r) {
    r.Base<Graphic>();
    r.Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
}

void CameraViewer::Reflect(Reflector<CameraViewer>& r) { r.Field("camera", &CameraViewer::camera); }

void CameraViewer::OnEnable() {
    if (Camera* c = camera.get()) c->SetEnabled(true);
}

// No count of viewers is kept: the camera follows whichever viewer changed last, so give a camera
// one viewer only.
void CameraViewer::OnDisable() {
    if (Camera* c = camera.get()) c->SetEnabled(false);
}

void RenderTextureFit::Reflect(Reflector<RenderTextureFit>& r) { r.Field("maxSize", &RenderTextureFit::maxSize); }

void RenderTextureFit::LateUpdate() {
    auto* image = GetComponent<RawImage>();
    auto* rect = GetComponent<RectTransform>();
    // The cast gives null for a texture that is not a render texture, so a RawImage showing an
    // image file is left alone.
    auto* texture = image ? dynamic_cast<RenderTexture*>(image->texture.get()) : nullptr;
    if (!texture || !rect) return;
    const Rect shown = rect->worldRect();
    // A maxSize of zero or less counts as 1, which keeps the clamp's upper end from falling below
    // its lower end.
    const int limit = Mathf::Max(maxSize, 1);
    // With maxSize 2048, a panel 2500 wide gives 2048 and one collapsed to 0 gives 1, so the
    // texture never gets an empty side.
    const int w = Mathf::Clamp(Mathf::RoundToInt(shown.width), 1, limit);
    const int h = Mathf::Clamp(Mathf::RoundToInt(shown.height), 1, limit);
    texture->SetSize(w, h);  // nothing happens unless the size differs
}

void RegisterRenderTypes(TypeRegistry& types) {
    types.Register<Camera>("Camera");
    types.Register<Skybox>("Skybox");
    types.Register<FlareLayer>("FlareLayer");
    types.Register<MeshFilter>("MeshFilter");
    types.Register<MeshRenderer>("MeshRenderer");
    types.Register<Light>("Light");
    types.Register<SceneRenderSettings>("SceneRenderSettings");
    types.Register<SunShafts>("SunShafts");
    types.Register<Bloom>("Bloom");
    types.Register<RawImage>("RawImage");
    types.Register<CameraViewer>("CameraViewer");
    types.Register<RenderTextureFit>("RenderTextureFit");
}

namespace {

// A file that cannot be opened throws instead of reading as empty; a file that is really empty
// gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open '" + path + "'");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The size test has to come first: with a text shorter than the suffix, the unsigned subtraction
// would wrap round. Case counts, so ".OBJ" does not match ".obj".
bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::unique_ptr<RenderTexture> RenderTextureFromJson(const std::string& text, const std::string& origin) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(origin + ": not valid JSON: " + e.what());
    }
    if (!j.is_object()) throw std::runtime_error(origin + ": expected an object");
    // These are the defaults, in the order of keys below, and a field left out keeps its own:
    // {"width": 512} gives 512 × 256 with depth 24.
    int size[3] = {256, 256, 24};
    const char* keys[3] = {"width", "height", "depth"};
    for (auto& [key, value] : j.items()) {
        // Finds the field's index in keys, which is also its index in size; "depth" stops at 2.
        // Reaching 3 means an unknown name, refused so that a misspelt field does not quietly
        // leave its default in place.
        int k = 0;
        while (k < 3 && key != keys[k]) ++k;
        if (k == 3) throw std::runtime_error(origin + ": unknown field '" + key + "'");
        // The type is tested before the value is read, so text or 256.0 gets this message, with
        // the field's name in it, and not the JSON library's own exception. Zero passes.
        if (!value.is_number_integer() || value.get<int>() < 0)
            throw std::runtime_error(origin + ": field '" + key + "': expected a whole number of pixels");
        size[k] = value.get<int>();
    }
    auto rt = std::make_unique<RenderTexture>(size[0], size[1], size[2]);
    rt->name = origin;
    return rt;
}

}  // namespace

void RegisterRenderAssetLoaders(AssetDatabase& assets) {
    assets.RegisterLoader<Mesh>([](const std::string& full, const std::string& path) -> std::unique_ptr<Mesh> {
        static const std::pair<const char*, PrimitiveType> builtins[] = {
            {"builtin/cube", PrimitiveType::Cube},         {"builtin/plane", PrimitiveType::Plane},
            {"builtin/quad", PrimitiveType::Quad},         {"builtin/cylinder", PrimitiveType::Cylinder},
            {"builtin/sphere", PrimitiveType::Sphere},     {"builtin/capsule", PrimitiveType::Capsule},
            {"builtin/icosphere", PrimitiveType::Icosphere}};
        for (auto& [name, type] : builtins)
            if (path == name) return Mesh::CreatePrimitive(type);
        // Matches only at the very start of the path. It stops a misspelt built-in here, where
        // "builtin/cone.obj" would otherwise go on to the .obj loader.
        if (path.rfind("builtin/", 0) == 0) throw std::runtime_error("no built-in mesh is named '" + path + "'");
        if (EndsWith(path, ".obj")) return Mesh::LoadObj(full);
        throw std::runtime_error("meshes are built-in primitives or .obj files");
    });
    assets.RegisterLoader<Texture>([](const std::string& full, const std::string& path) -> std::unique_ptr<Texture> {
        if (EndsWith(path, ".json")) return RenderTextureFromJson(ReadText(full), path);
        auto t = Texture2D::FromFile(full);
        t->name = path;
        return t;
    });
    // The material loader runs after this function has returned, so it captures a pointer by
    // value; the database must stay at this address for as long as the loader can be called.
    AssetDatabase* db = &assets;
    assets.RegisterLoader<Material>([db](const std::string& full, const std::string& path) {
        auto m = Material::FromJson(ReadText(full), path, [db](const std::string& texturePath) {
            return db->Load<Texture>(texturePath);
        });
        // A name the material already has wins; the path is only the fallback.
        if (m->name.empty()) m->name = path;
        return m;
    });
}

}  // namespace engine
