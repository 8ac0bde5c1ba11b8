// The backend-independent part of rendering: culling, OnWillRenderObject, batching, camera order,
// lights, through a backend that records what it was asked to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/render/cull_index.h"
#include "platform/render/render_system.h"
#include "render_fixture.h"

using namespace engine;

namespace {

// Holds names and values instead of pointers, so a test can read it after the frame even if an
// object has been destroyed meanwhile.
struct RecordedCamera {
    std::string camera;
    std::vector<std::string> drawn;  // object names, in drawing order
    std::vector<int> batchSizes;
    std::vector<LightData> lights;
    bool shadows = false;
    std::vector<std::string> casters;  // object names
    bool invertCulling = false;
    bool bloom = false, shafts = false;
};

// Stands in for a real graphics backend and adds one record for each camera it is asked to render,
// in the order of the requests. Tests that compare single frames clear the list in between or look
// at its last entry.
class RecordingBackend : public RenderBackend {
public:
    std::vector<RecordedCamera> cameras;
    void RenderCamera(const CameraRenderData& data) override {
        RecordedCamera r;
        r.camera = data.camera->name();
        // The opaque list is walked before the transparent one, so the recorded names keep the
        // drawing order across both.
        for (const auto* list : {&data.opaque, &data.transparent})
            for (const DrawBatch& b : *list) {
                r.batchSizes.push_back(b.count);
                // A batch is a slice of the shared item array: first 3 and count 2 means items 3
                // and 4.
                for (int i = b.first; i < b.first + b.count; ++i) {
                    // An item carries only a pointer to its world matrix. The name is found by
                    // comparing that address with the matrix of each enabled renderer, which has
                    // to happen during this call, while the render stamp is still the one the
                    // items were built with.
                    const DrawItem& item = data.items[static_cast<size_t>(i)];
                    // The world matrix's translation names the object in these tests.
                    for (Renderer* rend : Renderer::Enabled())
                        if (&rend->worldMatrix(Renderer::RenderStamp()) == item.world) r.drawn.push_back(rend->name());
                }
            }
        r.lights = data.lights;
        r.shadows = data.shadow.enabled;
        for (const DrawItem& item : data.shadow.items)
            for (Renderer* rend : Renderer::Enabled())
                if (&rend->worldMatrix(Renderer::RenderStamp()) == item.world) r.casters.push_back(rend->name());
        r.invertCulling = data.invertCulling;
        // The effect pointers are null when the camera has no such effect to apply, so only their
        // presence is recorded.
        r.bloom = data.bloom != nullptr;
        r.shafts = data.sunShafts != nullptr;
        cameras.push_back(r);
    }
};

// Notes every OnWillRenderObject with the camera that was rendering.
class WillRenderProbe : public Component {
public:
    // Not owned: the vector belongs to the test and has to outlive the frames in which the probe
    // is called.
    std::vector<std::string>* log = nullptr;
    // Optional, and run after the log entry is written, so a call is still noted when the action
    // throws.
    std::function<void()> action;
    void OnWillRenderObject() override {
        Camera* c = Camera::current();
        if (log) log->push_back(name() + "@" + (c ? c->name() : "none"));
        if (action) action();
    }
};

// Attaches a render system with the recording backend to the engine, so each Frame() runs the real
// culling and batching and leaves the outcome in backend_, while the probes write their calls to
// calls_.
class PipelineTest : public testing_support::RenderTest {
protected:
    PipelineTest() {
        auto b = std::make_unique<RecordingBackend>();
        // The raw pointer is taken before ownership moves to the render system, and it stays valid
        // only as long as system_ lives.
        backend_ = b.get();
        system_ = std::make_unique<RenderSystem>(std::move(b));
        system_->Attach(engine());
        red_ = MakeMaterial("red", Color::red());
    }
    // Takes the render system down first, while the base fixture that provides the engine still
    // exists.
    ~PipelineTest() override { system_.reset(); }

