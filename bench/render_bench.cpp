// Frame times of the OpenGL renderer for a city of boxes: a ground, a few thousand lit boxes in
// a handful of materials, sky, fog, a sun and street lights, and a HUD text that changes every
// frame, at 1280 × 720 in a window (SDL's offscreen driver when SDL_VIDEODRIVER=offscreen).
// Each frame waits for the renderer (glFinish) so that software rendering is timed honestly.
//
//   bench_render [--boxes N] [--frames N] [--width W] [--height H] [--quality 0|1|2 (default: the
//                run's default level)] [--no-hud] [--no-sky]
//                [--scale S] [--aa SAMPLES] [--bloom] [--shafts] [--unique-materials] [--headless]
//                [--screenshot FILE] [--floor]
//
// --floor draws the floor frame instead of the city: the camera looks straight down at the lit
// ground, so every pixel is shaded once by the lit shader, with the same lights, HUD and quality.
// The city's frame divided by the floor's is what overdraw, draw calls and shading add.
// --unique-materials gives every box its own material copy, which defeats instancing: the
// figures then show what batching saves. Prints one line of figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/core.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render.h"
#include "platform/render/sdl_window.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

class SpeedText : public Component {
public:
    Text* text = nullptr;
    void Update() override {
        text->text = std::to_string(static_cast<int>(Time::frameCount() % 120)) + " km/h   12:" +
                     std::to_string(10 + Time::frameCount() % 50);
    }
};

// The camera drives slowly down the main street.
class Drive : public Component {
public:
    void Update() override { transform().Translate({0, 0, 8 * Time::deltaTime()}); }
};

}  // namespace

