#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world.h"  // Ray
#include "platform/render/cull_index.h"
#include "platform/render/light.h"
#include "platform/render/quality.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"

namespace engine {

namespace {

std::vector<Camera*>& Registry() {
    static std::vector<Camera*> list;
    return list;
}
Camera* g_current = nullptr;
int g_renderDepth = 0;
// Reflections of reflections end here; one level is what mirrors need.
constexpr int kMaxRenderDepth = 4;
constexpr int kMaxShaderPointLights = 8;
constexpr int kMaxShaderDirectionalLights = 4;

float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Frustum planes (a, b, c, d), inside where a x + b y + c z + d >= 0, from a clip matrix.
struct Frustum {
    Vector4 planes[6];
    explicit Frustum(const Matrix4x4& m) {
        Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
    }
    CullIndex::Overlap Classify(const Bounds& b) const {
        bool inside = true;
        for (const Vector4& p : planes) {
            float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
            float r = Mathf::Abs(p.x) * b.extents.x + Mathf::Abs(p.y) * b.extents.y + Mathf::Abs(p.z) * b.extents.z;
            if (d + r < 0) return CullIndex::Overlap::Outside;
            inside = inside && d - r >= 0;
        }
        return inside ? CullIndex::Overlap::Inside : CullIndex::Overlap::Partly;
    }
    bool Touches(const Bounds& b) const { return Classify(b) != CullIndex::Overlap::Outside; }
};


// One item per drawable sub-mesh of `r` (sub-mesh i with material i, the last one repeating),
// filled in by `make(sub, material)`; `keep(material)` may leave materials out.
template <class Keep, class Make>
void AddItems(Renderer& r, Mesh& mesh, std::vector<DrawItem>& out, Keep&& keep, Make&& make) {
    const int slots = static_cast<int>(r.sharedMaterials.size());
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
        Material* m = r.sharedMaterials[static_cast<size_t>(Mathf::Min(sub, slots - 1))].get();
        if (m && keep(*m) && !mesh.GetTriangles(sub).empty()) out.push_back(make(sub, m));
    }
}

// Cuts items [begin, end) into batches of neighbours that `same(first, other)` accepts.
template <class Same>
void AppendBatches(const std::vector<DrawItem>& items, int begin, int end, std::vector<DrawBatch>& out, Same&& same) {
    for (int i = begin; i < end;) {
        int j = i + 1;
        while (j < end && same(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)])) ++j;
        out.push_back({i, j - i});
        i = j;
    }
}

void CallWillRender(Component& c) {
    if (Engine* e = Engine::TryGet()) {
        e->InvokeGuarded(c, "OnWillRenderObject", [&c] { c.OnWillRenderObject(); });
        return;
    }
    try {
        c.OnWillRenderObject();
    } catch (const std::exception& ex) {
        Debug::LogError(c.name() + " (" + c.TypeName() + ").OnWillRenderObject: " + ex.what());
    }
}

}  // namespace

void Camera::Reflect(Reflector<Camera>& r) {
    r.Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("rect", &Camera::rect)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("targetTexture", &Camera::targetTexture)
        .Field("renderInterval", &Camera::renderInterval)
        .Field("mapResolution", &Camera::mapResolution);
}

void Skybox::Reflect(Reflector<Skybox>& r) { r.Field("material", &Skybox::material); }

// ---- registry ---------------------------------------------------------------------------------

void Camera::OnEnable() {
    if (registrySlot_ >= 0) return;
    registrySlot_ = static_cast<int>(Registry().size());
    Registry().push_back(this);
}

void Camera::OnDisable() {
    Unregister();
    // A camera switched off may stay off: its map goes, and the next render draws a new one.
    map_.reset();
}
Camera::Camera() = default;
Camera::~Camera() { Unregister(); }

void Camera::Unregister() {
    if (registrySlot_ < 0) return;
    // Erase rather than swap, so allCameras and main keep the enable order.
    auto& list = Registry();
    list.erase(list.begin() + registrySlot_);
    for (size_t i = static_cast<size_t>(registrySlot_); i < list.size(); ++i) list[i]->registrySlot_ = static_cast<int>(i);
    registrySlot_ = -1;
    if (g_current == this) g_current = nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return Registry(); }