    // Returns the probe so that a test can give it an action.
    WillRenderProbe* Probe(Renderer* r) {
        auto* p = r->gameObject().AddComponent<WillRenderProbe>();
        p->log = &calls_;
        return p;
    }

    RecordingBackend* backend_;
    std::unique_ptr<RenderSystem> system_;
    Material* red_;
    std::vector<std::string> calls_;
};

TEST_F(PipelineTest, CullsByFrustumLayerAndStateAndCallsOnWillRenderObjectForWhatItDraws) {
    Camera* cam = MakeCamera("cam");
    Probe(MakeBox("ahead", {0, 0, 0}, red_));
    Probe(MakeBox("behind", {0, 0, -20}, red_));
    Probe(MakeBox("far", {0, 0, 2000}, red_));
    // The view is 10.26 m wide each side at this distance: this box straddles the right edge.
    Probe(MakeBox("edge", {10.5f, 0, 0}, red_));
    auto* hidden = MakeBox("layer5", {0, 1, 0}, red_);
    Probe(hidden);
    hidden->gameObject().SetLayer(5);
    auto* off = MakeBox("disabled", {0, -1, 0}, red_);
    Probe(off);
    off->SetEnabled(false);
    auto* inactive = MakeBox("inactive", {1, 0, 0}, red_);
    // This box has no probe, so it could only betray itself through the drawn list.
    inactive->gameObject().SetActive(false);
    // Clears bit 5 alone, so the camera sees every layer except the one the hidden box is on.
    cam->cullingMask = ~(1 << 5);

    Frame();
    ASSERT_EQ(backend_->cameras.size(), 1u);
    auto drawn = backend_->cameras[0].drawn;
    // The order of opaque boxes is not what this test is about, so both lists are sorted before
    // comparing.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"ahead", "edge"}));
    std::sort(calls_.begin(), calls_.end());
    EXPECT_EQ(calls_, (std::vector<std::string>{"ahead@cam", "edge@cam"}));
    // The current camera is set only during a render and must be null again once the frame is
    // over.
    EXPECT_EQ(Camera::current(), nullptr);

    calls_.clear();
    // -1 has every bit set, which brings layer 5 back.
    cam->cullingMask = -1;
    Frame();
    EXPECT_EQ(calls_.size(), 3u);  // the layer-5 box now too
}

TEST_F(PipelineTest, CullingFollowsMovesMeshChangesLayersAndNewComponentsAfterTheFirstFrame) {
    // Culling keeps boxes between frames: every way a renderer can change what a camera sees
    // must reach it. Each row changes one renderer after a first frame and says whether the
    // camera draws it then.
    struct Case {
        const char* what;
        Vector3 start;
        std::function<void(MeshRenderer&)> change;
        bool drawnAfter;
    };
    Mesh* big = engine().assets().Add("meshes/big", Mesh::CreatePrimitive(PrimitiveType::Cube));
    // Scales the vertices of an existing mesh in place. The renderer keeps the same mesh pointer,
    // so culling has to notice that the contents changed.
    auto grow = [](Mesh& m, float size) {
        std::vector<Vector3> v = m.vertices();
        for (Vector3& p : v) p = p * size;
        m.SetVertices(v);
    };
    // A cube scaled by 150 reaches 75 to each side, so at x = 60 it spans -15 to 135 and enters
    // the view, while a unit cube there spans only 59.5 to 60.5.
    grow(*big, 150);
    const std::vector<Case> cases = {
        {"moved out of view", {0, 0, 0}, [](MeshRenderer& r) { r.transform().SetPosition({500, 0, 0}); }, false},
        {"moved into view", {500, 0, 0}, [](MeshRenderer& r) { r.transform().SetPosition({0, 0, 0}); }, true},
        {"parent moved into view", {500, 0, 0},
         [this](MeshRenderer& r) {
             // Here it is the parent's later move that brings the box into view, so culling must
             // follow changes higher up in the hierarchy and not just the renderer's own
             // transform.
             GameObject* parent = engine().CreateGameObject("parent");
             r.transform().SetParent(&parent->transform());
             parent->transform().SetPosition({-500, 0, 0});
         },
         true},
        {"given a mesh that reaches into view", {60, 0, 0}, [big](MeshRenderer& r) { r.GetComponent<MeshFilter>()->SetMesh(big); },
         true},
        {"its mesh grown in place into view", {60, 0, 0}, [grow](MeshRenderer& r) { grow(*r.GetComponent<MeshFilter>()->mesh(), 150); },
         true},
        {"moved to a layer the camera skips", {0, 0, 0}, [](MeshRenderer& r) { r.gameObject().SetLayer(7); }, false},
        {"disabled", {0, 0, 0}, [](MeshRenderer& r) { r.SetEnabled(false); }, false},
        {"its object deactivated", {0, 0, 0}, [](MeshRenderer& r) { r.gameObject().SetActive(false); }, false},
    };
    Camera* cam = MakeCamera("cam");
    cam->cullingMask = ~(1 << 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case grows its own mesh, so none shares the builtin cube.
        Mesh* own = engine().assets().Add(std::string("meshes/") + c.what, Mesh::CreatePrimitive(PrimitiveType::Cube));
        MeshRenderer* r = MakeBox("box", c.start, red_, own);
        // The first frame makes culling store the box at its starting place. Without it, the
        // change would be part of the first look and a stale entry could never show.
        Frame();
        backend_->cameras.clear();
        c.change(*r);
        Frame();
        ASSERT_EQ(backend_->cameras.size(), 1u);
        EXPECT_EQ(backend_->cameras[0].drawn.size(), c.drawnAfter ? 1u : 0u);
        // Removes the box so that the next row starts with nothing else to draw.
        engine().DestroyImmediate(&r->gameObject());
        backend_->cameras.clear();
    }
}

TEST_F(PipelineTest, AComponentAddedLaterGetsOnWillRenderObjectAndCallbacksStopWithTheComponent) {
    MakeCamera("cam");
    MeshRenderer* box = MakeBox("box", {0, 0, 0}, red_);
    Frame();
    Frame();  // the object has nothing to call now
    // By now culling has had two frames to learn that this object wants no call, and adding a
    // component has to undo that.
    WillRenderProbe* probe = Probe(box);
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"box@cam"}));
    engine().DestroyImmediate(probe);
    Frame();
    // The one entry is from the frame before the probe was destroyed. The renderer is still there,
    // but no further call may arrive.
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(PipelineTest, ShadowCastersAreTheOpaqueCastingRenderersInTheLightsBoxOnItsLayers) {
    // High quality is chosen because Low turns shadows off.
    QualitySettings::SetQualityLevel(2, false);
    MakeCamera("cam", {0, 5, -20});
    MakeBox("ground", {0, -1, 0}, red_)->transform().SetLocalScale({50, 1, 50});
    MakeBox("caster", {0, 1, 0}, red_);
    MakeBox("no caster", {2, 1, 0}, red_)->castShadows = false;
    MakeBox("glass", {-2, 1, 0}, MakeMaterial("glass", {1, 1, 1, 0.5f}, "Transparent/Diffuse"));
    // The camera sees layer 6, but the light's mask set below leaves it out, so this box is drawn
    // without casting.
    MakeBox("unlit layer", {4, 1, 0}, red_)->gameObject().SetLayer(6);
    MakeBox("far away", {0, 1, 2000}, red_);
    // Out of the view, towards the sun from it: a tower whose shadow reaches into the view is a
    // caster; a low box there, whose shadow ends long before the view begins, is not.
    MakeBox("tower behind the camera", {0, 1, -40}, red_)->transform().SetLocalScale({1, 80, 1});
    MakeBox("low box behind the camera", {3, 1, -40}, red_);
    GameObject* sun = engine().CreateGameObject("sun");
    // A 50 degree pitch carries a shadow forward by its height divided by 1.19. The tower's top at
    // 41 lands about 34 units ahead, near z = -6 and past the camera at -20, while the low box's
    // top at 1.5 lands near z = -39.
    sun->transform().SetEulerAngles({50, 0, 0});  // down and forward, so things behind cast ahead
    auto* light = sun->AddComponent<Light>();
    light->type = Light::Type::Directional;
    light->shadows = Light::Shadows::Soft;
    light->cullingMask = ~(1 << 6);

    Frame();
    ASSERT_EQ(backend_->cameras.size(), 1u);
    EXPECT_TRUE(backend_->cameras[0].shadows);
    auto casters = backend_->cameras[0].casters;
    std::sort(casters.begin(), casters.end());
    EXPECT_EQ(casters, (std::vector<std::string>{"caster", "ground", "tower behind the camera"}));

    backend_->cameras.clear();
    // Without a light that casts shadows, the pass must be off and the caster list empty, not left
    // over from the previous frame.
    light->shadows = Light::Shadows::None;
    Frame();
    EXPECT_FALSE(backend_->cameras[0].shadows);
    EXPECT_TRUE(backend_->cameras[0].casters.empty());
}

