// A flat object that mirrors the scene. Each time a camera is about to draw the object, the
// component renders the scene once more, into a texture, from that camera reflected in the
// object's plane (through its origin, facing its local up), with the near clipping plane moved
// onto the mirror so nothing behind the glass shows; it then hands the texture to the object's
// materials under "_ReflectionTex", which the "FX/MirrorReflection" shader samples at each
// fragment's screen point.
//
// Ownership: the component owns the texture and one hidden reflection camera object per
// viewing camera; it destroys both at once when disabled, and the next render makes them again.
// The texture is re-made only when m_TextureSize changes.
//
// Cost: a whole extra camera render (cull, callbacks, draw) per viewing camera per frame in
// which the mirror is drawn. Keep mirrors off the layers of cameras that do not need them (the
// minimap), and keep m_ReflectLayers to what the reflection must show.
//
// One level deep: a static flag, shared by every mirror, is set during a reflection render, so
// a mirror that a reflection camera sees keeps whatever texture it received last. Layer 4 never
// appears in a reflection. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/render/texture.h"

namespace engine {
class Camera;
}  // namespace engine

class MirrorReflection : public engine::Component {
public:
    static void Reflect(engine::Reflector<MirrorReflection>& r);

    // Scene fields, in this order.
    bool m_DisablePixelLights = true;       // no per-pixel (point) lights in the reflection
    std::int32_t m_TextureSize = 256;       // the reflection texture's width and height, pixels
    float m_ClipPlaneOffset = 0.07f;        // world units along the normal
    std::int32_t m_ReflectLayers = -1;      // layers the reflection shows (bit 4 never does)

    void OnWillRenderObject() override;
    void OnDisable() override;

    // The reflection matrix for the plane (a, b, c, d) with unit normal (a, b, c).
    static engine::Matrix4x4 CalculateReflectionMatrix(const engine::Vector4& plane);
    // The plane through `position` (moved m_ClipPlaneOffset along `normal`) in the camera's view
    // space, its normal times sideSign.
    engine::Vector4 CameraSpacePlane(const engine::Camera& camera, const engine::Vector3& position,
                                     const engine::Vector3& normal, float sideSign) const;

    // --- looked at by tests ---
    engine::RenderTexture* reflectionTexture() const { return m_ReflectionTexture.get(); }
    // The reflection camera kept for a viewing camera, or null.
    engine::Camera* ReflectionCameraFor(const engine::Camera& viewing) const;
    int reflectionCameraCount() const { return static_cast<int>(m_ReflectionCameras.size()); }
    static bool insideRendering() { return s_InsideRendering; }
    // Clears the shared flag; the end of every reflection render calls it.
    static void EndReflectionRender();

private:
    engine::Camera* CreateMirrorObjects(engine::Camera& camera);
    static void UpdateCameraModes(const engine::Camera& source, engine::Camera* destination);
    void CleanUp();

    // By the viewing camera's instance id (unique in the run, never reused, unlike an address).
    std::unordered_map<int, engine::Ref<engine::Camera>> m_ReflectionCameras;
    std::unique_ptr<engine::RenderTexture> m_ReflectionTexture;
    std::int32_t m_OldReflectionTextureSize = 0;
    static bool s_InsideRendering;
};