Camera* Camera::current() { return g_current; }
Camera* Camera::main() {
    for (Camera* c : Registry())
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

// ---- geometry ---------------------------------------------------------------------------------

Rect Camera::pixelRect() const {
    float w = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width());
    float h = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height());
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, Mathf::Max(x1 - x0, 0.0f) * w, Mathf::Max(y1 - y0, 0.0f) * h};
}
int Camera::pixelWidth() const { return Mathf::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return Mathf::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
    if (customAspect_) return aspect_;
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}
void Camera::SetAspect(float a) {
    aspect_ = a;
    customAspect_ = true;
}
void Camera::ResetAspect() { customAspect_ = false; }

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (customView_) return viewMatrix_;
    // Scale is ignored: a camera under a scaled parent still sees the world at its true size.
    Matrix4x4 v = Matrix4x4::Rotate(Quaternion::Inverse(transform().rotation())) * Matrix4x4::Translate(-transform().position());
    v.SetRow(2, -v.GetRow(2));
    return v;
}
void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
    viewMatrix_ = m;
    customView_ = true;
}
void Camera::ResetWorldToCameraMatrix() { customView_ = false; }

Matrix4x4 Camera::projectionMatrix() const {
    if (customProjection_) return projection_;
    float a = aspect();
    float n = nearClipPlane, f = Mathf::Max(farClipPlane, nearClipPlane + 1e-3f);
    if (orthographic) return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
    return Matrix4x4::Perspective(fieldOfView, a, n, f);
}
void Camera::SetProjectionMatrix(const Matrix4x4& m) {
    projection_ = m;
    customProjection_ = true;
}
void Camera::ResetProjectionMatrix() { customProjection_ = false; }

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
    // Lengyel's oblique near plane: move the near plane onto clipPlane and keep the far plane
    // as close to the old one as the new near plane allows.
    Matrix4x4 p = projectionMatrix();
    auto sgn = [](float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); };
    Vector4 q = p.inverse() * Vector4{sgn(clipPlane.x), sgn(clipPlane.y), 1.0f, 1.0f};
    float dot = Vector4::Dot(clipPlane, q);
    if (Mathf::Abs(dot) < 1e-12f) return p;
    Vector4 c = clipPlane * (2.0f / dot);
    p.SetRow(2, c - p.GetRow(3));
    return p;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}
Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
    Matrix4x4 inv = (projectionMatrix() * worldToCameraMatrix()).inverse();
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1;
    Vector3 nearP = inv.MultiplyPoint({nx, ny, -1});
    Vector3 farP = inv.MultiplyPoint({nx, ny, 1});
    Ray ray;
    ray.origin = nearP;
    ray.direction = (farP - nearP).normalized();
    return ray;
}
Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
    Matrix4x4 view = worldToCameraMatrix();
    Vector4 viewP = view * Vector4{p.x, p.y, p.z, 1};
    Vector4 clip = projectionMatrix() * viewP;
    float w = Mathf::Abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -viewP.z};
}
Vector3 Camera::WorldToScreenPoint(const Vector3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    Matrix4x4 invP = projectionMatrix().inverse();
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1;
    Vector3 nearV = invP.MultiplyPoint({nx, ny, -1});
    Vector3 farV = invP.MultiplyPoint({nx, ny, 1});
    float span = farV.z - nearV.z;
    float t = Mathf::Abs(span) > 1e-12f ? (-v.z - nearV.z) / span : 0;
    Vector3 pointV = Vector3::LerpUnclamped(nearV, farV, t);
    return worldToCameraMatrix().inverse().MultiplyPoint(pointV);
}
Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

// ---- rendering --------------------------------------------------------------------------------

void Camera::Render() {
    if (MapApplies()) {
        RenderFromMap();
        return;
    }
    RenderView();
}