TEST_F(PipelineTest, RepeatedMeshAndMaterialDrawAsOneBatchUntilARendererTakesItsOwnCopy) {
    MakeCamera("cam", {0, 5, -60});
    std::vector<MeshRenderer*> boxes;
    // Lays the boxes out in a grid of ten by ten, two units apart: number 37 stands at x = 4, z =
    // 6.
    for (int i = 0; i < 100; ++i) boxes.push_back(MakeBox("b" + std::to_string(i), {float(i % 10) * 2 - 10, 0, float(i / 10) * 2}, red_));
    Material* blue = MakeMaterial("blue", Color::blue());
    // Five renderers change material while the mesh stays the same, which splits the hundred boxes
    // into batches of 5 and 95.
    for (int i = 0; i < 5; ++i) boxes[i]->SetSharedMaterial(blue);
    Frame();
    auto sizes = backend_->cameras.back().batchSizes;
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{5, 95}));

    // The copy is the renderer's alone: it leaves the shared batch, the shared material is untouched.
    Material* own = boxes[50]->material();
    own->SetColor(Color::green());
    EXPECT_EQ(boxes[50]->sharedMaterial(), own);
    // A second call must return the copy made by the first. A fresh copy each time would lose the
    // green set above.
    EXPECT_EQ(boxes[50]->material(), own);
    EXPECT_EQ(red_->color(), Color::red());
    Frame();
    sizes = backend_->cameras.back().batchSizes;
    std::sort(sizes.begin(), sizes.end());
    // One box left the batch of 95, so 94 remain there and it draws alone. The five blue ones are
    // unaffected.
    EXPECT_EQ(sizes, (std::vector<int>{1, 5, 94}));
}

