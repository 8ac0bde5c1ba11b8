// The OpenGL backend, looked at through its pixels.
#include <gtest/gtest.h>

#include <functional>

#include "gl_fixture.h"
#include "platform/render/image_io.h"
#include "platform/ui/ui.h"
#include "build_paths.h"

using namespace engine;

namespace {

class GlRenderTest : public testing_support::GlTest {};

TEST_F(GlRenderTest, DrawsObjectsWhereTheCameraProjectsThem) {
    Camera* cam = SolidCamera();
    MakeBox("red", {-2, 1, 0}, MakeMaterial("red", Color::red(), "Unlit/Color"));
    MakeBox("green", {2, -1, 0}, MakeMaterial("green", Color::green(), "Unlit/Color"));
    PixelImage img = Shot();
    ASSERT_EQ(img.width, kWidth);
    Vector3 red = cam->WorldToScreenPoint({-2, 1, 0}), green = cam->WorldToScreenPoint({2, -1, 0});
    EXPECT_LT(red.x, kWidth / 2);   // left
    EXPECT_GT(red.y, kHeight / 2);  // and up, rows counted from the bottom
    EXPECT_TRUE(Near(At(img, red), Color::red()));
    EXPECT_TRUE(Near(At(img, green), Color::green()));
    EXPECT_TRUE(Near(At(img, 5, 5), Color::black()));
    EXPECT_TRUE(Near(At(img, kWidth / 2, kHeight / 2), Color::black()));
}

TEST_F(GlRenderTest, InstancedGridDrawsEveryInstanceInOneCall) {
    Camera* cam = SolidCamera({0, 0, -20});
    Material* m = MakeMaterial("white", Color::white(), "Unlit/Color");
    std::vector<Vector3> spots;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 6; ++y) {
            spots.push_back({x * 2.5f - 8.75f, y * 2.5f - 6.25f, 0});
            MakeBox("b", spots.back(), m);
        }
    PixelImage img = Shot();
    EXPECT_EQ(Stats().drawCalls, 1);
    EXPECT_EQ(Stats().instances, 48);
    for (const Vector3& s : spots) EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint(s)), Color::white())) << s.x << "," << s.y;
    EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint(spots[0] + Vector3{1.25f, 1.25f, 0})), Color::black()));
}

TEST_F(GlRenderTest, DirectionalAndPointLightsShadeLitSurfaces) {
    Camera* cam = SolidCamera();
    RenderSettings::ambientLight = {0.1f, 0.1f, 0.1f, 1};
    MakeBox("box", {0, 0, 0}, MakeMaterial("white", Color::white()));
    GameObject* sun = engine().CreateGameObject("sun");
    auto* light = sun->AddComponent<Light>();
    light->type = Light::Type::Directional;
    Vector3 face = cam->WorldToScreenPoint({0, 0, -0.5f});

    sun->transform().SetEulerAngles({0, 0, 0});  // shining along +z, onto the face the camera sees
    float lit = Brightness(At(Shot(), face));
    sun->transform().SetEulerAngles({0, 180, 0});  // from behind the box
    float unlit = Brightness(At(Shot(), face));
    EXPECT_GT(lit, 0.9f);
    EXPECT_NEAR(unlit, 0.1f, 0.05f);

    // A point light in front of the face counts only while the quality allows pixel lights.
    GameObject* bulb = engine().CreateGameObject("bulb");
    bulb->transform().SetPosition({0, 0, -2});
    auto* point = bulb->AddComponent<Light>();
    point->color = Color::red();
    point->range = 5;
    QualitySettings::SetPixelLightCount(0);
    Color without = At(Shot(), face);
    QualitySettings::SetPixelLightCount(4);
    Color with = At(Shot(), face);
    EXPECT_NEAR(without.r, 0.1f, 0.05f);
    EXPECT_GT(with.r, without.r + 0.2f);
    EXPECT_NEAR(with.g, without.g, 0.02f);
}

TEST_F(GlRenderTest, InvertedCullingDrawsBackFacesInstead) {
    Camera* cam = SolidCamera();
    auto* quad = MakeBox("quad", {0, 0, 0}, MakeMaterial("white", Color::white(), "Unlit/Color"),
                         engine().assets().Load<Mesh>("builtin/quad"));
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_TRUE(Near(At(Shot(), centre), Color::white()));
    GL::SetInvertCulling(true);
    EXPECT_TRUE(Near(At(Shot(), centre), Color::black()));
    // Turned round, its back faces the camera: only the inverted switch shows it.
    quad->transform().SetEulerAngles({0, 180, 0});
    EXPECT_TRUE(Near(At(Shot(), centre), Color::white()));
    GL::SetInvertCulling(false);
    EXPECT_TRUE(Near(At(Shot(), centre), Color::black()));
}

