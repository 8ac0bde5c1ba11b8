// The seam between the render data model and what draws it. The camera code culls, calls
// OnWillRenderObject and batches; a backend receives the finished list. The null backend only
// counts (headless runs and tests); the OpenGL backend draws.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/render/image_effects.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace engine {

struct UiDrawItem;

struct LightData {
    Light::Type type = Light::Type::Directional;
    Vector3 position;
    Vector3 direction;  // the way the light travels (directional)
    Color color;        // colour × intensity
    float range = 10;
    int cullingMask = -1;
};

struct DrawItem {
    Mesh* mesh = nullptr;
    int subMesh = 0;
    Material* material = nullptr;
    const Matrix4x4* world = nullptr;  // owned by the renderer, valid for this render
    float distance = 0;                // from the camera to the bounds' centre
    // Bit i: light i of the camera's list lights this item (its layer is in the light's mask).
    std::uint32_t lightMask = ~0u;
    bool receiveShadows = true;
};

// Items [first, first + count) share mesh, sub-mesh, material, light mask and shadow receiving
// (shadow casters: mesh and sub-mesh).
struct DrawBatch {
    int first = 0;
    int count = 0;
};

// The shadow map of one camera render: what casts into it and how it is laid over the world.
struct ShadowData {
    bool enabled = false;
    bool soft = false;         // filtered over several texels
    int light = 0;             // index of the casting directional light in CameraRenderData::lights
    float strength = 1;        // how much of that light a shadow takes away
    Matrix4x4 viewProjection;  // world to the light's clip space
    int resolution = 1024;     // the map's side, pixels
    // The part of the map the view can look up (map pixels, from the bottom-left; empty: all of
    // it). Only this part is cleared and drawn; the lookups never read outside it.
    Rect region;
    float distance = 0;        // shadows fade out towards this distance from the camera
    std::vector<DrawItem> items;
    std::vector<DrawBatch> batches;
};

struct CameraRenderData {
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;  // null: the window
    Rect pixelRect;
    Matrix4x4 view, projection;
    Vector3 position;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor;
    Material* skybox = nullptr;  // null when the sky falls back to the background colour
    bool invertCulling = false;
    Color ambient;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor;
    float fogDensity = 0, fogStart = 0, fogEnd = 0;
    std::vector<LightData> lights;  // directional lights first
    std::vector<DrawItem> items;
    std::vector<DrawBatch> opaque;       // in drawing order
    std::vector<DrawBatch> transparent;  // back to front
    const Bloom* bloom = nullptr;        // enabled effects only
    const SunShafts* sunShafts = nullptr;
    Vector3 sunPosition;  // world point of the sun for the shafts
    ShadowData shadow;
};

// The parts of a frame a metered frame measures one by one. A camera with a target texture
// (the minimap drawing straight, a mirror's reflection) counts all its passes as TextureCameras.
enum class RenderPass { ShadowMap, Opaque, Sky, Transparent, Effects, TextureCameras, MapView, ToWindow, Interface, Count };
constexpr int kRenderPassCount = static_cast<int>(RenderPass::Count);
const char* RenderPassName(RenderPass pass);

struct PassFigures {
    long long covered = 0;  // fragments the pass's triangles cover, before any depth test
    long long drawn = 0;    // of those, the ones that passed the depth test and were shaded
    double ms = 0;          // from an idle rasteriser to this pass drawn
};

struct RenderStats {
    int cameras = 0;
    int visibleRenderers = 0;
    int batches = 0;
    int drawCalls = 0;
    int instances = 0;
    long long triangles = 0;
    int uiItems = 0;
    int postPasses = 0;
    int shadowCasters = 0;
    int mapViews = 0;  // camera pictures copied out of a map (Camera::mapResolution)
    // A metered frame (RenderBackend::meterNextFrame) waits for the rasteriser after every pass
    // and counts its fragments: slow, and only ever the frame asked for.
    bool metered = false;
    long long windowPixels = 0;
    std::array<PassFigures, kRenderPassCount> passes{};
};

// RGBA8 pixels, bottom row first.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // 0…255 channels; the pixel at (x, y) from the bottom-left.
    const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // A frame's window size (pixels).
    virtual void BeginFrame(int screenWidth, int screenHeight) {}
    virtual void RenderCamera(const CameraRenderData& data) = 0;
    // After the last camera: the scene goes to the window.
    virtual void EndCameras() {}
    // Fills `pixelRect` of `target` from `source`: the rectangle's point (s, t), each 0…1 from
    // its bottom-left, shows `source` at texture coordinate origin + s * axisS + t * axisT,
    // filtered, and its edge texels beyond the edge. The picture of a camera that keeps a map.
    virtual void DrawTextureView(RenderTexture& source, RenderTexture& target, const Rect& pixelRect, Vector2 origin,
                                 Vector2 axisS, Vector2 axisT) {}
    virtual void DrawUi(const std::vector<UiDrawItem>& items);
    virtual void EndFrame() {}
    // The window's pixels as drawn this frame (before they are shown); false without pixels.
    virtual bool ReadScreen(PixelImage& out) { return false; }
    virtual bool ReadTexture(RenderTexture& texture, PixelImage& out) { return false; }
    // False: cameras stop after culling and OnWillRenderObject, with no draw list for this backend.
    virtual bool wantsDrawList() const { return true; }
    // False: the interface's draw list is not gathered either (canvases are still laid out).
    virtual bool wantsUiDrawList() const { return true; }

    RenderStats stats;
    // The next frame is metered (see RenderStats::passes), where the backend can; cleared as
    // that frame begins.
    bool meterNextFrame = false;

    // The backend cameras draw through; a null backend when none is set.
    static RenderBackend& Active();
    static void SetActive(RenderBackend* backend);
};

class NullBackend final : public RenderBackend {
public:
    void RenderCamera(const CameraRenderData& data) override;
    bool wantsDrawList() const override { return countDraws; }
    bool wantsUiDrawList() const override { return countDraws; }
    // Headless play turns counting off: building and sorting draw lists (the scene's and the
    // interface's) that nothing draws costs more than the rest of a headless frame.
    bool countDraws = true;
};

}  // namespace engine