TEST_F(PipelineTest, TransparentRenderersDrawAfterOpaqueOnesBackToFront) {
    MakeCamera("cam");
    Material* glass = MakeMaterial("glass", {1, 1, 1, 0.5f}, "Transparent/Diffuse");
    // The nearer glass box is created first, so drawing in creation order would give the wrong
    // sequence.
    MakeBox("near-glass", {0, 0, 0}, glass);
    MakeBox("far-glass", {0, 0, 20}, glass);
    MakeBox("opaque", {0, 0, 40}, red_);
    Frame();
    EXPECT_EQ(backend_->cameras.back().drawn, (std::vector<std::string>{"opaque", "far-glass", "near-glass"}));
}

TEST_F(PipelineTest, CamerasWithTargetTexturesRenderFirstThenByDepth) {
    auto rt = std::make_unique<RenderTexture>(64, 64, 16);
    MakeCamera("front")->depth = 5;
    MakeCamera("back")->depth = -1;
    Camera* minimap = MakeCamera("minimap");
    // The highest depth of all would put this camera last, if its target texture did not move it
    // ahead of the window cameras.
    minimap->depth = 10;
    minimap->targetTexture = rt.get();
    MakeCamera("off")->SetEnabled(false);
    Frame();
    std::vector<std::string> order;
    for (auto& c : backend_->cameras) order.push_back(c.camera);
    EXPECT_EQ(order, (std::vector<std::string>{"minimap", "back", "front"}));
    // Three cameras are counted, as the disabled one is neither rendered nor included.
    EXPECT_EQ(system_->lastFrameStats().cameras, 3);
}

