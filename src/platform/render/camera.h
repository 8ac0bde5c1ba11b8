// Cameras.
//
// A camera looks along its object's forward (+z) with its up as up. Every frame the render system
// draws each active, enabled camera: those with a target texture first, then the rest, each group
// by ascending depth. Render() draws a camera once more on request (also a disabled one, which is
// how reflection cameras work). A camera's render:
//   1. culls: renderers that are active and enabled, whose layer is in cullingMask, with a mesh
//      and a material, whose world bounds touch the view frustum;
//   2. calls OnWillRenderObject on every enabled component of each such renderer's object, with
//      Camera::current() set to this camera, before anything is drawn (so a callback may render
//      other cameras, as mirrors do);
//   3. draws: clear, skybox, opaque batches (same mesh and material drawn instanced), transparent
//      renderers back to front, then its image effects.
//
// Matrices follow math.h: world-to-camera flips z into OpenGL's right-handed view space, and
// projections map to OpenGL clip space. Both can be set by hand (mirrors do) until reset.
// Screen points are pixels from the bottom-left of the camera's target (the window, or its
// target texture); z is the distance in world units in front of the camera.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/geometry.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace engine {

// Defined by the physics layer (platform/physics/physics_world.h), which takes it for ray casts.
struct Ray;
struct CameraRenderData;
class Light;
class Renderer;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera final : public Component {
public:
    static void Reflect(Reflector<Camera>& r);

    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
    bool orthographic = false;
    // Half the view's height in world units (orthographic).
    float orthographicSize = 5;
    // Vertical, in degrees (perspective).
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // The part of the target it draws into, as fractions (0, 0, 1, 1 = all of it).
    Rect rect{0, 0, 1, 1};
    // Higher depths draw later (on top).
    float depth = 0;
    // One bit per layer; -1 shows every layer.
    int cullingMask = -1;
    // Null: the window.
    Ref<RenderTexture> targetTexture;
    // A camera with a target texture renders on every renderInterval-th frame only (staggered
    // by its instance id, so that such cameras take turns), and the texture keeps its last
    // picture in between; 1 renders every frame. Cameras of the window ignore it. For pictures
    // that change slowly and cost much, such as a minimap's.
    int renderInterval = 1;
    // Above 0, on an orthographic camera with a target texture looking straight down: texels
    // per world unit of a map, one picture of everything on the culling mask's layers drawn
    // from above; each render then only copies the part under the view out of it. The map is
    // drawn again when something on those layers is enabled, disabled, moved or changed, a
    // material changes, or the lights, the fog, the quality or the camera's height, clipping or
    // clearing change (a renderer's material list or a texture's scale and offset set by hand
    // are not seen). Things that keep changing
    // are drawn straight into the view instead until they settle. Fog is measured straight
    // down from the camera's height (a plain orthographic render measures it from the
    // camera's point), and the renders that only copy call no OnWillRenderObject. For a
    // minimap over a still city.
    float mapResolution = 0;

    // width / height of the pixel rectangle unless set.
    float aspect() const;
    void SetAspect(float aspect);
    void ResetAspect();

    // Pixels of the target it draws into.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m);
    void ResetWorldToCameraMatrix();
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m);
    void ResetProjectionMatrix();
    // The projection matrix with its near plane replaced by `clipPlane` (a, b, c, d in view
    // space, the visible side positive), for rendering only what lies beyond a mirror.
    Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    Ray ViewportPointToRay(const Vector3& viewportPoint) const;
    Vector3 WorldToScreenPoint(const Vector3& worldPoint) const;
    Vector3 WorldToViewportPoint(const Vector3& worldPoint) const;
    Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewportPoint) const;
    Vector3 ScreenToViewportPoint(const Vector3& screenPoint) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewportPoint) const;

    // Renders this camera now (see the top of this file).
    void Render();

    // The camera whose render is running (inside OnWillRenderObject), else null.
    static Camera* current();
    // The first enabled camera tagged "MainCamera", in the order cameras were enabled.
    static Camera* main();
    // Enabled cameras, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    void OnEnable() override;
    void OnDisable() override;
    Camera();
    ~Camera() override;

private:
    void Unregister();
    // The render itself (see the top of this file), with the current matrices and target.
    void RenderView();
    // Whether the map can stand in for this render, and then the copy out of it.
    bool MapApplies() const;
    void RenderFromMap();
    struct MapState;
    std::unique_ptr<MapState> map_;
    // Fills data.shadow for this render: the light's box over the near part of the view and the
    // casters in it.
    void PrepareShadows(CameraRenderData& data, int lightIndex, const Light& light, unsigned stamp,
                        const std::vector<Ref<Renderer>>& visible);
    Matrix4x4 viewMatrix_, projection_;
    bool customView_ = false, customProjection_ = false;
    float aspect_ = 0;
    bool customAspect_ = false;
    int registrySlot_ = -1;
};

// A camera's own sky: cameras that clear to the skybox draw this material instead of
// RenderSettings::skybox while the component is enabled and has one.
class Skybox final : public Component {
public:
    static void Reflect(Reflector<Skybox>& r);
    Ref<Material> material;
};

// Marks a camera that draws lens flares; kept for scenes and reflection cameras, it draws
// nothing in the current backends.
class FlareLayer final : public Component {
public:
    static void Reflect(Reflector<FlareLayer>&) {}
};

}  // namespace engine

ENGINE_ENUM(engine::CameraClearFlags, {"Skybox", engine::CameraClearFlags::Skybox},
            {"SolidColor", engine::CameraClearFlags::SolidColor}, {"Depth", engine::CameraClearFlags::Depth},
            {"Nothing", engine::CameraClearFlags::Nothing});