TEST_F(GlRenderTest, RenderTexturesFeedMaterialsAndRawImages) {
    // An orthographic camera films a red box on green into a texture...
    auto rt = std::make_unique<RenderTexture>(64, 64, 16);
    Camera* film = SolidCamera({100, 0, -10}, Color::green());
    film->orthographic = true;
    film->orthographicSize = 2;
    film->targetTexture = rt.get();
    MakeBox("filmed", {100, 0, 0}, MakeMaterial("red", Color::red(), "Unlit/Color"));
    // ...that a quad in front of the screen camera shows.
    Camera* cam = SolidCamera();
    Material* screenMat = MakeMaterial("screen", Color::white(), "Unlit/Texture");
    screenMat->SetMainTexture(rt.get());
    auto* quad = MakeBox("screen", {0, 0, 0}, screenMat, engine().assets().Load<Mesh>("builtin/quad"));
    quad->transform().SetLocalScale({4, 4, 1});

    PixelImage img = Shot();
    EXPECT_EQ(Stats().cameras, 2);
    EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({0, 0, 0})), Color::red()));
    EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({1.8f, 1.8f, 0})), Color::green()));
    PixelImage tex;
    ASSERT_TRUE(window_->renderSystem().backend().ReadTexture(*rt, tex));
    EXPECT_TRUE(Near(At(tex, 32, 32), Color::red()));
    EXPECT_TRUE(Near(At(tex, 2, 2), Color::green()));

    // The same texture on an interface panel, as the minimap shows its camera.
    quad->SetEnabled(false);
    GameObject* canvas = CreateUiObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* panel = CreateUiObject("Minimap", &canvas->transform());
    auto* panelRect = panel->GetComponent<RectTransform>();
    panelRect->SetSizeDelta({100, 100});
    panelRect->SetAnchoredPosition({0, 0});
    panel->AddComponent<RawImage>()->texture = rt.get();
    engine().Frame(kDt);  // lays the canvas over the window
    img = Shot();
    Rect shown = panelRect->worldRect();
    EXPECT_TRUE(Near(At(img, Mathf::FloorToInt(shown.center().x), Mathf::FloorToInt(shown.center().y)), Color::red()));
    EXPECT_TRUE(Near(At(img, Mathf::FloorToInt(shown.x + 3), Mathf::FloorToInt(shown.y + 3)), Color::green()));
    EXPECT_TRUE(Near(At(img, 2, 2), Color::black()));

    // Fitted to the panel, the texture takes the panel's size on screen (and again when that
    // changes), and the camera goes on filming into it.
    panel->AddComponent<RenderTextureFit>();
    for (Vector2 size : {Vector2{100, 100}, Vector2{90, 60}}) {
        panelRect->SetSizeDelta(size);
        engine().Frame(kDt);
        shown = panelRect->worldRect();
        EXPECT_EQ(rt->width(), Mathf::RoundToInt(shown.width));
        EXPECT_EQ(rt->height(), Mathf::RoundToInt(shown.height));
        img = Shot();
        EXPECT_TRUE(Near(At(img, Mathf::FloorToInt(shown.center().x), Mathf::FloorToInt(shown.center().y)), Color::red()));
        ASSERT_TRUE(window_->renderSystem().backend().ReadTexture(*rt, tex));
        EXPECT_EQ(tex.width, rt->width());
        EXPECT_TRUE(Near(At(tex, tex.width / 2, tex.height / 2), Color::red()));
    }
}

TEST_F(GlRenderTest, FogAndSkyColourTheDistance) {
    Camera* cam = SolidCamera();
    MakeBox("near", {-1, 0, -5}, MakeMaterial("white", Color::white(), "Unlit/Color"));
    auto* far = MakeBox("far", {0, 0, 60}, MakeMaterial("white2", Color::white(), "Unlit/Color"));
    far->transform().SetLocalScale({20, 20, 1});
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogStartDistance = 0;
    RenderSettings::fogEndDistance = 40;
    RenderSettings::fogColor = {0.2f, 0.4f, 0.6f, 1};
    PixelImage img = Shot();
    EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({3, 3, 60})), RenderSettings::fogColor));
    // 5 m of 40: one eighth of the way to the fog colour.
    Color nearColor = Color::Lerp(Color::white(), RenderSettings::fogColor, 5.0f / 40.0f);
    EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({-1, 0, -5.5f})), nearColor, 0.05f));

    // A procedural sky: blue at the top, lighter at the horizon.
    RenderSettings::fog = false;
    far->SetEnabled(false);
    auto sky = std::make_unique<Material>(Shader::Find("Skybox/Procedural"));
    RenderSettings::skybox = sky.get();
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->transform().SetEulerAngles({-20, 0, 0});  // looking up a little: the horizon near the bottom
    img = Shot();
    Color top = At(img, kWidth / 2, kHeight - 2);
    Color horizon = At(img, kWidth / 2, Mathf::FloorToInt(cam->WorldToScreenPoint(cam->transform().position() + Vector3{0, 0, 100}).y) + 2);
    EXPECT_GT(top.b, top.r + 0.2f);
    EXPECT_GT(Brightness(horizon), Brightness(top));
}