void Camera::RenderView() {
    if (g_renderDepth >= kMaxRenderDepth) {
        Debug::LogError("Camera '" + name() + "': Render called " + std::to_string(kMaxRenderDepth) +
                        " levels deep inside other renders; this render is skipped");
        return;
    }
    RenderBackend& backend = RenderBackend::Active();
    // Objects do not move while cameras render, so nested renders reuse the outer one's matrices.
    unsigned stamp = g_renderDepth == 0 ? Renderer::NextRenderStamp() : Renderer::RenderStamp();
    struct Scope {
        Camera* previous;
        explicit Scope(Camera* self) : previous(g_current) {
            g_current = self;
            ++g_renderDepth;
        }
        ~Scope() {
            g_current = previous;
            --g_renderDepth;
        }
    } scope(this);

    CameraRenderData data;
    data.camera = this;
    data.target = targetTexture.get();
    if (data.target) data.target->Create();
    data.pixelRect = pixelRect();
    data.view = worldToCameraMatrix();
    data.projection = projectionMatrix();
    data.position = data.view.inverse().MultiplyPoint3x4({});
    Frustum frustum(data.projection * data.view);

    // 1. Cull. Nothing runs callbacks here, so the index cannot change under the query. Without
    // a draw list (headless) only renderers with a callback to call are taken out of the index.
    const bool drawing = backend.wantsDrawList();
    const unsigned mask = static_cast<unsigned>(cullingMask);
    std::vector<Ref<Renderer>> visible;
    std::vector<bool> callback;
    CullIndex& index = CullIndex::Instance();
    index.Query(
        stamp, !drawing, [&frustum](const Bounds& b) { return frustum.Classify(b); },
        [&](CullIndex::Member& m) {
            if (!(mask & m.layerBit) || !m.hasMesh || !(drawing || m.wantsCallback)) return;
            Renderer* r = m.renderer;
            if (!r->mesh() || !r->sharedMaterial()) return;
            visible.emplace_back(r);
            callback.push_back(m.wantsCallback);
        });

    // 2. OnWillRenderObject, before anything is drawn. A callback may render another camera,
    // destroy or disable things, or add components: every step re-checks what it holds.
    for (size_t v = 0; v < visible.size(); ++v) {
        if (!callback[v]) continue;
        Ref<Renderer>& ref = visible[v];
        Renderer* r = ref.get();
        if (!r) continue;
        GameObject& go = r->gameObject();
        size_t count = go.components().size();
        bool stillWanted = false;
        for (size_t i = 0; i < count && i < go.components().size(); ++i) {
            Component* c = go.components()[i].get();
            if (c->wantsWillRenderObject() && c->isActiveAndEnabled()) CallWillRender(*c);
            if (!ref) break;
            stillWanted = stillWanted || c->wantsWillRenderObject();
        }
        if (Renderer* alive = ref.get()) index.SetWantsCallback(*alive, stillWanted);
    }

    if (!drawing) return;

    // 3. Draw list. Settings are read after the callbacks, which may have changed them.
    data.clearFlags = clearFlags;
    data.backgroundColor = backgroundColor;
    data.invertCulling = GL::invertCulling();
    if (clearFlags == CameraClearFlags::Skybox) {
        Skybox* own = GetComponent<Skybox>();
        Material* sky = own && own->isActiveAndEnabled() ? own->material.get() : nullptr;
        if (!own || !own->isActiveAndEnabled()) sky = RenderSettings::skybox.get();
        data.skybox = sky;
    }

    // Lights first: each item records which of them reach its layer. Every directional light
    // the shader holds, then the most important point lights the quality allows.
    std::vector<std::pair<float, LightData>> points;
    std::vector<const Light*> directional;
    int pointBudget = Mathf::Min(QualitySettings::pixelLightCount(), kMaxShaderPointLights);
    for (Light* l : Light::Enabled()) {
        LightData d;
        d.type = l->type;
        d.color = l->color * l->intensity;
        d.position = l->transform().position();
        d.direction = l->transform().forward();
        d.range = Mathf::Max(l->range, 1e-3f);
        d.cullingMask = l->cullingMask;
        if (l->type == Light::Type::Directional) {
            if (static_cast<int>(directional.size()) == kMaxShaderDirectionalLights) continue;
            data.lights.push_back(d);
            directional.push_back(l);
        } else if (pointBudget > 0 && frustum.Touches(Bounds(d.position, Vector3::one() * (2 * d.range)))) {
            float beyond = Mathf::Max((d.position - data.position).magnitude() - d.range, 0.0f);
            points.emplace_back(Luminance(d.color) / (1.0f + beyond), d);
        }
    }
    std::stable_sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < points.size() && static_cast<int>(i) < pointBudget; ++i) data.lights.push_back(points[i].second);
    auto lightMaskFor = [&data](int layer) {
        std::uint32_t bits = 0;
        for (size_t i = 0; i < data.lights.size(); ++i)
            if ((static_cast<unsigned>(data.lights[i].cullingMask) >> layer) & 1u) bits |= 1u << i;
        return bits;
    };

    // Only what reaches into the shadowed part of the view takes the shadow lookups.
    float shadowReach = 0;
    if (QualitySettings::shadows() != QualitySettings::ShadowQuality::Disable)
        for (const Light* l : directional)
            if (l->shadows != Light::Shadows::None) shadowReach = Mathf::Min(QualitySettings::shadowDistance(), farClipPlane);

    int visibleCount = 0;
    for (auto& ref : visible) {
        Renderer* r = ref.get();
        if (!r || !r->isActiveAndEnabled()) continue;
        Mesh* mesh = r->mesh();
        if (!mesh || r->sharedMaterials.empty()) continue;
        ++visibleCount;
        const Matrix4x4* world = &r->worldMatrix(stamp);
        const Bounds& box = r->worldBounds(stamp);
        float distance = (box.center - data.position).magnitude();
        bool receives = r->receiveShadows && distance - box.extents.magnitude() < shadowReach;
        std::uint32_t lightMask = lightMaskFor(r->gameObject().layer());
        AddItems(
            *r, *mesh, data.items, [](const Material&) { return true; },
            [&](int sub, Material* m) { return DrawItem{mesh, sub, m, world, distance, lightMask, receives}; });
    }
    auto opaqueEnd = std::stable_partition(data.items.begin(), data.items.end(),
                                           [](const DrawItem& d) { return !d.material->transparent(); });
    // Within a batch, nearest first: what is drawn first hides what lies behind it from the
    // depth test, so hidden fragments are never shaded (a city draws each pixel about six times
    // over in any other order).
    auto key = [](const DrawItem& d) {
        return std::make_tuple(d.material->renderQueue(), static_cast<int>(d.material->shader()->kind()), d.material, d.mesh,
                               d.subMesh, d.lightMask, d.receiveShadows, d.distance);
    };
    std::stable_sort(data.items.begin(), opaqueEnd, [&](const DrawItem& a, const DrawItem& b) { return key(a) < key(b); });
    std::stable_sort(opaqueEnd, data.items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->renderQueue() != b.material->renderQueue()) return a.material->renderQueue() < b.material->renderQueue();
        return a.distance > b.distance;
    });
    int split = static_cast<int>(opaqueEnd - data.items.begin());
    auto sameBatch = [](const DrawItem& a, const DrawItem& b) {
        return a.mesh == b.mesh && a.subMesh == b.subMesh && a.material == b.material && a.lightMask == b.lightMask &&
               a.receiveShadows == b.receiveShadows;
    };
    AppendBatches(data.items, 0, split, data.opaque, sameBatch);
    AppendBatches(data.items, split, static_cast<int>(data.items.size()), data.transparent, sameBatch);
    // Opaque batches nearest first (by their nearest item, which leads each batch): a software
    // rasteriser then rejects most hidden fragments by depth before shading them. The city's
    // ground, one wide object whose centre lies far off, comes after the roads and buildings
    // standing on it.
    std::stable_sort(data.opaque.begin(), data.opaque.end(), [&data](const DrawBatch& a, const DrawBatch& b) {
        const DrawItem& x = data.items[static_cast<size_t>(a.first)];
        const DrawItem& y = data.items[static_cast<size_t>(b.first)];
        if (x.material->renderQueue() != y.material->renderQueue()) return x.material->renderQueue() < y.material->renderQueue();
        return x.distance < y.distance;
    });

    for (size_t i = 0; i < directional.size(); ++i)
        if (directional[i]->shadows != Light::Shadows::None) {
            PrepareShadows(data, static_cast<int>(i), *directional[i], stamp, visible);
            break;
        }

    data.ambient = RenderSettings::ambientLight;
    data.fog = RenderSettings::fog;
    data.fogMode = RenderSettings::fogMode;
    data.fogColor = RenderSettings::fogColor;
    data.fogDensity = RenderSettings::fogDensity;
    data.fogStart = RenderSettings::fogStartDistance;
    data.fogEnd = RenderSettings::fogEndDistance;

    if (Bloom* b = GetComponent<Bloom>(); b && b->isActiveAndEnabled()) data.bloom = b;
    if (SunShafts* s = GetComponent<SunShafts>(); s && s->isActiveAndEnabled()) {
        data.sunShafts = s;
        if (Transform* sun = s->sunTransform.get()) {
            data.sunPosition = sun->position();
        } else {
            Vector3 toSun = Vector3{0.3f, 0.6f, 1.0f}.normalized();
            for (const LightData& l : data.lights)
                if (l.type == Light::Type::Directional) {
                    toSun = -l.direction;
                    break;
                }
            data.sunPosition = data.position + toSun * farClipPlane;
        }
    }

    backend.stats.cameras += 1;
    backend.stats.visibleRenderers += visibleCount;
    backend.stats.batches += static_cast<int>(data.opaque.size() + data.transparent.size());
    backend.stats.shadowCasters += static_cast<int>(data.shadow.items.size());
    backend.RenderCamera(data);
}

