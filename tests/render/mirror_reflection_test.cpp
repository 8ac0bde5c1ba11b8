// The planar mirror: its matrices, what its reflection shows, and the objects it keeps.
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "platform/core/game_object.h"
#include "platform/render/light.h"
#include "render/mirror_reflection.h"

using namespace engine;

namespace {

class MirrorTest : public testing_support::GlTest {
protected:
    static constexpr Color kSky{0.1f, 0.2f, 0.9f, 1};

    // A floor mirror: the built-in plane (10 × 10, facing up) at y = 0, its shader sampling the
    // reflection untinted.
    MirrorReflection* MakeMirror(const char* shader = "FX/MirrorReflection") {
        mirrorMaterial = MakeMaterial("mirror", Color::white(), shader);
        MeshRenderer* r = MakeBox("mirror", {0, 0, 0}, mirrorMaterial, engine().assets().Load<Mesh>("builtin/plane"));
        return r->gameObject().AddComponent<MirrorReflection>();
    }
    // Above the mirror, looking down at it from its -z side.
    Camera* Viewer(Vector3 at = {0, 3, -7}) {
        Camera* cam = SolidCamera(at, kSky);
        cam->transform().SetEulerAngles({25, 0, 0});
        return cam;
    }
    // Where a point's reflection in the floor appears on screen.
    static Vector3 Mirrored(const Camera& cam, Vector3 p) { return cam.WorldToScreenPoint({p.x, -p.y, p.z}); }

    Material* mirrorMaterial = nullptr;
};

TEST_F(MirrorTest, ReflectionMatrixAndCameraSpacePlaneFollowTheMirrorPlane) {
    struct Case {
        Vector3 normal;
        float d;
        Vector3 point, reflected;
    } cases[] = {
        {{0, 1, 0}, 0, {1, 2, 3}, {1, -2, 3}},     // the floor
        {{0, 1, 0}, -1, {0, 3, 0}, {0, -1, 0}},    // the plane y = 1
        {{1, 0, 0}, 2, {0, 5, 1}, {-4, 5, 1}},     // x = -2
        {{0, 0, -1}, 0, {2, 2, -3}, {2, 2, 3}},    // a wall facing -z
    };
    for (const Case& c : cases) {
        Matrix4x4 r = MirrorReflection::CalculateReflectionMatrix({c.normal.x, c.normal.y, c.normal.z, c.d});
        Vector3 got = r.MultiplyPoint3x4(c.point);
        EXPECT_NEAR((got - c.reflected).magnitude(), 0, 1e-5f) << got.x << "," << got.y << "," << got.z;
        // Twice is the identity.
        EXPECT_NEAR((r.MultiplyPoint3x4(got) - c.point).magnitude(), 0, 1e-5f);
    }

    // The clipping plane in view space: points on the offset plane lie on it, points on the
    // mirror's front are on its positive side.
    auto* mirror = MakeMirror();
    mirror->m_ClipPlaneOffset = 0.5f;
    Camera* cam = Viewer();
    Vector4 plane = mirror->CameraSpacePlane(*cam, {0, 0, 0}, {0, 1, 0}, 1);
    auto side = [&](Vector3 world) {
        Vector3 v = cam->worldToCameraMatrix().MultiplyPoint3x4(world);
        return plane.x * v.x + plane.y * v.y + plane.z * v.z + plane.w;
    };
    EXPECT_NEAR(side({3, 0.5f, 2}), 0, 1e-4f);
    EXPECT_NEAR(side({0, 2.5f, 0}), 2, 1e-4f);
    EXPECT_LT(side({0, -1, 0}), 0);
    Vector4 flipped = mirror->CameraSpacePlane(*cam, {0, 0, 0}, {0, 1, 0}, -1);
    EXPECT_NEAR(flipped.w, -plane.w, 1e-4f);
}

TEST_F(MirrorTest, ACubeAboveTheMirrorAppearsFlippedWhereTheGeometrySaysAndNothingBehindTheGlassShows) {
    Camera* cam = Viewer();
    MakeMirror();
    // A red cube on a green one: in the mirror the green one is nearer the glass.
    MakeBox("green", {0, 0.5f, 2}, MakeMaterial("green", Color::green(), "Unlit/Color"));
    MakeBox("red", {0, 1.5f, 2}, MakeMaterial("red", Color::red(), "Unlit/Color"));
    // Under the glass, between the mirror and the reflected camera: the oblique near plane
    // keeps it out of the reflection.
    MakeBox("hidden", {-3, -0.6f, -1}, MakeMaterial("yellow", Color::yellow(), "Unlit/Color"));

    PixelImage img = Shot();
    EXPECT_TRUE(Near(At(img, Mirrored(*cam, {0, 0.5f, 2})), Color::green()));
    EXPECT_TRUE(Near(At(img, Mirrored(*cam, {0, 1.5f, 2})), Color::red()));
    // The reflection is upside down: red lies below green on screen, as the cubes stand the
    // other way round above the glass.
    EXPECT_LT(Mirrored(*cam, {0, 1.5f, 2}).y, Mirrored(*cam, {0, 0.5f, 2}).y);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1.5f, 2}).y, cam->WorldToScreenPoint({0, 0.5f, 2}).y);
    // Elsewhere the mirror shows the sky it reflects, also where the hidden cube would be.
    EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({3.5f, 0, -3})), kSky));
    EXPECT_TRUE(Near(At(img, Mirrored(*cam, {-3, -0.6f, -1})), kSky));
    EXPECT_FALSE(MirrorReflection::insideRendering());
    EXPECT_FALSE(GL::invertCulling());
}