// Below the horizon the sky fades into its ground colour; where it has, the clear lays that colour
// down and the sky pass stops short. Down a column the picture must run on without a step, and
// end in the ground colour exactly, with a sun low ahead and without one.
TEST_F(GlRenderTest, SkyRunsIntoItsGroundColourWithoutASeam) {
    Camera* cam = SolidCamera();
    cam->backgroundColor = Color::red();  // never seen: the sky covers what the geometry leaves
    cam->clearFlags = CameraClearFlags::Skybox;
    auto sky = std::make_unique<Material>(Shader::Find("Skybox/Procedural"));
    sky->SetColor("_HorizonColor", {0.9f, 0.9f, 0.9f, 1});
    sky->SetColor("_GroundColor", {0.1f, 0.3f, 0.2f, 1});
    sky->SetFloat("_Exposure", 1.2f);
    RenderSettings::skybox = sky.get();
    cam->transform().SetEulerAngles({30, 0, 0});  // the horizon near the top, ground below
    GameObject* sunObject = engine().CreateGameObject("sun");
    auto* sun = sunObject->AddComponent<Light>();
    sun->type = Light::Type::Directional;
    for (float intensity : {0.0f, 1.5f}) {
        SCOPED_TRACE(intensity);
        sun->intensity = intensity;
        sunObject->transform().SetEulerAngles({8, 180, 0});  // low, shining back at the camera
        PixelImage img = Shot();
        // The steepest step between neighbouring rows, and its row.
        int steepest = 0, at = -1;
        for (int x : {2, kWidth / 2, kWidth - 3})
            for (int y = 1; y < kHeight; ++y)
                for (int ch = 0; ch < 3; ++ch) {
                    int step = std::abs(img.At(x, y - 1)[ch] - img.At(x, y)[ch]);
                    if (step > steepest) steepest = step, at = y;
                }
        EXPECT_LE(steepest, 8) << "at row " << at;
        Color bottom = At(img, kWidth / 2, 0);
        EXPECT_TRUE(Near(bottom, {0.12f, 0.36f, 0.24f, 1}, 0.01f)) << bottom.r << " " << bottom.g << " " << bottom.b;
        EXPECT_GT(Brightness(At(img, kWidth / 2, kHeight - 1)), Brightness(bottom) + 0.3f);
    }
    // Looking down steeply nothing is left for the sky pass: the clear alone is the sky.
    cam->transform().SetEulerAngles({80, 0, 0});
    PixelImage img = Shot();
    for (Vector2 p : {Vector2{0, 0}, Vector2{kWidth - 1, kHeight - 1}, Vector2{kWidth / 2, kHeight / 2}})
        EXPECT_TRUE(Near(At(img, static_cast<int>(p.x), static_cast<int>(p.y)), {0.12f, 0.36f, 0.24f, 1}, 0.01f));
}

TEST_F(GlRenderTest, ImageEffectsAddLightOnlyWhileEnabled) {
    Camera* cam = SolidCamera();
    MakeBox("bright", {0, 0, 0}, MakeMaterial("white", Color::white(), "Unlit/Color"));
    auto* bloom = cam->gameObject().AddComponent<Bloom>();
    bloom->threshold = 0.5f;
    bloom->intensity = 1.0f;
    // Just outside the box's right edge.
    Vector3 beside = cam->WorldToScreenPoint({0.6f, 0, -0.5f});
    bloom->SetEnabled(false);
    float plain = Brightness(At(Shot(), beside));
    bloom->SetEnabled(true);
    float glowing = Brightness(At(Shot(), beside));
    EXPECT_GT(Stats().postPasses, 0);
    EXPECT_LT(plain, 0.02f);
    EXPECT_GT(glowing, plain + 0.05f);

    // Light shafts: the sun low ahead in a sky, the box standing in front of it.
    bloom->SetEnabled(false);
    auto sky = std::make_unique<Material>(Shader::Find("Skybox/Procedural"));
    RenderSettings::skybox = sky.get();
    cam->clearFlags = CameraClearFlags::Skybox;
    GameObject* sun = engine().CreateGameObject("sun");
    sun->AddComponent<Light>()->type = Light::Type::Directional;
    sun->transform().SetEulerAngles({-5, 180, 0});  // shining back at the camera from just above the horizon
    auto* shafts = cam->gameObject().AddComponent<SunShafts>();
    Vector3 sunPoint = cam->WorldToScreenPoint(cam->transform().position() - sun->transform().forward() * 500);
    Vector3 nearSun = sunPoint + Vector3{12, -12, 0};
    shafts->SetEnabled(false);
    float before = Brightness(At(Shot(), nearSun));
    shafts->SetEnabled(true);
    float after = Brightness(At(Shot(), nearSun));
    EXPECT_GT(after, before + 0.03f);
}