// ---- map --------------------------------------------------------------------------------------

namespace {
// The map's longest side in texels: a city of a few hundred metres at about two texels a metre
// fits well within it; a wider area lowers the map's resolution instead.
constexpr int kMaxMapSide = 2048;
// The side of the tiles the map is drawn in, in texels.
constexpr int kMapTile = 256;
// Texels of the clear colour around what the map shows, which a view beyond it repeats.
constexpr int kMapMargin = 2;
// A map that would be drawn again sooner than this many frames after the last one is not: the
// view is drawn straight instead, which costs less than a map, until things stop changing.
constexpr long long kMapSettleFrames = 30;
// The map is drawn from this far above the camera, where every point's distance is its depth
// below the camera plus this to within a centimetre over a city, and the fog is shifted as far.
constexpr float kMapLift = 10000;

void PushColor(std::vector<double>& key, const Color& c) { key.insert(key.end(), {c.r, c.g, c.b, c.a}); }
void PushVector(std::vector<double>& key, const Vector3& v) { key.insert(key.end(), {v.x, v.y, v.z}); }
}  // namespace

struct Camera::MapState {
    std::unique_ptr<RenderTexture> texture;
    // What the picture was drawn with; any difference draws it again.
    std::vector<double> key;
    float minX = 0, minZ = 0, sizeX = 1, sizeZ = 1;  // the world rectangle it covers
    long long builtFrame = 0;
    bool valid = false;
};