TEST_F(PipelineTest, ACallbackMayRenderAnotherCameraInsideTheRender) {
    // What a mirror does: render a disabled camera from inside OnWillRenderObject, with the
    // culling switch flipped, and see the outer render carry on afterwards.
    Camera* cam = MakeCamera("cam");
    Camera* reflection = MakeCamera("reflection");
    // Disabled, so that the frame itself does not render it and its only render is the one
    // requested from the callback.
    reflection->SetEnabled(false);
    auto* mirror = Probe(MakeBox("mirror", {0, 0, 0}, red_));
    Probe(MakeBox("box", {0, 2, 0}, red_));
    bool inside = false;
    mirror->action = [&] {
        // The reflection's own render calls this probe again. Without the guard, each call would
        // start another render without end.
        if (inside) return;  // the reflection sees the mirror too
        inside = true;
        // The switch is global, so it is flipped for the inner render only and set back before the
        // outer one goes on.
        GL::SetInvertCulling(true);
        reflection->Render();
        GL::SetInvertCulling(false);
        // The inner render has to put the outer camera back as the current one, since later
        // callbacks in the same round read it.
        EXPECT_EQ(Camera::current(), cam);
        inside = false;
    };
    Frame();
    ASSERT_EQ(backend_->cameras.size(), 2u);
    // The inner render reaches the backend during the outer camera's callback round, and the outer
    // camera is handed over only after that round, so the reflection is recorded first.
    EXPECT_EQ(backend_->cameras[0].camera, "reflection");
    EXPECT_TRUE(backend_->cameras[0].invertCulling);
    EXPECT_EQ(backend_->cameras[1].camera, "cam");
    EXPECT_FALSE(backend_->cameras[1].invertCulling);
    EXPECT_EQ(backend_->cameras[1].drawn.size(), 2u);
    // The reflection's own callbacks ran with it as the current camera.
    EXPECT_NE(std::find(calls_.begin(), calls_.end(), "box@reflection"), calls_.end());
}

TEST_F(PipelineTest, ACallbackThatDestroysARendererOrThrowsEndsOnlyItself) {
    MakeCamera("cam");
    auto* a = Probe(MakeBox("a", {0, 0, 0}, red_));
    auto* victim = MakeBox("victim", {1, 0, 0}, red_);
    Probe(MakeBox("c", {-1, 0, 0}, red_));
    // Destroys another renderer in the middle of the callback round, at a point where it may
    // already have been picked as visible. It must then be missing from the draw list.
    a->action = [victim] { DestroyImmediate(&victim->gameObject()); };
    auto* thrower = Probe(MakeBox("thrower", {0, 1, 0}, red_));
    // An exception ends only this callback: it is logged, and the frame, including the thrower's
    // own box, is still drawn.
    thrower->action = [] { throw std::runtime_error("boom"); };
    Frame();
    auto drawn = backend_->cameras.back().drawn;
    std::sort(drawn.begin(), drawn.end());
    // Draw order depends on the registry; "victim" may have been called before or after "a".
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "victim"), 0);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "thrower"), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "boom"));
}