TEST_F(GlRenderTest, QualityLevelsKeepThePictureInPlace) {
    Camera* cam = SolidCamera();
    MakeBox("red", {-2, 1, 0}, MakeMaterial("red", Color::red(), "Unlit/Color"));
    for (int level : {0, 1, 2}) {
        QualitySettings::SetQualityLevel(level, true);
        PixelImage img = Shot();
        SCOPED_TRACE(QualitySettings::names()[static_cast<size_t>(level)]);
        EXPECT_EQ(img.width, kWidth);
        EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({-2, 1, 0})), Color::red()));
        EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({2, -1, 0})), Color::black()));
    }
    // A render scale draws the scene smaller and stretches it over the whole window.
    QualitySettings::SetQualityLevel(1, true);
    for (float scale : {0.5f, 0.75f}) {
        QualitySettings::SetRenderScale(scale);
        PixelImage img = Shot();
        SCOPED_TRACE(scale);
        EXPECT_EQ(img.width, kWidth);
        EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({-2, 1, 0})), Color::red()));
        EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({2, -1, 0})), Color::black()));
    }
}

TEST_F(GlRenderTest, AMapCameraShowsWhatADirectRenderShowsAndDrawsItsMapAgainOnlyWhenItsLayersChange) {
    // Two orthographic cameras straight down over a small city, side by side into their own
    // textures: one renders the scene, the other keeps a map and copies its view out of it.
    auto directTex = std::make_unique<RenderTexture>(128, 96, 24);
    auto mappedTex = std::make_unique<RenderTexture>(128, 96, 24);
    auto overhead = [&](RenderTexture* target, float mapResolution) {
        Camera* c = SolidCamera({1, 30, 2}, Color::black());
        c->transform().SetEulerAngles({90, 0, 0});
        c->orthographic = true;
        c->orthographicSize = 8;
        c->farClipPlane = 60;
        c->cullingMask = ~(1 << 8);
        c->targetTexture = target;
        c->mapResolution = mapResolution;
        return c;
    };
    Camera* direct = overhead(directTex.get(), 0);
    Camera* mapped = overhead(mappedTex.get(), 12);
    RenderSettings::ambientLight = {0.3f, 0.3f, 0.3f, 1};
    GameObject* sun = engine().CreateGameObject("sun");
    auto* light = sun->AddComponent<Light>();
    light->type = Light::Type::Directional;
    sun->transform().SetEulerAngles({60, 20, 0});
    MakeBox("ground", {0, -0.5f, 0}, MakeMaterial("grass", Color::green()))->transform().SetLocalScale({40, 1, 40});
    MeshRenderer* red = MakeBox("red", {5, 1, 3}, MakeMaterial("red", Color::red(), "Unlit/Color"));
    red->transform().SetLocalScale({3, 2, 2});
    Material* blue = MakeMaterial("blue", Color::blue());
    MakeBox("blue", {-6, 1, -4}, blue)->transform().SetLocalScale({2, 2, 4});
    // Layer 8 is left out of both: it may move as it likes.
    MeshRenderer* detail = MakeBox("detail", {0, 1, 0}, MakeMaterial("white", Color::white(), "Unlit/Color"));
    detail->gameObject().SetLayer(8);

    auto Read = [&](RenderTexture& t) {
        PixelImage img;
        EXPECT_TRUE(window_->renderSystem().backend().ReadTexture(t, img));
        return img;
    };
    // The two pictures agree but for resampled edge pixels.
    auto Same = [&](const char* when) {
        SCOPED_TRACE(when);
        PixelImage a = Read(*directTex), b = Read(*mappedTex);
        ASSERT_EQ(a.width, b.width);
        int differing = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (!Near(At(a, x, y), At(b, x, y), 0.12f)) ++differing;
        EXPECT_LT(differing, a.width * a.height / 100) << differing << " pixels differ";
        const Vector3 top = red->transform().position() + Vector3{0, 1, 0};
        const Vector3 seen = mapped->WorldToViewportPoint(top);
        if (red->isActiveAndEnabled() && seen.x > 0 && seen.x < 1 && seen.y > 0 && seen.y < 1)
            EXPECT_TRUE(Near(At(b, mapped->WorldToScreenPoint(top)), Color::red()));
    };

    Shot();
    Same("first frame");
    // The direct camera, and the map drawn once, in tiles.
    EXPECT_GT(Stats().cameras, 2);
    EXPECT_EQ(Stats().mapViews, 1);

    // Panned, zoomed, turned about the vertical, and partly beyond the city's edge: a copy only.
    for (Camera* c : {direct, mapped}) {
        c->transform().SetPosition({12, 30, -7});
        c->transform().SetEulerAngles({90, 30, 0});
        c->orthographicSize = 6;
    }
    detail->transform().SetPosition({3, 1, -1});
    Shot();
    Same("panned, zoomed and turned");
    EXPECT_EQ(Stats().cameras, 1);
    EXPECT_EQ(Stats().mapViews, 1);
    PixelImage beyond = Read(*mappedTex);
    EXPECT_TRUE(Near(At(beyond, mapped->WorldToScreenPoint({21, 0, -7})), Color::black()));

    // Back over both boxes. Something on its layers moves: drawn straight while the map is
    // fresh, then a new map.
    for (Camera* c : {direct, mapped}) {
        c->transform().SetPosition({1, 30, -1});
        c->transform().SetEulerAngles({90, 0, 0});
        c->orthographicSize = 8;
    }
    red->transform().SetPosition({8, 1, 4});
    Shot();
    Same("just after the move");
    EXPECT_EQ(Stats().cameras, 2);
    EXPECT_EQ(Stats().mapViews, 0);
    Frames(31);
    Shot();
    Same("after the move settled");
    EXPECT_EQ(Stats().cameras, 1);
    EXPECT_EQ(Stats().mapViews, 1);

    // A material's colour, a light and a disabled renderer each show in the map.
    blue->SetColor(Color::yellow());
    Frames(31);
    Shot();
    Same("after the colour change");
    sun->transform().SetEulerAngles({30, 200, 0});
    Frames(31);
    Shot();
    Same("after the light turned");
    red->SetEnabled(false);
    Frames(31);
    Shot();
    Same("after the red box went");
    EXPECT_EQ(Stats().cameras, 1);

    // Switched off and on, it draws a new map; tilted off the vertical it renders as usual.
    mapped->SetEnabled(false);
    mapped->SetEnabled(true);
    Shot();
    EXPECT_GT(Stats().cameras, 2);
    EXPECT_EQ(Stats().mapViews, 1);
    for (Camera* c : {direct, mapped}) c->transform().SetEulerAngles({80, 30, 0});
    Shot();
    Same("tilted");
    EXPECT_EQ(Stats().cameras, 2);
    EXPECT_EQ(Stats().mapViews, 0);
}