bool Camera::MapApplies() const {
    if (!(mapResolution > 0) || !orthographic || !targetTexture || customView_ || customProjection_) return false;
    // Inside another camera's render (a reflection) the camera draws as usual; so it does
    // without a draw list (headless), where only the callbacks matter.
    if (g_renderDepth > 0 || !RenderBackend::Active().wantsDrawList()) return false;
    // Shifting the camera up keeps only linear fog as it was.
    if (RenderSettings::fog && RenderSettings::fogMode != FogMode::Linear) return false;
    return transform().forward().y < -0.9999f;
}

void Camera::RenderFromMap() {
    if (!map_) map_ = std::make_unique<MapState>();
    MapState& map = *map_;
    CullIndex& index = CullIndex::Instance();
    const unsigned stamp = Renderer::NextRenderStamp();
    index.Refresh(stamp);
    const unsigned mask = static_cast<unsigned>(cullingMask);

    std::vector<double> key;
    // What it shows: the members on the mask's layers, the box around them, and their
    // materials' values (hashed: a few hundred renderers, read in well under a millisecond).
    bool any = false;
    Bounds area;
    std::uint64_t looks = 1469598103934665603ull;
    auto mix = [&looks](std::uint64_t v) { looks = (looks ^ v) * 1099511628211ull; };
    index.Query(
        stamp, false, [](const Bounds&) { return CullIndex::Overlap::Inside; },
        [&](CullIndex::Member& m) {
            if (!(mask & m.layerBit) || !m.hasMesh) return;
            if (any) {
                area.Encapsulate(m.box);
            } else {
                area = m.box;
                any = true;
            }
            for (const Ref<Material>& material : m.renderer->sharedMaterials) {
                const Material* p = material.get();
                mix(p ? static_cast<std::uint64_t>(p->GetInstanceID()) : 0);
                mix(p ? p->changeCount() : 0);
            }
        });
    key.push_back(static_cast<double>(index.changes(mask)));
    key.push_back(static_cast<double>(looks >> 32));
    key.push_back(static_cast<double>(looks & 0xffffffffu));
    key.insert(key.end(), {transform().position().y, nearClipPlane, farClipPlane, static_cast<double>(cullingMask),
                           static_cast<double>(clearFlags), mapResolution, static_cast<double>(GL::invertCulling())});
    PushColor(key, backgroundColor);
    const Skybox* own = GetComponent<Skybox>();
    const Material* sky = own && own->isActiveAndEnabled() ? own->material.get() : RenderSettings::skybox.get();
    key.push_back(sky ? static_cast<double>(sky->GetInstanceID()) : 0.0);
    key.insert(key.end(), {static_cast<double>(QualitySettings::GetQualityLevel()),
                           static_cast<double>(QualitySettings::pixelLightCount()),
                           static_cast<double>(QualitySettings::shadows())});
    PushColor(key, RenderSettings::ambientLight);
    PushColor(key, RenderSettings::fogColor);
    key.insert(key.end(), {static_cast<double>(RenderSettings::fog), static_cast<double>(RenderSettings::fogMode),
                           RenderSettings::fogDensity, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance});
    for (const Light* l : Light::Enabled()) {
        key.insert(key.end(), {static_cast<double>(l->type), l->intensity, l->range, static_cast<double>(l->shadows),
                               l->shadowStrength, static_cast<double>(l->cullingMask)});
        PushColor(key, l->color);
        PushVector(key, l->transform().position());
        PushVector(key, l->transform().forward());
    }

    Engine* engine = Engine::TryGet();
    const long long frame = engine ? engine->time().frameCount : 0;
    if (!map.valid || key != map.key) {
        if (map.valid && frame - map.builtFrame < kMapSettleFrames) {
            RenderView();
            return;
        }
        // The map covers everything on the mask's layers, whatever the view holds now.
        if (!any || !std::isfinite(area.size().x) || !std::isfinite(area.size().z)) {
            map.valid = false;
            RenderView();
            return;
        }
        float resolution = mapResolution;
        const float longest = Mathf::Max(area.size().x, area.size().z) * resolution + 2 * kMapMargin;
        if (longest > kMaxMapSide) resolution *= (kMaxMapSide - 2 * kMapMargin) / (longest - 2 * kMapMargin);
        const int width = Mathf::Max(Mathf::CeilToInt(area.size().x * resolution), 1) + 2 * kMapMargin;
        const int height = Mathf::Max(Mathf::CeilToInt(area.size().z * resolution), 1) + 2 * kMapMargin;
        map.sizeX = static_cast<float>(width) / resolution;
        map.sizeZ = static_cast<float>(height) / resolution;
        map.minX = area.center.x - map.sizeX / 2;
        map.minZ = area.center.z - map.sizeZ / 2;
        // The map keeps colour only; it is drawn in tiles through a small target with depth,
        // which goes again afterwards: a map of a city with its own depth would cost twice the memory.
        if (!map.texture) {
            map.texture = std::make_unique<RenderTexture>(width, height, 0);
        } else if (map.texture->width() != width || map.texture->height() != height) {
            map.texture->SetSize(width, height);
        }
        auto tile = std::make_unique<RenderTexture>(kMapTile, kMapTile, 24);

        // Drawn by this camera with its own settings, straight down from high above; everything
        // it changes for that is put back, whatever the render throws.
        struct Restore {
            Camera& camera;
            Ref<RenderTexture> target;
            Rect rect;
            float fogStart = RenderSettings::fogStartDistance, fogEnd = RenderSettings::fogEndDistance;
            ~Restore() {
                camera.targetTexture = target;
                camera.rect = rect;
                camera.ResetWorldToCameraMatrix();
                camera.ResetProjectionMatrix();
                RenderSettings::fogStartDistance = fogStart;
                RenderSettings::fogEndDistance = fogEnd;
            }
        } restore{*this, targetTexture, rect};
        targetTexture = tile.get();
        rect = {0, 0, 1, 1};
        RenderSettings::fogStartDistance += kMapLift;
        RenderSettings::fogEndDistance += kMapLift;
        const float span = kMapTile / resolution, height0 = transform().position().y + kMapLift;
        SetProjectionMatrix(Matrix4x4::Ortho(-span / 2, span / 2, -span / 2, span / 2, nearClipPlane + kMapLift,
                                             Mathf::Max(farClipPlane, nearClipPlane + 1e-3f) + kMapLift));
        const Matrix4x4 down = Matrix4x4::Rotate(Quaternion::Inverse(Quaternion::Euler(90, 0, 0)));
        for (int ty = 0; ty < height; ty += kMapTile)
            for (int tx = 0; tx < width; tx += kMapTile) {
                const Vector3 eye{map.minX + (tx + kMapTile / 2.0f) / resolution, height0,
                                  map.minZ + (ty + kMapTile / 2.0f) / resolution};
                Matrix4x4 view = down * Matrix4x4::Translate(-eye);
                view.SetRow(2, -view.GetRow(2));
                SetWorldToCameraMatrix(view);
                RenderView();
                // A tile at the far edges is only partly inside the map.
                const int w = Mathf::Min(kMapTile, width - tx), h = Mathf::Min(kMapTile, height - ty);
                const float share = 1.0f / kMapTile;
                RenderBackend::Active().DrawTextureView(*tile, *map.texture,
                                                        Rect{static_cast<float>(tx), static_cast<float>(ty),
                                                             static_cast<float>(w), static_cast<float>(h)},
                                                        {0, 0}, {w * share, 0}, {0, h * share});
            }
        map.key = std::move(key);
        map.builtFrame = frame;
        map.valid = true;
    }

    // The view's corners in the map: the camera may be turned about the vertical.
    const Vector3 centre = transform().position();
    const float halfHeight = orthographicSize, halfWidth = orthographicSize * aspect();
    const Vector3 right = transform().right(), up = transform().up();
    const Vector3 corner = centre - right * halfWidth - up * halfHeight;
    const Vector2 origin{(corner.x - map.minX) / map.sizeX, (corner.z - map.minZ) / map.sizeZ};
    const Vector2 axisS{right.x * 2 * halfWidth / map.sizeX, right.z * 2 * halfWidth / map.sizeZ};
    const Vector2 axisT{up.x * 2 * halfHeight / map.sizeX, up.z * 2 * halfHeight / map.sizeZ};
    targetTexture->Create();
    RenderBackend& backend = RenderBackend::Active();
    backend.DrawTextureView(*map.texture, *targetTexture, pixelRect(), origin, axisS, axisT);
    backend.stats.mapViews += 1;
}