int main(int argc, char** argv) {
    int boxes = 4000, frames = 300, width = 1280, height = 720, quality = QualitySettings::GetQualityLevel();
    bool unique = false;
    bool hud = true;
    bool skyOn = true;
    bool headless = false;
    bool bloomOn = false, shaftsOn = false;
    bool floor = false;
    float scale = -1;
    int aa = -1;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--boxes") boxes = std::atoi(next());
        else if (a == "--frames") frames = std::atoi(next());
        else if (a == "--width") width = std::atoi(next());
        else if (a == "--height") height = std::atoi(next());
        else if (a == "--quality") quality = std::atoi(next());
        else if (a == "--unique-materials") unique = true;
        else if (a == "--no-hud") hud = false;
        else if (a == "--no-sky") skyOn = false;
        else if (a == "--headless") headless = true;
        else if (a == "--bloom") bloomOn = true;
        else if (a == "--shafts") shaftsOn = true;
        else if (a == "--scale") scale = static_cast<float>(std::atof(next()));
        else if (a == "--aa") aa = std::atoi(next());
        else if (a == "--screenshot") screenshot = next();
        else if (a == "--floor") floor = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }

    if (floor) boxes = 0;
    Engine engine;
    RegisterRenderAssetLoaders(engine.assets());
    if (headless) Screen::SetResolution(width, height, false);
    std::unique_ptr<RenderSystem> nullRenderer;
    std::unique_ptr<GameWindow> window;
    WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.frameCap = 0;
    wo.vsync = false;
    std::string error;
    if (headless) {
        nullRenderer = std::make_unique<RenderSystem>();
        nullRenderer->Attach(engine);
    } else {
        window = GameWindow::Open(wo, &error);
        if (!window) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            return 1;
        }
        window->Attach(engine);
    }
    QualitySettings::SetQualityLevel(quality, true);
    if (scale > 0) QualitySettings::SetResolutionScale(scale);
    if (aa >= 0) QualitySettings::SetAntiAliasing(aa);

    Mesh* cube = engine.assets().Load<Mesh>("builtin/cube");
    Mesh* plane = engine.assets().Load<Mesh>("builtin/plane");
    const Color palette[] = {{0.85f, 0.82f, 0.78f, 1}, {0.75f, 0.80f, 0.90f, 1}, {0.92f, 0.80f, 0.70f, 1},
                             {0.70f, 0.72f, 0.74f, 1}, {0.88f, 0.88f, 0.72f, 1}, {0.80f, 0.70f, 0.75f, 1}};
    std::vector<Material*> materials;
    for (size_t i = 0; i < std::size(palette); ++i) {
        auto m = std::make_unique<Material>();
        m->SetColor(palette[i]);
        materials.push_back(engine.assets().Add("materials/house" + std::to_string(i), std::move(m)));
    }
    auto groundMat = std::make_unique<Material>();
    groundMat->SetColor({0.35f, 0.55f, 0.30f, 1});
    auto sky = std::make_unique<Material>(Shader::Find("Skybox/Procedural"));

    GameObject* ground = engine.CreateGameObject("ground");
    ground->transform().SetLocalScale({120, 1, 120});
    ground->AddComponent<MeshFilter>()->SetMesh(plane);
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(groundMat.get());

    // Lots of 8 m on a square grid, every fourth row and column left free as a street.
    Random::InitState(7);
    int side = 1;
    auto freeLots = [](int n) { return n - (n + 3) / 4; };
    while (freeLots(side) * freeLots(side) < boxes) ++side;
    int placed = 0;
    for (int gx = 0; gx < side && placed < boxes; ++gx)
        for (int gz = 0; gz < side && placed < boxes; ++gz) {
            if (gx % 4 == 0 || gz % 4 == 0) continue;
            float h = Random::Range(4.0f, 24.0f);
            GameObject* house = engine.CreateGameObject("house");
            house->transform().SetPosition({(gx - side / 2) * 8.0f, h * 0.5f, (gz - side / 2) * 8.0f});
            house->transform().SetLocalScale({6, h, 6});
            house->AddComponent<MeshFilter>()->SetMesh(cube);
            auto* r = house->AddComponent<MeshRenderer>();
            r->SetSharedMaterial(materials[static_cast<size_t>(placed) % materials.size()]);
            if (unique) r->material();
            ++placed;
        }

    GameObject* sun = engine.CreateGameObject("sun");
    sun->transform().SetEulerAngles({40, -30, 0});
    auto* sunLight = sun->AddComponent<Light>();
    sunLight->type = Light::Type::Directional;
    sunLight->intensity = 0.9f;
    for (int i = 0; i < 6; ++i) {
        GameObject* lamp = engine.CreateGameObject("lamp");
        lamp->transform().SetPosition({(i % 2 ? 8.0f : 0.0f), 4, -side * 4.0f + 20 + i * 16.0f});
        auto* l = lamp->AddComponent<Light>();
        l->color = {1, 0.8f, 0.5f, 1};
        l->range = 14;
    }
    RenderSettings::skybox = skyOn ? sky.get() : nullptr;
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogStartDistance = 60;
    RenderSettings::fogEndDistance = 400;
    RenderSettings::fogColor = {0.75f, 0.83f, 0.92f, 1};

    GameObject* camGo = engine.CreateGameObject("camera");
    camGo->SetTag("MainCamera");
    // Above the southern edge of the city, looking over it as a chase camera over a bus does.
    camGo->transform().SetPosition({4, 30, -side * 4.0f - 10});
    camGo->transform().SetEulerAngles({18, 0, 0});
    if (floor) camGo->transform().SetEulerAngles({90, 0, 0});  // the ground fills the view
    auto* cam = camGo->AddComponent<Camera>();
    cam->farClipPlane = 420;  // just past the fog's end, as a driving scene sets it
    camGo->AddComponent<Drive>();
    camGo->AddComponent<Bloom>()->SetEnabled(bloomOn);
    camGo->AddComponent<SunShafts>()->SetEnabled(shaftsOn);

    GameObject* canvas = CreateUiObject("HUD");
    canvas->SetActive(hud);
    canvas->AddComponent<Canvas>();
    GameObject* label = CreateUiObject("Speed", &canvas->transform());
    label->GetComponent<RectTransform>()->SetSizeDelta({400, 60});
    label->GetComponent<RectTransform>()->SetAnchoredPosition({-width / 2.0f + 220, height / 2.0f - 40});
    auto* text = label->AddComponent<Text>();
    text->fontSize = 32;
    text->color = Color::white();
    label->AddComponent<SpeedText>()->text = text;

    const char* threads = std::getenv("LP_NUM_THREADS");
    RenderStats stats;
    double median = 0, p95 = 0;
    int timed = 0;
    const int warmup = 10;
    if (headless) {
        // The null backend: what culling, OnWillRenderObject and batching cost the CPU.
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            engine.Frame(1.0f / 60.0f);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (i >= warmup) times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        timed = static_cast<int>(times.size());
        if (timed) {
            median = times[times.size() / 2];
            p95 = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.95))];
        }
        stats = nullRenderer->lastFrameStats();
        std::printf("bench_render: null backend (headless)\n");
    } else {
        WindowedRunOptions run;
        run.frames = frames;
        run.fixedDt = 1.0f / 60.0f;
        run.screenshot = screenshot;
        run.warmupFrames = warmup;
        window->SetFinishEachFrame(true);
        WindowedRunResult result = RunWindowed(engine, *window, run);
        if (!screenshot.empty() && !result.screenshotWritten) std::fprintf(stderr, "screenshot: %s\n", result.error.c_str());
        stats = window->renderSystem().lastFrameStats();
        median = result.medianMs;
        p95 = result.p95Ms;
        timed = result.timedFrames;
        std::printf("bench_render: %s, %s\n", window->backend().description().c_str(), window->videoDriver());
    }
    std::printf("  %dx%d quality %s (scale %.2f, %d samples), %d boxes%s, cores %u, LP_NUM_THREADS %s\n", width, height,
                QualitySettings::names()[static_cast<size_t>(quality)].c_str(), QualitySettings::resolutionScale(),
                QualitySettings::activeAntiAliasing(), placed, floor ? " (floor frame)" : unique ? " (own materials)" : "",
                std::thread::hardware_concurrency(), threads ? threads : "unset");
    std::printf("  per frame: %d visible, %d draw calls, %lld triangles\n", stats.visibleRenderers, stats.drawCalls,
                stats.triangles);
    std::printf("  frames %d (after %d warm-up) median %.2f ms p95 %.2f ms\n", timed, warmup, median, p95);
    window.reset();
    return 0;
}