TEST_F(PipelineTest, PointLightsFollowTheQualityLevelsPixelLightCount) {
    MakeCamera("cam");
    MakeBox("box", {0, 0, 0}, red_);
    // The type and intensity are set after the component is added, and the returned pointer is not
    // needed by the calls below.
    auto light = [&](const char* name, Light::Type type, Vector3 pos, float intensity) {
        GameObject* go = engine().CreateGameObject(name);
        go->transform().SetPosition(pos);
        auto* l = go->AddComponent<Light>();
        l->type = type;
        l->intensity = intensity;
        return l;
    };
    light("sun", Light::Type::Directional, {0, 10, 0}, 1);
    light("near", Light::Type::Point, {0, 1, 0}, 1);
    light("bright-far", Light::Type::Point, {0, 1, 30}, 3);
    light("dim-far", Light::Type::Point, {0, 1, 30}, 0.5f);
    light("behind", Light::Type::Point, {0, 0, -100}, 5);  // out of the frustum

    auto pointCount = [&] {
        int n = 0;
        // The comparison counts as 1 or 0, so this adds up the point lights only.
        for (auto& l : backend_->cameras.back().lights) n += l.type == Light::Type::Point;
        return n;
    };
    QualitySettings::SetQualityLevel(2);  // 4 pixel lights
    Frame();
    EXPECT_EQ(backend_->cameras.back().lights.front().type, Light::Type::Directional);
    // Four would be allowed, but only three point lights are in reach, as the one at z = -100 is
    // culled despite its high intensity.
    EXPECT_EQ(pointCount(), 3);
    QualitySettings::SetQualityLevel(1);  // 2
    Frame();
    ASSERT_EQ(pointCount(), 2);
    // The sun takes index 0, so the point lights begin at index 1 in order of importance.
    EXPECT_FLOAT_EQ(backend_->cameras.back().lights[1].position.z, 0);  // "near" wins
    EXPECT_FLOAT_EQ(backend_->cameras.back().lights[2].color.r, 3);      // then the brighter far one
    QualitySettings::SetPixelLightCount(0);
    Frame();
    EXPECT_EQ(pointCount(), 0);
    // A limit of zero removes the point lights but not the directional one.
    EXPECT_EQ(backend_->cameras.back().lights.size(), 1u);  // the sun always lights
}

TEST_F(PipelineTest, ImageEffectsReachTheBackendOnlyWhileEnabled) {
    Camera* cam = MakeCamera("cam");
    auto* bloom = cam->gameObject().AddComponent<Bloom>();
    auto* shafts = cam->gameObject().AddComponent<SunShafts>();
    // Both effects sit on the camera's object, one enabled and one not, and the roles are then
    // swapped so that each is seen in both states.
    shafts->SetEnabled(false);
    Frame();
    EXPECT_TRUE(backend_->cameras.back().bloom);
    EXPECT_FALSE(backend_->cameras.back().shafts);
    bloom->SetEnabled(false);
    shafts->SetEnabled(true);
    Frame();
    EXPECT_FALSE(backend_->cameras.back().bloom);
    EXPECT_TRUE(backend_->cameras.back().shafts);
}

TEST_F(PipelineTest, ASceneSwitchRestoresTheLightingEnvironment) {
    // These settings are static, so without a reset on the scene switch the old scene's fog,
    // ambient light and inverted culling would carry on into the next one.
    RenderSettings::fog = true;
    RenderSettings::ambientLight = Color::red();
    GL::SetInvertCulling(true);
    WriteAsset("scenes/next.json", R"({"objects": []})");
    engine().LoadScene("next");
    // The checks wait for a frame after LoadScene, unlike the tests that use LoadSceneNow and look
    // at the scene directly.
    Frame();
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_FALSE(GL::invertCulling());
    EXPECT_NE(RenderSettings::ambientLight, Color::red());
}

}  // namespace