void Camera::PrepareShadows(CameraRenderData& data, int lightIndex, const Light& light, unsigned stamp,
                            const std::vector<Ref<Renderer>>& visible) {
    const QualitySettings::ShadowQuality quality = QualitySettings::shadows();
    const float distance = Mathf::Min(QualitySettings::shadowDistance(), farClipPlane);
    if (quality == QualitySettings::ShadowQuality::Disable || distance <= nearClipPlane) return;
    ShadowData& shadow = data.shadow;

    // The part of the view the shadows cover: the frustum from the near plane to `distance`,
    // as its eight corners in the world.
    Matrix4x4 invView = data.view.inverse();
    Matrix4x4 invProj = data.projection.inverse();
    Vector3 corners[8];
    for (int i = 0; i < 4; ++i) {
        float nx = (i & 1) ? 1.0f : -1.0f, ny = (i & 2) ? 1.0f : -1.0f;
        Vector3 nearV = invProj.MultiplyPoint({nx, ny, -1});
        Vector3 farV = invProj.MultiplyPoint({nx, ny, 1});
        float span = farV.z - nearV.z;  // view space looks along -z
        float t = Mathf::Abs(span) > 1e-6f ? Mathf::Clamp01((-distance - nearV.z) / span) : 1.0f;
        corners[i] = invView.MultiplyPoint(nearV);
        corners[i + 4] = invView.MultiplyPoint(Vector3::LerpUnclamped(nearV, farV, t));
    }
    // A sphere around them keeps the map's size fixed as the camera turns, and moving it in
    // whole texels below keeps shadow edges from crawling as the camera moves.
    Vector3 centre;
    for (const Vector3& c : corners) centre += c;
    centre = centre / 8.0f;
    float radius = 0;
    for (const Vector3& c : corners) radius = Mathf::Max(radius, (c - centre).magnitude());
    radius = Mathf::Ceil(radius);
    if (!(radius > 0) || !std::isfinite(radius)) return;
    // A map nothing in view would receive (a camera high above the city) is not drawn.
    bool receivers = false;
    Bounds sliceBox(corners[0], Vector3::zero());
    for (const Vector3& c : corners) sliceBox.Encapsulate(c);
    for (const auto& ref : visible) {
        Renderer* r = ref.get();
        if (r && r->isActiveAndEnabled() && r->receiveShadows && r->worldBounds(stamp).Intersects(sliceBox)) {
            receivers = true;
            break;
        }
    }
    if (!receivers) return;

    // Casters stand up to this far beyond the covered sphere towards the light.
    constexpr float kCasterReach = 150.0f;
    Vector3 dir = light.transform().forward().normalized();
    Vector3 up = Mathf::Abs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    Vector3 eye = centre - dir * (radius + kCasterReach);
    Matrix4x4 view = Matrix4x4::Rotate(Quaternion::Inverse(Quaternion::LookRotation(dir, up))) * Matrix4x4::Translate(-eye);
    view.SetRow(2, -view.GetRow(2));
    Matrix4x4 proj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.0f, 2 * radius + kCasterReach);
    Matrix4x4 viewProj = proj * view;
    const int resolution = QualitySettings::shadowResolution();
    Vector4 origin = viewProj * Vector4{0, 0, 0, 1};
    float half = resolution * 0.5f;
    proj(0, 3) += (Mathf::Round(origin.x * half) - origin.x * half) / half;
    proj(1, 3) += (Mathf::Round(origin.y * half) - origin.y * half) / half;
    viewProj = proj * view;

    // The map is a square around the sphere, but the view looks up only the part under the
    // covered slice of the frustum: the box of its corners seen from the light, widened by
    // what a lookup may reach beyond its point (the normal offset of up to 1.5 texels and the
    // filter's neighbour, with room to spare). Casters outside that part shadow nothing in
    // view, so they are neither drawn nor is that part cleared.
    float lo[2] = {1, 1}, hi[2] = {-1, -1};
    for (const Vector3& c : corners) {
        Vector4 m = viewProj * Vector4{c.x, c.y, c.z, 1};
        for (int k = 0; k < 2; ++k) {
            float v = k == 0 ? m.x : m.y;
            lo[k] = Mathf::Min(lo[k], v);
            hi[k] = Mathf::Max(hi[k], v);
        }
    }
    const float margin = 4.0f * 2.0f / static_cast<float>(resolution);  // 4 texels, in clip units
    Matrix4x4 toRegion = Matrix4x4::identity();
    float texel[4];
    for (int k = 0; k < 2; ++k) {
        lo[k] = Mathf::Max(lo[k] - margin, -1.0f);
        hi[k] = Mathf::Min(hi[k] + margin, 1.0f);
        // Whole texels, so that the scissor and the casters' test agree.
        texel[k] = Mathf::Floor((lo[k] * 0.5f + 0.5f) * resolution);
        texel[k + 2] = Mathf::Ceil((hi[k] * 0.5f + 0.5f) * resolution);
        lo[k] = texel[k] / resolution * 2.0f - 1.0f;
        hi[k] = texel[k + 2] / resolution * 2.0f - 1.0f;
        if (!(hi[k] > lo[k])) return;
        toRegion(k, k) = 2.0f / (hi[k] - lo[k]);
        toRegion(k, 3) = -(hi[k] + lo[k]) / (hi[k] - lo[k]);
    }

    shadow.enabled = true;
    shadow.region = Rect{texel[0], texel[1], texel[2] - texel[0], texel[3] - texel[1]};
    shadow.soft = light.shadows == Light::Shadows::Soft && quality == QualitySettings::ShadowQuality::All;
    shadow.light = lightIndex;
    shadow.strength = Mathf::Clamp01(light.shadowStrength);
    shadow.viewProjection = viewProj;
    shadow.resolution = resolution;
    shadow.distance = distance;

    // Casters: opaque renderers in the light's box over that part, on the light's layers.
    // Shadow casting runs no callbacks, so the renderers are used as the index hands them over.
    Frustum box(toRegion * viewProj);
    const unsigned mask = static_cast<unsigned>(light.cullingMask);
    CullIndex::Instance().Query(
        stamp, false, [&box](const Bounds& b) { return box.Classify(b); },
        [&](CullIndex::Member& m) {
            if (!(mask & m.layerBit) || !m.hasMesh) return;
            Renderer* r = m.renderer;
            if (!r->castShadows) return;
            Mesh* mesh = r->mesh();
            if (!mesh || r->sharedMaterials.empty()) return;
            const Matrix4x4* world = &r->worldMatrix(stamp);
            AddItems(
                *r, *mesh, shadow.items, [](const Material& mat) { return !mat.transparent(); },
                [&](int sub, Material* mat) { return DrawItem{mesh, sub, mat, world, 0, ~0u, false}; });
        });
    std::stable_sort(shadow.items.begin(), shadow.items.end(), [](const DrawItem& a, const DrawItem& b) {
        return std::tie(a.mesh, a.subMesh) < std::tie(b.mesh, b.subMesh);
    });
    AppendBatches(shadow.items, 0, static_cast<int>(shadow.items.size()), shadow.batches,
                  [](const DrawItem& a, const DrawItem& b) { return a.mesh == b.mesh && a.subMesh == b.subMesh; });
}

}  // namespace engine
