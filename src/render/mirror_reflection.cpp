#include "render/mirror_reflection.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

using namespace engine;

bool MirrorReflection::s_InsideRendering = false;

namespace {

// Layer 4 is kept out of every reflection, whatever m_ReflectLayers says.
constexpr int kNeverReflectedLayer = 4;

// Undoes what the extra render changed even if something in it throws: a flag left set would
// stop every mirror for the rest of the run, and culling left inverted would turn the next
// camera inside out.
struct ReflectionScope {
    bool restoreLights = false;
    int pixelLights = 0;
    ~ReflectionScope() {
        GL::SetInvertCulling(false);
        if (restoreLights) QualitySettings::SetPixelLightCount(pixelLights);
        MirrorReflection::EndReflectionRender();
    }
};

}  // namespace

void MirrorReflection::Reflect(Reflector<MirrorReflection>& r) {
    r.Field("m_DisablePixelLights", &MirrorReflection::m_DisablePixelLights)
        .Field("m_TextureSize", &MirrorReflection::m_TextureSize)
        .Field("m_ClipPlaneOffset", &MirrorReflection::m_ClipPlaneOffset)
        .Field("m_ReflectLayers", &MirrorReflection::m_ReflectLayers);
}

void MirrorReflection::EndReflectionRender() { s_InsideRendering = false; }

void MirrorReflection::OnWillRenderObject() {
    Renderer* rend = gameObject().GetComponent<Renderer>();
    if (!isActiveAndEnabled() || !rend || !rend->isActiveAndEnabled() || !rend->sharedMaterial()) return;
    Camera* cam = Camera::current();
    if (!cam) return;
    // A render that a reflection started: mirrors inside reflections keep their last image.
    if (s_InsideRendering) return;
    s_InsideRendering = true;
    ReflectionScope scope;

    Camera* reflectionCamera = CreateMirrorObjects(*cam);
    const Vector3 pos = transform().position();
    const Vector3 normal = transform().up();

    if (m_DisablePixelLights) {
        scope.restoreLights = true;
        scope.pixelLights = QualitySettings::pixelLightCount();
        QualitySettings::SetPixelLightCount(0);
    }
    UpdateCameraModes(*cam, reflectionCamera);

    // The plane and the clipping plane are the same: the mirror moved along its normal.
    const float d = -Vector3::Dot(normal, pos) - m_ClipPlaneOffset;
    const Matrix4x4 reflection = CalculateReflectionMatrix({normal.x, normal.y, normal.z, d});
    const Vector3 oldpos = cam->transform().position();
    const Vector3 newpos = reflection.MultiplyPoint3x4(oldpos);
    reflectionCamera->SetWorldToCameraMatrix(cam->worldToCameraMatrix() * reflection);

    const Vector4 clip = CameraSpacePlane(*reflectionCamera, pos, normal, 1.0f);
    reflectionCamera->SetProjectionMatrix(cam->CalculateObliqueMatrix(clip));
    reflectionCamera->cullingMask = m_ReflectLayers & ~(1 << kNeverReflectedLayer);
    reflectionCamera->targetTexture = m_ReflectionTexture.get();

    // The reflection reverses the winding of every triangle.
    GL::SetInvertCulling(true);
    Transform& rt = reflectionCamera->transform();
    rt.SetPosition(newpos);
    const Vector3 euler = cam->transform().eulerAngles();
    rt.SetEulerAngles({0, euler.y, euler.z});
    reflectionCamera->Render();
    rt.SetPosition(oldpos);
    GL::SetInvertCulling(false);

    // Shared materials: every object that uses them shows this image.
    for (const Ref<Material>& m : rend->sharedMaterials)
        if (Material* mat = m.get(); mat && mat->HasProperty("_ReflectionTex"))
            mat->SetTexture("_ReflectionTex", m_ReflectionTexture.get());
    // The scope restores the pixel lights and clears the flag.
}

void MirrorReflection::OnDisable() { CleanUp(); }

void MirrorReflection::CleanUp() {
    m_ReflectionTexture.reset();
    for (auto& [id, ref] : m_ReflectionCameras)
        if (Camera* c = ref.get()) DestroyImmediate(&c->gameObject());
    m_ReflectionCameras.clear();
}