TEST_F(GlRenderTest, EdgeSmoothingBlendsSlantedEdgesAndLeavesFlatAreasAlone) {
    // A white square turned 20 degrees on black: without smoothing its edge pixels are either
    // white or black; with it, the pixels along the edge take shades in between.
    Camera* cam = SolidCamera();
    auto* box = MakeBox("square", {0, 0, 0}, MakeMaterial("white", Color::white(), "Unlit/Color"));
    box->transform().SetLocalScale({5, 5, 1});
    box->transform().SetEulerAngles({0, 0, 20});
    auto inBetween = [](const PixelImage& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (int g = img.At(x, y)[1]; g > 40 && g < 215) ++n;
        return n;
    };
    for (bool smooth : {false, true}) {
        QualitySettings::SetPostAntiAliasing(smooth);
        PixelImage img = Shot();
        SCOPED_TRACE(smooth ? "smoothed" : "plain");
        if (smooth) EXPECT_GT(inBetween(img), 150);  // the square's outline is about 400 pixels long
        else EXPECT_LT(inBetween(img), 20);
        EXPECT_EQ(Stats().postPasses, smooth ? 2 : 0);  // edges marked, then smoothed where marked
        EXPECT_TRUE(Near(At(img, cam->WorldToScreenPoint({0, 0, 0})), Color::white()));
        EXPECT_TRUE(Near(At(img, 5, 5), Color::black()));
    }
}

TEST_F(GlRenderTest, ADirectionalLightCastsShadowsTheQualityAndTheRenderersAllow) {
    // A box hangs over a lit ground plane, the sun straight above: the ground under the box is
    // in shadow, the ground beside it is not.
    Camera* cam = SolidCamera({0, 8, -12});
    cam->transform().SetEulerAngles({35, 0, 0});
    RenderSettings::ambientLight = {0.2f, 0.2f, 0.2f, 1};
    Material* white = MakeMaterial("white", Color::white());
    MeshRenderer* ground = MakeBox("ground", {0, 0, 0}, white, engine().assets().Load<Mesh>("builtin/plane"));
    MeshRenderer* box = MakeBox("box", {0, 2, 0}, white);
    box->transform().SetLocalScale({2, 0.5f, 2});
    GameObject* sun = engine().CreateGameObject("sun");
    sun->transform().SetEulerAngles({90, 0, 0});  // shining straight down
    auto* light = sun->AddComponent<Light>();
    light->type = Light::Type::Directional;
    light->shadows = Light::Shadows::Hard;
    Vector3 under = cam->WorldToScreenPoint({0, 0, -0.3f}), beside = cam->WorldToScreenPoint({3, 0, -0.3f});
    auto contrast = [&] {
        PixelImage img = Shot();
        return Brightness(At(img, beside)) - Brightness(At(img, under));
    };
    // High draws shadows; without expensive changes it keeps the fixture's single sampling.
    QualitySettings::SetQualityLevel(2, false);

    EXPECT_GT(contrast(), 0.5f);  // full sun against ambient only
    EXPECT_GT(Stats().shadowCasters, 0);
    light->shadowStrength = 0.5f;
    float half = contrast();
    EXPECT_GT(half, 0.2f);
    EXPECT_LT(half, 0.55f);
    light->shadowStrength = 1;
    light->shadows = Light::Shadows::Soft;
    EXPECT_GT(contrast(), 0.5f);
    light->shadows = Light::Shadows::Hard;

    struct Off {
        const char* why;
        std::function<void()> set, reset;
    };
    const std::vector<Off> offs = {
        {"the light casts none", [&] { light->shadows = Light::Shadows::None; }, [&] { light->shadows = Light::Shadows::Hard; }},
        {"the quality level draws none", [] { QualitySettings::SetQualityLevel(1, false); },
         [] { QualitySettings::SetQualityLevel(2, false); }},
        {"the box casts none", [&] { box->castShadows = false; }, [&] { box->castShadows = true; }},
        {"the ground receives none", [&] { ground->receiveShadows = false; }, [&] { ground->receiveShadows = true; }},
        {"the ground lies beyond the shadow distance", [] { QualitySettings::SetShadowDistance(5); },
         [] { QualitySettings::SetShadowDistance(80); }},
    };
    for (const Off& o : offs) {
        SCOPED_TRACE(o.why);
        o.set();
        EXPECT_LT(Mathf::Abs(contrast()), 0.08f);
        o.reset();
        EXPECT_GT(contrast(), 0.5f);
    }
    // Lifted out of the view, above its top edge, the box still shadows the ground in view:
    // the map is drawn for what the view looks up, not for what it sees.
    box->transform().SetPosition({0, 20, 0});
    EXPECT_GT(cam->WorldToViewportPoint(box->transform().position() - Vector3{0, 0.25f, 0}).y, 1.0f);
    EXPECT_GT(contrast(), 0.5f);
}