namespace {

// Runs the render system with the null backend, so only the statistics, the callbacks and the cull
// index can show what happened.
class HeadlessTest : public testing_support::RenderTest {
protected:
    // A render system as a headless run has it: the null backend, wanting no draw list.
    std::unique_ptr<RenderSystem> AttachWithoutDrawList() {
        auto backend = std::make_unique<NullBackend>();
        // Has to be set before the backend is moved into the render system, which owns it from
        // then on.
        backend->countDraws = false;
        auto system = std::make_unique<RenderSystem>(std::move(backend));
        system->Attach(engine());
        return system;
    }
};

TEST_F(HeadlessTest, TheNullBackendCullsAndCountsWithoutAContext) {
    RenderSystem system;  // the null backend
    system.Attach(engine());
    MakeCamera("cam", {0, 0, -30});
    Material* m = MakeMaterial("m", Color::white());
    for (int i = 0; i < 50; ++i) MakeBox("b", {float(i % 10) - 5, float(i / 10) - 2, 0}, m);
    // The camera stands at z = -30, so this box lies behind it and is the only one of the 51 to be
    // culled.
    MakeBox("behind", {0, 0, -60}, m);
    Frame();
    const RenderStats& s = system.lastFrameStats();
    EXPECT_EQ(s.cameras, 1);
    EXPECT_EQ(s.visibleRenderers, 50);
    // All visible boxes share one mesh and one material and therefore become a single call with 50
    // instances. At 12 triangles for each cube that makes 600.
    EXPECT_EQ(s.drawCalls, 1);
    EXPECT_EQ(s.instances, 50);
    EXPECT_EQ(s.triangles, 50 * 12);
}

TEST_F(HeadlessTest, TextureCamerasRenderOnEveryIntervalthFrameAndWindowCamerasEveryFrame) {
    RenderSystem system;
    system.Attach(engine());
    auto texture = std::make_unique<RenderTexture>(64, 64, 16);
    Material* m = MakeMaterial("m", Color::white());
    std::vector<std::string> calls;
    auto* p = MakeBox("seen", {0, 0, 0}, m)->gameObject().AddComponent<WillRenderProbe>();
    p->log = &calls;
    const struct {
        int interval;
        bool toTexture;
        // Every third frame gives 4 renders out of 12 and every fourth gives 3. A window camera
        // ignores the interval, and an interval of 0 counts as every frame.
        long long expected;  // renders in 12 frames
    } cases[] = {{1, true, 12}, {3, true, 4}, {4, true, 3}, {3, false, 12}, {0, true, 12}};
    for (auto c : cases) {
        Camera* cam = MakeCamera("cam");
        cam->targetTexture = c.toTexture ? texture.get() : nullptr;
        cam->renderInterval = c.interval;
        calls.clear();
        for (int i = 0; i < 12; ++i) Frame();
        // The probe is called once for each camera render that sees the box, so the number of
        // calls equals the number of renders.
        EXPECT_EQ(static_cast<long long>(calls.size()), c.expected) << c.interval << (c.toTexture ? " to a texture" : " to the window");
        // Cameras from earlier cases stay in the scene, so each is disabled before it could add
        // calls to the next count.
        cam->SetEnabled(false);
    }
}

TEST_F(HeadlessTest, WithoutADrawListCamerasStillCallOnWillRenderObjectOnlyForWhatTheySee) {
    auto system = AttachWithoutDrawList();
    MakeCamera("cam", {0, 0, -30});
    Material* m = MakeMaterial("m", Color::white());
    std::vector<std::string> calls;
    auto probe = [&](MeshRenderer* r) {
        auto* p = r->gameObject().AddComponent<WillRenderProbe>();
        p->log = &calls;
        return r;
    };
    // These boxes have no callback and only serve as a crowd among which the probed ones must
    // still be found.
    for (int i = 0; i < 200; ++i) MakeBox("plain", {float(i % 20) * 3 - 30, float(i / 20) * 3 - 15, 0}, m);
    probe(MakeBox("seen", {0, 0, 0}, m));
    // Starts behind the camera at z = -30, so the first three frames must not call it.
    MeshRenderer* walker = probe(MakeBox("walker", {0, 0, -60}, m));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(calls, (std::vector<std::string>(3, "seen@cam")));
    calls.clear();
    walker->transform().SetPosition({2, 0, 0});
    Frame();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"seen@cam", "walker@cam"}));
    // Callbacks still ran, yet nothing was batched, because this backend asks for no draw list.
    EXPECT_EQ(system->lastFrameStats().drawCalls, 0);
}