TEST_F(MirrorTest, LayerFourAndLayersLeftOutOfTheMaskNeverShowInTheReflection) {
    Camera* cam = Viewer();
    auto* mirror = MakeMirror();
    MeshRenderer* four = MakeBox("four", {-2, 1, 2}, MakeMaterial("red", Color::red(), "Unlit/Color"));
    four->gameObject().SetLayer(4);
    MeshRenderer* nine = MakeBox("nine", {2, 1, 2}, MakeMaterial("green", Color::green(), "Unlit/Color"));
    nine->gameObject().SetLayer(9);

    mirror->m_ReflectLayers = -1;  // layer 4 asked for, and still left out
    PixelImage all = Shot();
    EXPECT_TRUE(Near(At(all, cam->WorldToScreenPoint({-2, 1, 2})), Color::red()));  // seen directly
    EXPECT_TRUE(Near(At(all, Mirrored(*cam, {-2, 1, 2})), kSky));
    EXPECT_TRUE(Near(At(all, Mirrored(*cam, {2, 1, 2})), Color::green()));

    mirror->m_ReflectLayers = ~(1 << 9);
    PixelImage masked = Shot();
    EXPECT_TRUE(Near(At(masked, Mirrored(*cam, {2, 1, 2})), kSky));
    EXPECT_TRUE(Near(At(masked, cam->WorldToScreenPoint({2, 1, 2})), Color::green()));
}

TEST_F(MirrorTest, PixelLightsAreOffInTheReflectionUnlessAskedForAndComeBackAfterIt) {
    Camera* cam = Viewer();
    auto* mirror = MakeMirror();
    RenderSettings::ambientLight = {0.3f, 0.3f, 0.3f, 1};
    MakeBox("lit", {0, 1, 2}, MakeMaterial("white", Color::white()));
    GameObject* bulb = engine().CreateGameObject("bulb");
    bulb->transform().SetPosition({0, -1, 0.5f});  // under the cube, lighting its bottom face
    auto* point = bulb->AddComponent<Light>();
    point->type = Light::Type::Point;
    point->color = Color::red();
    point->range = 4;
    QualitySettings::SetPixelLightCount(2);

    // The mirror shows the cube's bottom face, which only the point light reaches.
    const Vector3 bottom = Mirrored(*cam, {0, 0.5f, 2});
    Color without = At(Shot(), bottom);
    EXPECT_EQ(QualitySettings::pixelLightCount(), 2);
    mirror->m_DisablePixelLights = false;
    Color with = At(Shot(), bottom);
    EXPECT_NEAR(without.r, 0.3f, 0.06f);
    EXPECT_GT(with.r, without.r + 0.15f);
    EXPECT_NEAR(with.g, without.g, 0.03f);
}