TEST_F(GlRenderTest, LightsReachOnlyTheLayersOfTheirCullingMaskAndUpToFourDirectionalOnesAdd) {
    Camera* cam = SolidCamera();
    RenderSettings::ambientLight = Color::black();
    Material* white = MakeMaterial("white", Color::white());
    MakeBox("plain", {-1.5f, 0, 0}, white);
    MeshRenderer* masked = MakeBox("masked", {1.5f, 0, 0}, white);
    masked->gameObject().SetLayer(9);
    std::vector<Light*> lights;
    for (int i = 0; i < 4; ++i) {
        auto* l = engine().CreateGameObject("sun")->AddComponent<Light>();  // all shine along +z
        l->type = Light::Type::Directional;
        l->intensity = 0.2f;
        lights.push_back(l);
    }
    lights[0]->cullingMask = ~(1 << 9);
    PixelImage img = Shot();
    float plain = Brightness(At(img, cam->WorldToScreenPoint({-1.5f, 0, -0.5f})));
    float maskedLit = Brightness(At(img, cam->WorldToScreenPoint({1.5f, 0, -0.5f})));
    EXPECT_NEAR(plain, 0.8f, 0.05f);      // four lights of 0.2
    EXPECT_NEAR(maskedLit, 0.6f, 0.05f);  // the first one skips layer 9
}

