/*
 * Checks materials from creation to drawing settings: shader lookup, properties, per-renderer
 * copies, loading from JSON assets, and the quality and screen settings. Asset tests write files
 * first, load a scene that names them, and then inspect the resulting components or the error.
 * QualitySettings, RenderSettings and Screen are static state shared by the whole process, so the
 * tests that read defaults depend on finding them unchanged at the start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render_fixture.h"

using namespace engine;

namespace {

class MaterialTest : public testing_support::RenderTest {};

TEST_F(MaterialTest, ShadersAreFoundByNameAndDeclareTheirProperties) {
    ASSERT_NE(Shader::Find("FX/MirrorReflection"), nullptr);
    ASSERT_NE(Shader::Find("Self-Illumin/Diffuse"), nullptr);
    EXPECT_EQ(Shader::Find("No/Such/Shader"), nullptr);
    Material plain(Shader::Find("Standard"));
    Material mirror(Shader::Find("FX/MirrorReflection"));
    EXPECT_FALSE(plain.HasProperty("_ReflectionTex"));
    EXPECT_TRUE(mirror.HasProperty("_ReflectionTex"));
    EXPECT_TRUE(plain.HasProperty("_Color"));

    // Switching the shader keeps the values; a missing shader changes nothing.
    plain.SetColor(Color::green());
    plain.SetShader(Shader::Find("Self-Illumin/Diffuse"));
    EXPECT_EQ(plain.shader()->name(), "Self-Illumin/Diffuse");
    EXPECT_EQ(plain.color(), Color::green());
    // A null shader must be refused with a logged error, leaving the material on its previous
    // shader.
    plain.SetShader(nullptr);
    EXPECT_EQ(plain.shader()->name(), "Self-Illumin/Diffuse");
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "missing shader"));
}

TEST_F(MaterialTest, TexturePropertiesByNameReadNullOnceTheTextureIsGone) {
    Material m(Shader::Find("FX/MirrorReflection"));
    auto rt = std::make_unique<RenderTexture>(128, 128, 16);
    m.SetTexture("_ReflectionTex", rt.get());
    EXPECT_EQ(m.GetTexture("_ReflectionTex"), rt.get());
    EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
    // The material does not keep the texture alive. Once the texture is destroyed, a lookup must
    // give null instead of the old pointer.
    rt.reset();
    EXPECT_EQ(m.GetTexture("_ReflectionTex"), nullptr);
}

TEST_F(MaterialTest, ACopiedObjectGetsItsOwnCopyOfTheOriginalsOwnMaterial) {
    Material* shared = MakeMaterial("white", Color::white());
    MeshRenderer* original = MakeBox("point", {0, 0, 0}, shared);
    // Calling material() gives the renderer a private copy, so the blue goes there and the shared
    // material stays white.
    original->material()->SetColor(Color::blue());

    GameObject* clone = Instantiate(original->gameObject());
    auto* copy = clone->GetComponent<MeshRenderer>();
    ASSERT_NE(copy->sharedMaterial(), nullptr);
    // The clone needs a copy of the private material, not a pointer to it. Otherwise the red set
    // below would show on the original too.
    EXPECT_NE(copy->sharedMaterial(), original->sharedMaterial());
    EXPECT_EQ(copy->sharedMaterial()->color(), Color::blue());
    copy->material()->SetColor(Color::red());
    EXPECT_EQ(original->sharedMaterial()->color(), Color::blue());

    // The clone outlives the original without losing its material.
    DestroyImmediate(&original->gameObject());
    EXPECT_EQ(copy->sharedMaterial()->color(), Color::red());
    EXPECT_EQ(shared->color(), Color::white());
}

TEST_F(MaterialTest, SceneFilesLoadMaterialsMeshesAndOneObjectPerTexturePath) {
    // This one path is named twice, as the road's main texture and as the camera's target, which
    // lets the test check that both resolve to one object.
    WriteAsset("textures/minimap.json", R"({"width": 320, "height": 200, "depth": 16})");
    WriteAsset("materials/road.json",
               R"({"shader": "Unlit/Texture", "mainTexture": "textures/minimap.json", "mainTextureScale": [4, 2],
                   "colors": {"_Color": "#ff8000"}})");
    WriteAsset("scenes/s.json", R"({"objects": [
        {"id": "cam", "name": "Minimap Camera", "components": [
            {"type": "Camera", "orthographic": true, "orthographicSize": 40, "clearFlags": "SolidColor",
             "backgroundColor": [0, 0, 0, 1], "cullingMask": 7, "targetTexture": {"asset": "textures/minimap.json"}}]},
        {"id": "road", "name": "Road", "components": [
            {"type": "MeshFilter", "mesh": {"asset": "builtin/plane"}},
            {"type": "MeshRenderer", "sharedMaterials": [{"asset": "materials/road.json"}]}]},
        {"id": "sun", "name": "Sun", "components": [{"type": "Light", "lightType": "Directional"}]},
        {"id": "env", "name": "Env", "components": [
            {"type": "SceneRenderSettings", "fog": true, "fogMode": "Linear", "fogEndDistance": 120}]}
    ]})");
    engine().LoadSceneNow("s");
    auto* cam = engine().FindByName("Minimap Camera")->GetComponent<Camera>();
    auto* road = engine().FindByName("Road")->GetComponent<MeshRenderer>();
    ASSERT_NE(cam->targetTexture.get(), nullptr);
    EXPECT_EQ(cam->targetTexture->width(), 320);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    // Mask 7 is binary 111, which selects layers 0, 1 and 2.
    EXPECT_EQ(cam->cullingMask, 7);
    Material* m = road->sharedMaterial();
    EXPECT_EQ(m->shader()->name(), "Unlit/Texture");
    EXPECT_EQ(m->mainTexture(), cam->targetTexture.get());  // the same render texture object
    EXPECT_EQ(m->mainTextureScale, (Vector2{4, 2}));
    // The green byte of "#ff8000" is 0x80, so 128 out of 255, about 0.502.
    EXPECT_NEAR(m->color().g, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(road->mesh()->name, "Plane");
    EXPECT_TRUE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::fogMode, FogMode::Linear);
    EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance, 120);
    EXPECT_EQ(engine().FindByName("Sun")->GetComponent<Light>()->type, Light::Type::Directional);
}

TEST_F(MaterialTest, BadMaterialFilesFailTheSceneWithWhereAndWhy) {
    struct Case {
        const char* material;
        const char* message;
    };
    // The cases fail at different points: an unknown shader, an unknown field, an array of the
    // wrong length and a texture file that does not exist.
    const Case cases[] = {{R"({"shader": "Nope"})", "no shader is named 'Nope'"},
                          {R"({"colour": [1, 0, 0]})", "unknown field 'colour'"},
                          {R"({"color": [1, 0]})", "expected [r, g, b]"},
                          {R"({"mainTexture": "textures/missing.png"})", "missing.png"}};
    int n = 0;
    for (const Case& c : cases) {
        // The names run from m0 to m3, so each case loads its own material and scene and cannot
        // meet an asset left by an earlier one.
        std::string name = "m" + std::to_string(n++);
        WriteAsset("materials/" + name + ".json", c.material);
        WriteAsset("scenes/" + name + ".json", std::string(R"({"objects": [{"id": "box", "components": [
            {"type": "MeshRenderer", "sharedMaterials": [{"asset": "materials/)") + name + R"(.json"}]}]}]})");
        try {
            engine().LoadSceneNow(name);
            // Reaching this line means the load did not throw, which has to count as a failure of
            // its own.
            ADD_FAILURE() << "loaded " << c.material;
        } catch (const SceneError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            // The message must name the object's id as well as the reason, so that an author can
            // find the faulty entry in a large scene.
            EXPECT_NE(what.find("box"), std::string::npos) << what;
        }
    }
}

TEST_F(MaterialTest, QualityLevelsApplyCheapSettingsAtOnceAndAntiAliasingOnlyWhenAsked) {
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    // The second argument says whether the costly anti-aliasing change may be applied now. With
    // true, the active value follows the level at once.
    QualitySettings::SetQualityLevel(2, true);
    EXPECT_EQ(QualitySettings::activeAntiAliasing(), 0);  // High smooths edges after the picture
    EXPECT_TRUE(QualitySettings::postAntiAliasing());
    QualitySettings::SetAntiAliasing(4);
    EXPECT_EQ(QualitySettings::activeAntiAliasing(), 4);

    // With false, the cheap settings switch to Low immediately, while the active anti-aliasing
    // keeps the 4 set above although the requested value is already 0.
    QualitySettings::SetQualityLevel(0, false);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(QualitySettings::pixelLightCount(), 0);
    EXPECT_EQ(QualitySettings::shadows(), QualitySettings::ShadowQuality::Disable);
    EXPECT_FLOAT_EQ(QualitySettings::resolutionScale(), 0.75f);
    EXPECT_EQ(QualitySettings::antiAliasing(), 0);
    EXPECT_FALSE(QualitySettings::postAntiAliasing());
    EXPECT_EQ(QualitySettings::activeAntiAliasing(), 4);  // not rebuilt yet

    QualitySettings::SetQualityLevel(1, true);
    EXPECT_EQ(QualitySettings::activeAntiAliasing(), 0);
    EXPECT_EQ(QualitySettings::pixelLightCount(), 2);
    // Levels outside the list are clamped to its ends: 99 becomes 2 and -3 becomes 0.
    QualitySettings::SetQualityLevel(99);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    QualitySettings::SetQualityLevel(-3);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
}

TEST_F(MaterialTest, RenderScaleIsClampedAndOutlivesQualityChanges) {
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 1.0f);
    const struct {
        // The accepted range is 0.5 to 1, so 0.2 rises to 0.5 and 1.5 drops to 1. NaN fails every
        // comparison and could slip through a simple clamp, so it has its own row and must give 1.
        float set, want;
    } cases[] = {{0.7f, 0.7f}, {0.2f, 0.5f}, {1.5f, 1.0f}, {std::nanf(""), 1.0f}, {0.5f, 0.5f}};
    for (auto c : cases) {
        QualitySettings::SetRenderScale(c.set);
        EXPECT_FLOAT_EQ(QualitySettings::renderScale(), c.want) << c.set;
    }
    QualitySettings::SetQualityLevel(0, true);  // Low draws at 0.75 of its own
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 0.5f);
    // The two scales multiply: 0.75 from the level times 0.5 from the player's setting gives
    // 0.375.
    EXPECT_FLOAT_EQ(QualitySettings::effectiveResolutionScale(), 0.375f);
    QualitySettings::ResetToDefaults();
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 1.0f);
}

TEST_F(MaterialTest, HeadlessScreenTakesResolutionRequestsAtOnce) {
    // The size is read back right after the request, with no frame in between.
    Screen::SetResolution(900, 506, true);
    EXPECT_EQ(Screen::width(), 900);
    EXPECT_EQ(Screen::height(), 506);
    EXPECT_TRUE(Screen::fullScreen());
    EXPECT_FALSE(Screen::resolutions().empty());
}

}  // namespace