TEST_F(MirrorTest, OneTexturePerMirrorOneReflectionCameraPerViewerRemadeAfterDisablingOrResizing) {
    Camera* cam = Viewer();
    auto* mirror = MakeMirror();
    Shot();
    RenderTexture* first = mirror->reflectionTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 256);
    EXPECT_EQ(first->depth(), 16);
    EXPECT_EQ(first->name, "__MirrorReflection" + std::to_string(mirror->GetInstanceID()));
    EXPECT_EQ(mirrorMaterial->GetTexture("_ReflectionTex"), first);
    Camera* reflection = mirror->ReflectionCameraFor(*cam);
    ASSERT_NE(reflection, nullptr);
    const std::string name =
        "Mirror Refl Camera id" + std::to_string(mirror->GetInstanceID()) + " for " + std::to_string(cam->GetInstanceID());
    EXPECT_EQ(reflection->gameObject().name(), name);
    EXPECT_FALSE(reflection->enabled());
    EXPECT_NE(reflection->GetComponent<Skybox>(), nullptr);
    EXPECT_NE(reflection->GetComponent<FlareLayer>(), nullptr);
    EXPECT_EQ(reflection->cullingMask & (1 << 4), 0);
    EXPECT_EQ(reflection->targetTexture.get(), first);

    // A second viewer, drawn before the first (higher depths draw later): a second reflection
    // camera, the same texture, holding the view of the camera that rendered last.
    Camera* second = Viewer({1, 4, -8});
    second->rect = {0, 0, 0.5f, 0.5f};
    second->depth = 1;
    Shot();
    EXPECT_EQ(mirror->reflectionCameraCount(), 2);
    EXPECT_NE(mirror->ReflectionCameraFor(*second), mirror->ReflectionCameraFor(*cam));
    EXPECT_EQ(mirror->reflectionTexture(), first);
    EXPECT_EQ(mirror->ReflectionCameraFor(*cam), reflection);  // kept, not made again

    // A new size replaces the texture at the next render.
    mirror->m_TextureSize = 128;
    Shot();
    ASSERT_NE(mirror->reflectionTexture(), nullptr);
    EXPECT_EQ(mirror->reflectionTexture()->width(), 128);
    EXPECT_EQ(mirrorMaterial->GetTexture("_ReflectionTex"), mirror->reflectionTexture());

    // Disabling destroys the texture and every reflection camera at once.
    mirror->SetEnabled(false);
    EXPECT_EQ(mirror->reflectionTexture(), nullptr);
    EXPECT_EQ(mirror->reflectionCameraCount(), 0);
    EXPECT_EQ(mirrorMaterial->GetTexture("_ReflectionTex"), nullptr);
    EXPECT_EQ(GameObject::Find(name), nullptr);
    Shot();
    EXPECT_EQ(mirror->reflectionTexture(), nullptr);  // a disabled mirror renders nothing
    mirror->SetEnabled(true);
    Shot();
    EXPECT_NE(mirror->reflectionTexture(), nullptr);
    EXPECT_EQ(mirror->reflectionCameraCount(), 2);
}

TEST_F(MirrorTest, MirrorsSeenInAReflectionKeepTheirOldImageAndPlainMaterialsAreLeftAlone) {
    Camera* cam = Viewer();
    auto* floor = MakeMirror();
    // A wall mirror behind the floor, facing the viewer: each sees the other, but only the
    // viewer's renders make reflections, so each keeps one reflection camera.
    Material* wallMaterial = MakeMaterial("wall", Color::white(), "FX/MirrorReflection");
    MeshRenderer* wallRenderer = MakeBox("wall", {0, 0, 5}, wallMaterial, engine().assets().Load<Mesh>("builtin/plane"));
    wallRenderer->transform().SetEulerAngles({-90, 0, 0});
    ASSERT_NEAR((wallRenderer->transform().up() - Vector3{0, 0, -1}).magnitude(), 0, 1e-4f);
    auto* wall = wallRenderer->gameObject().AddComponent<MirrorReflection>();
    // A mirror whose material has no reflection property still renders its reflection.
    Material* plain = MakeMaterial("plain", Color::white(), "Unlit/Color");
    MeshRenderer* plainRenderer = MakeBox("plain", {3, 1, 2}, plain, engine().assets().Load<Mesh>("builtin/quad"));
    plainRenderer->transform().SetEulerAngles({-90, 0, 0});
    auto* plainMirror = plainRenderer->gameObject().AddComponent<MirrorReflection>();

    Shot();
    EXPECT_EQ(floor->reflectionCameraCount(), 1);
    EXPECT_EQ(wall->reflectionCameraCount(), 1);
    EXPECT_NE(wall->ReflectionCameraFor(*cam), nullptr);
    EXPECT_EQ(wallMaterial->GetTexture("_ReflectionTex"), wall->reflectionTexture());
    EXPECT_NE(plainMirror->reflectionTexture(), nullptr);
    EXPECT_EQ(plainMirror->reflectionCameraCount(), 1);
    EXPECT_EQ(plain->GetTexture("_ReflectionTex"), nullptr);
    EXPECT_FALSE(plain->HasProperty("_ReflectionTex"));
    EXPECT_FALSE(MirrorReflection::insideRendering());
}

}  // namespace