TEST_F(GlRenderTest, InterfaceDrawsTextAndFilledImagesInSortingOrder) {
    SolidCamera();
    GameObject* canvasGo = CreateUiObject("HUD");
    canvasGo->AddComponent<Canvas>()->sortingOrder = 5;
    GameObject* under = CreateUiObject("Under");
    under->AddComponent<Canvas>()->sortingOrder = 1;

    // A bar filled halfway from the left, and a red panel under it from the lower canvas.
    GameObject* bar = CreateUiObject("Bar", &canvasGo->transform());
    auto* barRect = bar->GetComponent<RectTransform>();
    barRect->SetSizeDelta({200, 20});
    barRect->SetAnchoredPosition({0, -60});
    auto* img = bar->AddComponent<Image>();
    img->color = Color::blue();
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Horizontal;
    img->SetFillAmount(0.5f);
    GameObject* panel = CreateUiObject("Panel", &under->transform());
    panel->GetComponent<RectTransform>()->SetSizeDelta({300, 40});
    panel->GetComponent<RectTransform>()->SetAnchoredPosition({0, -60});
    panel->AddComponent<Image>()->color = Color::red();

    // A round gauge a quarter full, clockwise from the bottom: the lower-left quarter.
    GameObject* gauge = CreateUiObject("Gauge", &canvasGo->transform());
    auto* gaugeRect = gauge->GetComponent<RectTransform>();
    gaugeRect->SetSizeDelta({60, 60});
    gaugeRect->SetAnchoredPosition({-100, 40});
    auto* dial = gauge->AddComponent<Image>();
    dial->type = Image::Type::Filled;
    dial->fillMethod = Image::FillMethod::Radial360;
    dial->SetFillAmount(0.25f);

    GameObject* label = CreateUiObject("Speed", &canvasGo->transform());
    auto* labelRect = label->GetComponent<RectTransform>();
    labelRect->SetSizeDelta({120, 40});
    labelRect->SetAnchoredPosition({60, 40});
    auto* text = label->AddComponent<Text>();
    text->text = "88 km/h";
    text->fontSize = 24;
    text->alignment = Text::Anchor::MiddleCenter;
    text->color = Color::white();

    // A plain panel drawn after the text, as a button behind its next label is: it is drawn
    // with the text's glyph page still bound, from the page's solid block.
    GameObject* badge = CreateUiObject("Badge", &canvasGo->transform());
    auto* badgeRect = badge->GetComponent<RectTransform>();
    badgeRect->SetSizeDelta({40, 30});
    badgeRect->SetAnchoredPosition({170, 40});
    badge->AddComponent<Image>()->color = Color::green();

    engine().Frame(kDt);
    PixelImage shot = Shot();
    const Rect badgeBox = badgeRect->worldRect();
    for (Vector2 at : {badgeBox.center(), Vector2{badgeBox.x + 1, badgeBox.y + 1}, Vector2{badgeBox.xMax() - 1, badgeBox.yMax() - 1}})
        EXPECT_TRUE(Near(At(shot, Mathf::FloorToInt(at.x), Mathf::FloorToInt(at.y)), Color::green())) << at.x << ", " << at.y;
    Rect b = barRect->worldRect();
    int y = Mathf::FloorToInt(b.center().y);
    EXPECT_TRUE(Near(At(shot, Mathf::FloorToInt(b.x + b.width * 0.25f), y), Color::blue()));
    EXPECT_TRUE(Near(At(shot, Mathf::FloorToInt(b.x + b.width * 0.75f), y), Color::red()));  // the panel shows through
    EXPECT_TRUE(Near(At(shot, Mathf::FloorToInt(b.x - 20), y), Color::red()));

    Rect g = gaugeRect->worldRect();
    EXPECT_TRUE(Near(At(shot, Mathf::FloorToInt(g.x + g.width * 0.25f), Mathf::FloorToInt(g.y + g.height * 0.25f)), Color::white()));
    EXPECT_TRUE(Near(At(shot, Mathf::FloorToInt(g.x + g.width * 0.75f), Mathf::FloorToInt(g.y + g.height * 0.25f)), Color::black()));
    EXPECT_TRUE(Near(At(shot, Mathf::FloorToInt(g.x + g.width * 0.75f), Mathf::FloorToInt(g.y + g.height * 0.75f)), Color::black()));

    // The text: white pixels inside its box, none in the box's outer margin.
    Rect t = labelRect->worldRect();
    int lit = 0, stray = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            bool white = Brightness(At(shot, px, py)) > 0.6f && At(shot, px, py).b > 0.6f;
            bool inside = t.Contains({px + 0.5f, py + 0.5f});
            bool clearOfEverything = !inside && !g.Contains({px + 0.5f, py + 0.5f}) && !badgeBox.Contains({px + 0.5f, py + 0.5f});
            lit += white && inside;
            stray += white && clearOfEverything;
        }
    EXPECT_GT(lit, 60);
    EXPECT_EQ(stray, 0);
}

TEST_F(GlRenderTest, ImageFilesShowTheRightWayUpOnMeshesAndSprites) {
    // A 2 × 2 picture: red top left, green top right, blue bottom left, white bottom right.
    const uint8_t bottomUp[16] = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    std::string file = (AssetDir() / "textures" / "quads.png").string();
    ASSERT_TRUE(image_io::WritePng(file, bottomUp, 2, 2));
    Texture* tex = engine().assets().Load<Texture>("textures/quads.png");
    ASSERT_EQ(tex->width(), 2);
    tex->filterMode = FilterMode::Point;

    Camera* cam = SolidCamera();
    Material* m = MakeMaterial("pic", Color::white(), "Unlit/Texture");
    m->SetMainTexture(tex);
    MakeBox("quad", {-2, 0, 0}, m, engine().assets().Load<Mesh>("builtin/quad"))->transform().SetLocalScale({3, 3, 1});

    GameObject* canvas = CreateUiObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* icon = CreateUiObject("Icon", &canvas->transform());
    auto* iconRect = icon->GetComponent<RectTransform>();
    iconRect->SetSizeDelta({80, 80});
    iconRect->SetAnchoredPosition({90, 0});
    auto sprite = std::make_unique<Sprite>();
    sprite->texturePath = file;
    icon->AddComponent<Image>()->sprite = sprite.get();
    engine().Frame(kDt);
    PixelImage img = Shot();

    auto quadrant = [&](Vector3 centre, float half, float sx, float sy) {
        return At(img, Mathf::FloorToInt(centre.x + sx * half), Mathf::FloorToInt(centre.y + sy * half));
    };
    Vector3 q = cam->WorldToScreenPoint({-2, 0, 0});
    float qHalf = (cam->WorldToScreenPoint({-1.25f, 0, 0}).x - q.x);
    Rect r = iconRect->worldRect();
    Vector3 s{r.center().x, r.center().y, 0};
    for (auto [centre, half] : {std::pair{q, qHalf}, std::pair{s, r.width * 0.25f}}) {
        EXPECT_TRUE(Near(quadrant(centre, half, -1, 1), Color::red()));
        EXPECT_TRUE(Near(quadrant(centre, half, 1, 1), Color::green()));
        EXPECT_TRUE(Near(quadrant(centre, half, -1, -1), Color::blue()));
        EXPECT_TRUE(Near(quadrant(centre, half, 1, -1), Color::white()));
    }
}