TEST_F(HeadlessTest, MoversWithoutCallbacksWaitForAQueryThatWantsEverything) {
    auto system = AttachWithoutDrawList();
    MakeCamera("cam", {0, 0, -30});
    Material* m = MakeMaterial("m", Color::white());
    std::vector<std::string> calls;
    MeshRenderer* plain = MakeBox("plain", {2, 0, 0}, m);
    MeshRenderer* probed = MakeBox("probed", {0, 0, -60}, m);
    probed->gameObject().AddComponent<WillRenderProbe>()->log = &calls;
    CullIndex& index = CullIndex::Instance();
    Frame();  // both filed; the call round finds that "plain" (in view) wants no call
    for (int i = 1; i <= 3; ++i) {
        // "plain" moves in each of the three frames but is counted as waiting once, because its
        // stored box is left where the first frame filed it.
        plain->transform().SetPosition({float(i), 0, 0});
        probed->transform().SetPosition({float(-i), 0, 0});
        Frame();
        EXPECT_EQ(index.refiledCount(), 1) << "frame " << i;  // the probed one only
        EXPECT_EQ(index.waitingCount(), 1) << "frame " << i;
    }
    // The first frame adds no call, as "probed" was still at z = -60. The three entries are from
    // the loop, after it had moved into view.
    EXPECT_EQ(calls, (std::vector<std::string>(3, "probed@cam")));

    // A query for everything files the rest and sees each where it is.
    float plainX = 0;
    // The overlap test answers Inside for every box, so nothing is culled and the visitor meets
    // all members, including the one still waiting.
    index.Query(Renderer::NextRenderStamp(), false, [](const Bounds&) { return CullIndex::Overlap::Inside; },
                [&](CullIndex::Member& member) {
                    if (member.renderer == plain) plainX = member.box.center.x;
                });
    EXPECT_EQ(index.waitingCount(), 0);
    // The box was first filed at x = 2 and last moved to x = 3, so 3 shows that the query brought
    // it up to date.
    EXPECT_FLOAT_EQ(plainX, 3.0f);

    // Behind the camera now, though its record still stands in view. A component with a call
    // files it where it stands: not called there, called once it is back in view.
    plain->transform().SetPosition({0, 0, -60});
    Frame();
    EXPECT_EQ(index.waitingCount(), 1);
    calls.clear();
    // From here on "plain" wants calls and may no longer wait. Were its old record used, it would
    // be called while standing behind the camera.
    plain->gameObject().AddComponent<WillRenderProbe>()->log = &calls;
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"probed@cam"}));
    calls.clear();
    plain->transform().SetPosition({1, 0, 0});
    Frame();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"plain@cam", "probed@cam"}));
}

TEST_F(HeadlessTest, ACameraViewerRunsItsCameraOnlyWhileItsObjectIsShown) {
    RenderSystem system;
    system.Attach(engine());
    Camera* map = MakeCamera("map");
    // The camera is disabled, so only the viewer on the panel can make it run.
    map->SetEnabled(false);
    GameObject* panel = engine().CreateGameObject("panel");
    panel->SetActive(false);
    panel->AddComponent<CameraViewer>()->camera = map;
    Frame();
    EXPECT_EQ(system.lastFrameStats().cameras, 0);
    panel->SetActive(true);
    Frame();
    EXPECT_EQ(system.lastFrameStats().cameras, 1);
    panel->SetActive(false);
    Frame();
    // Hiding the panel must also leave the camera disabled, not merely skip it in this frame.
    EXPECT_FALSE(map->enabled());
    EXPECT_EQ(system.lastFrameStats().cameras, 0);
}

}  // namespace