Camera* MirrorReflection::ReflectionCameraFor(const Camera& viewing) const {
    auto it = m_ReflectionCameras.find(viewing.GetInstanceID());
    return it == m_ReflectionCameras.end() ? nullptr : it->second.get();
}

Camera* MirrorReflection::CreateMirrorObjects(Camera& camera) {
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
        // A size below one pixel would make a texture no frame buffer accepts.
        const int size = m_TextureSize > 0 ? m_TextureSize : 1;
        m_ReflectionTexture.reset();
        m_ReflectionTexture = std::make_unique<RenderTexture>(size, size, 16);
        m_ReflectionTexture->name = "__MirrorReflection" + std::to_string(GetInstanceID());
        m_ReflectionTexture->isPowerOfTwo = true;
        m_ReflectionTexture->hideFlags = HideFlags::DontSave;
        m_OldReflectionTextureSize = m_TextureSize;
    }

    // A reflection camera whose object was destroyed from outside (a scene switch) is made again.
    auto it = m_ReflectionCameras.find(camera.GetInstanceID());
    if (it != m_ReflectionCameras.end() && it->second) return it->second.get();

    GameObject* go = GameObject::Create("Mirror Refl Camera id" + std::to_string(GetInstanceID()) + " for " +
                                        std::to_string(camera.GetInstanceID()));
    auto* reflectionCamera = go->AddComponent<Camera>();
    go->AddComponent<Skybox>();
    // It renders only when called, never in the frame's own pass over cameras.
    reflectionCamera->SetEnabled(false);
    go->transform().SetPositionAndRotation(transform().position(), transform().rotation());
    go->AddComponent<FlareLayer>();
    go->hideFlags = HideFlags::HideAndDontSave;
    m_ReflectionCameras[camera.GetInstanceID()] = reflectionCamera;
    return reflectionCamera;
}

void MirrorReflection::UpdateCameraModes(const Camera& source, Camera* destination) {
    if (!destination) return;
    destination->clearFlags = source.clearFlags;
    destination->backgroundColor = source.backgroundColor;
    if (source.clearFlags == CameraClearFlags::Skybox) {
        Skybox* sky = source.GetComponent<Skybox>();
        Skybox* mysky = destination->GetComponent<Skybox>();
        if (mysky) {
            if (!sky || !sky->material) {
                mysky->SetEnabled(false);
            } else {
                mysky->SetEnabled(true);
                mysky->material = sky->material;
            }
        }
    }
    destination->farClipPlane = source.farClipPlane;
    destination->nearClipPlane = source.nearClipPlane;
    destination->orthographic = source.orthographic;
    destination->fieldOfView = source.fieldOfView;
    destination->SetAspect(source.aspect());
    destination->orthographicSize = source.orthographicSize;
}

Matrix4x4 MirrorReflection::CalculateReflectionMatrix(const Vector4& plane) {
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    Matrix4x4 m = Matrix4x4::identity();
    m(0, 0) = 1 - 2 * a * a;
    m(0, 1) = -2 * a * b;
    m(0, 2) = -2 * a * c;
    m(0, 3) = -2 * a * d;
    m(1, 0) = -2 * a * b;
    m(1, 1) = 1 - 2 * b * b;
    m(1, 2) = -2 * b * c;
    m(1, 3) = -2 * b * d;
    m(2, 0) = -2 * a * c;
    m(2, 1) = -2 * b * c;
    m(2, 2) = 1 - 2 * c * c;
    m(2, 3) = -2 * c * d;
    m(3, 0) = 0;
    m(3, 1) = 0;
    m(3, 2) = 0;
    m(3, 3) = 1;
    return m;
}

Vector4 MirrorReflection::CameraSpacePlane(const Camera& camera, const Vector3& position, const Vector3& normal,
                                           float sideSign) const {
    const Vector3 p = position + normal * m_ClipPlaneOffset;
    const Matrix4x4 m = camera.worldToCameraMatrix();
    const Vector3 cpos = m.MultiplyPoint3x4(p);
    const Vector3 cnormal = m.MultiplyVector(normal).normalized() * sideSign;
    return {cnormal.x, cnormal.y, cnormal.z, -Vector3::Dot(cpos, cnormal)};
}