TEST_F(GlRenderTest, AMeteredFrameCountsEachPassFragmentsAsTheGeometryCoversThemAndDrawsTheSamePicture) {
    SolidCamera();
    // A wall filling the view, a red box in front of it (drawn first, nearest first) and a
    // translucent box hidden behind the wall.
    MakeBox("wall", {0, 0, 20}, MakeMaterial("green", Color::green(), "Unlit/Color"))->transform().SetLocalScale({100, 100, 1});
    MakeBox("near", {0, 0, 0}, MakeMaterial("red", Color::red(), "Unlit/Color"))->transform().SetLocalScale({3, 3, 1});
    MakeBox("hidden", {0, 0, 30}, MakeMaterial("glass", {0, 0, 1, 0.5f}, "Unlit/Transparent"))->transform().SetLocalScale({4, 4, 1});

    const PixelImage plain = Shot();
    EXPECT_FALSE(Stats().metered);
    for (const PassFigures& f : Stats().passes) EXPECT_EQ(f.covered + f.drawn, 0);

    window_->renderSystem().backend().meterNextFrame = true;
    const PixelImage metered = Shot();
    const RenderStats st = Stats();
    if (window_->backend().description().find("OpenGL ES") != std::string::npos) {
        EXPECT_FALSE(st.metered);  // no sample counts there
        EXPECT_EQ(metered.rgba, plain.rgba);
        return;
    }
    ASSERT_TRUE(st.metered);
    EXPECT_EQ(st.windowPixels, static_cast<long long>(kWidth) * kHeight);
    EXPECT_EQ(metered.rgba, plain.rgba);  // counting leaves no state behind in the picture
    long long red = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) red += Near(At(metered, x, y), Color::red()) ? 1 : 0;
    ASSERT_GT(red, 1000);
    const PassFigures& opaque = st.passes[static_cast<size_t>(RenderPass::Opaque)];
    const PassFigures& transparent = st.passes[static_cast<size_t>(RenderPass::Transparent)];
    // Every pixel drawn once; the wall also covers the pixels the box had already taken.
    EXPECT_EQ(opaque.drawn, st.windowPixels);
    EXPECT_EQ(opaque.covered, st.windowPixels + red);
    EXPECT_GT(opaque.ms, 0);
    EXPECT_GT(transparent.covered, 0);
    EXPECT_EQ(transparent.drawn, 0);
    EXPECT_EQ(st.passes[static_cast<size_t>(RenderPass::Sky)].covered, 0);  // a solid-colour clear draws no sky

    // Only the frame asked for is metered, and the next one looks the same.
    const PixelImage after = Shot();
    EXPECT_FALSE(Stats().metered);
    EXPECT_EQ(after.rgba, plain.rgba);
}

TEST_F(GlRenderTest, ScreenshotOfASceneFileHasItsObjectsAndHudWhereExpected) {
    // The scene lives beside this test (data/scenes/render_check.json) so the game's own
    // screenshot run can load it too.
    std::string path = (AssetDir() / "out" / "shot.png").string();
    RegisterUiTypes(engine().types());
    engine().SetAssetRoot(CITYBUS_SOURCE_DIR "/tests/platform/render/data");
    engine().LoadSceneNow("render_check");
    WindowedRunOptions run;
    run.frames = 3;
    run.fixedDt = kDt;
    run.screenshot = path;
    WindowedRunResult result = RunWindowed(engine(), *window_, run);
    ASSERT_TRUE(result.screenshotWritten) << result.error;
    EXPECT_EQ(result.framesRun, 3);

    PixelImage png;
    ASSERT_TRUE(image_io::Decode(path, png.rgba, png.width, png.height));
    ASSERT_EQ(png.width, kWidth);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(Near(At(png, cam->WorldToScreenPoint({-3, 2, 0})), Color::red()));
    Color ball = At(png, cam->WorldToScreenPoint({3, -2, -1}));
    EXPECT_GT(Brightness(ball), 0.3f);  // lit grey-white, not the blue background
    EXPECT_LT(Mathf::Abs(ball.r - ball.b), 0.1f);
    EXPECT_TRUE(Near(At(png, kWidth / 2, kHeight / 2), {0, 0, 0.5f, 1}));

    // The HUD text: white glyph pixels inside its box at the top left, none right of it.
    Rect box = engine().FindByName("Speed")->GetComponent<RectTransform>()->worldRect();
    EXPECT_LT(box.x, kWidth / 4);
    EXPECT_GT(box.y, kHeight / 2);
    int inside = 0, beside = 0;
    for (int y = Mathf::FloorToInt(box.y); y < Mathf::CeilToInt(box.yMax()); ++y) {
        for (int x = Mathf::FloorToInt(box.x); x < Mathf::CeilToInt(box.xMax()); ++x) inside += Brightness(At(png, x, y)) > 0.7f;
        for (int x = Mathf::CeilToInt(box.xMax()) + 2; x < Mathf::CeilToInt(box.xMax()) + 40; ++x)
            beside += Brightness(At(png, x, y)) > 0.7f;
    }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(beside, 0);
}

}  // namespace
