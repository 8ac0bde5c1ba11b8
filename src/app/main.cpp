// citybus: parse the command line, build the engine, load the first scene, run frames.
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/cli.h"
#include "app/composition.h"
#include "driving/autoplay.h"
#include "garage/settings.h"
#include "platform/core/core.h"
#include "platform/render/gl_backend.h"
#include "platform/render/quality.h"
#include "platform/render/render.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/sdl_window.h"
#include "progress/player_prefs_util.h"

#ifndef CITYBUS_ASSET_DIR
#define CITYBUS_ASSET_DIR "assets"
#endif

namespace {

// Writes the preference store when it changed, at most once a second of wall time.
class PrefsWriteBehind : public engine::EngineSystem {
public:
    explicit PrefsWriteBehind(engine::PreferenceStore& store) : store_(store) {}
    void OnFrameEnd() override {
        double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        store_.OnFrameEnd(now);
    }

private:
    engine::PreferenceStore& store_;
};

// A headless run has no window to close: these signals end it the same way, between frames, so
// the report's summary and the final save still happen. One-shot: a second signal takes the
// default action, for a run that does not come back to its frame loop.
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

std::string AssetRoot() {
    if (const char* env = std::getenv("CITYBUS_ASSETS"); env && *env) return env;
    return CITYBUS_ASSET_DIR;
}

// One run of the game, from the parsed command line to the final save. It lives on the heap, and
// its frame loop is a step function, because the browser's frame loop returns from main before
// the first frame and calls back on every animation frame.
class Session {
public:
    explicit Session(const citybus::Options& opt) : opt_(opt), store_(engine::ResolveDataDir(opt.dataDir)) {}

    // Builds the engine and loads the first scene. Returns an exit code if the run cannot start.
    std::optional<int> Start() {
        // Before anything runs: a report that cannot be written is a bad argument, not a run whose
        // results vanish at the end.
        report_ = citybus::driving::OpenReport(opt_.report);
        if (opt_.report && !report_) {
            std::cerr << "citybus: cannot write the report to " << *opt_.report << "\n";
            return 2;
        }
        engine::Application::SetHeadless(opt_.headless);
        if (opt_.headless) CatchStopSignals();
        if (opt_.seed) engine::Random::InitState(*opt_.seed);
        store_.Load();
        engine::PreferenceStore::SetCurrent(&store_);
        engine::Application::SetPersistentDataPath(store_.dataDir().string());
        // The encrypted entries the game reads, read once before any save: a damaged one is
        // dropped and its file kept aside now, while prefs.json.bak is still the good backup the
        // first save would otherwise replace with the damaged file.
        Orvane::Utils::PlayerPrefsUtil::ActiveLevel();
        Orvane::Utils::PlayerPrefsUtil::Coins();
        Orvane::Utils::PlayerPrefsUtil::GameMode();

        world_ = std::make_unique<World>();
        engine::Engine& engine = world_->engine;
        engine.SetAssetRoot(AssetRoot());
        citybus::RegisterEverything(engine);
        // The window polls SDL before the input system reads what it fed, so it joins the frame first.
        if (!opt_.headless) {
            engine::WindowOptions wo;
            const bool timing = opt_.screenshot || opt_.frameStats;
            wo.frameCap = timing ? 0 : 60;
            wo.vsync = !timing;
            std::string error;
            world_->window = engine::GameWindow::Open(wo, &error);
            if (!world_->window) {
                std::cerr << "citybus: no window (" << error << "); use --headless to run without one\n";
                world_.reset();
                engine::PreferenceStore::SetCurrent(nullptr);
                return 1;
            }
            world_->window->Attach(engine);
            if (store_.readOnly())
                world_->window->ShowWarning("citybus: saved progress could not be read",
                                            "Your saved progress in " + store_.dataDir().string() +
                                                " exists but could not be read (the log says why). It has been left "
                                                "exactly as it is, and nothing will be saved while you play this time.\n\n"
                                                "Check the disk or the file's permissions, then start the game again.");
        } else {
            auto backend = std::make_unique<engine::NullBackend>();
            backend->countDraws = false;
            world_->nullRenderer = std::make_unique<engine::RenderSystem>(std::move(backend));
            world_->nullRenderer->Attach(engine);
        }
        world_->runtime = std::make_unique<citybus::Runtime>(engine, opt_.headless);
        world_->writeBehind = std::make_unique<PrefsWriteBehind>(store_);
        engine.AddSystem(world_->writeBehind.get());
        // --autoplay: the autopilot plays from the first scene on; --levels ends it, --report logs it.
        if (opt_.autoplay) {
            citybus::driving::Autoplay::Options play{opt_.levels.value_or(0), report_.get()};
            play.human = opt_.humanDriver;
            world_->autoplay = std::make_unique<citybus::driving::Autoplay>(engine, play);
        }

        try {
            engine.LoadSceneNow(opt_.scene);
        } catch (const std::exception& e) {
            std::cerr << "citybus: " << e.what() << "\n";
            engine.RemoveSystem(world_->writeBehind.get());
            world_.reset();
            engine::PreferenceStore::SetCurrent(nullptr);
            return 2;
        }

        if (opt_.quality) engine::QualitySettings::SetQualityLevel(*opt_.quality, true);
        // The render scale: the caller's default (the page's, lower on HiDPI phones), then the
        // player's stored choice, then a --render-scale that overrides both (benchmarks).
        // Each of them may be the automatic scale instead of a number.
        if (opt_.defaultRenderScale) engine::QualitySettings::SetRenderScale(*opt_.defaultRenderScale);
        if (opt_.defaultRenderScaleAuto) engine::QualitySettings::SetRenderScaleAuto(true);
        Settings::ApplyStoredRenderScale();
        if (opt_.renderScale) {
            engine::QualitySettings::SetRenderScaleAuto(false);
            engine::QualitySettings::SetRenderScale(*opt_.renderScale);
        }
        if (opt_.renderScaleAuto) engine::QualitySettings::SetRenderScaleAuto(true);
        wallStart_ = std::chrono::steady_clock::now();
        if (engine::GameWindow* window = world_->window.get()) {
            if (opt_.frameStats) {
                const char* threads = std::getenv("LP_NUM_THREADS");
                std::printf("citybus frame stats: scene %s, %s (%s), %dx%d, quality %s, render scale %g%s, %u cores, LP_NUM_THREADS %s\n",
                            opt_.scene.c_str(), window->backend().description().c_str(), window->videoDriver(),
                            engine::Screen::width(), engine::Screen::height(),
                            engine::QualitySettings::names()[static_cast<size_t>(engine::QualitySettings::GetQualityLevel())].c_str(),
                            static_cast<double>(engine::QualitySettings::renderScale()),
                            engine::QualitySettings::renderScaleAuto() ? " (auto)" : "", std::thread::hardware_concurrency(), threads ? threads : "unset");
                std::fflush(stdout);
            }
            engine::WindowedRunOptions run;
            run.frames = opt_.frames.value_or(0);
            run.screenshot = opt_.screenshot.value_or("");
            run.printFrameStats = opt_.frameStats;
            run.fixedDt = opt_.fixedDt.value_or(0);
            run.maxGameSeconds = opt_.maxGameSeconds.value_or(0);
            world_->run = std::make_unique<engine::WindowedRun>(engine, *window, run);
        }
        return std::nullopt;
    }

    // One frame; false once the run is over.
    bool Step() {
        if (world_->run) return world_->run->Step();
        if (engine::Application::quitRequested() || g_stopSignal) return false;
        world_->engine.Frame(opt_.fixedDt.value_or(1.0f / 60.0f));
        return !(opt_.maxGameSeconds && world_->engine.time().unscaledTime + 1e-9 >= *opt_.maxGameSeconds);
    }

    // After the last frame: the report's summary, the quit callbacks and the final save.
    int Finish() {
        int exitCode = 0;
        if (g_stopSignal)
            std::cerr << "citybus: stopping on signal " << g_stopSignal << " (" << strsignal(g_stopSignal)
                      << "); saving and writing the summary\n";
        if (world_->run) {
            engine::WindowedRunResult r = world_->run->Finish();
            if (opt_.frameStats) {
                const engine::RenderStats& st = world_->window->renderSystem().lastFrameStats();
                std::printf(
                    "last frame: %d cameras, %d renderers drawn, %d shadow casters, %d draw calls, %lld triangles, %d map "
                    "views\n",
                    st.cameras, st.visibleRenderers, st.shadowCasters, st.drawCalls, st.triangles, st.mapViews);
                // What the automatic scale traded: the sharpness the frames above were drawn at.
                if (engine::QualitySettings::renderScaleAuto())
                    std::printf("render scale auto: %g at the last frame\n", static_cast<double>(engine::QualitySettings::renderScale()));
                PrintPasses(st);
                TimeFloorFrame(r);
            }
            if (opt_.screenshot && !r.screenshotWritten) {
                std::cerr << "citybus: screenshot not written: " << r.error << "\n";
                exitCode = 1;
            }
        }
        if (world_->autoplay) {
            world_->autoplay->WriteSummary(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count());
            exitCode = exitCode ? exitCode : world_->autoplay->ExitCode();
        }
        world_->engine.ApplicationQuit();
        world_->engine.RemoveSystem(world_->writeBehind.get());
        world_.reset();  // the engine and its scene go before the final save, as they always have
        if (!store_.Save()) {
            std::cerr << "citybus: the progress could not be saved (see the errors above)\n";
            exitCode = exitCode ? exitCode : citybus::kExitSaveFailed;
        }
        engine::PreferenceStore::SetCurrent(nullptr);
        return exitCode;
    }

private:
    // Where a metered frame's rasteriser work went, pass by pass: the fragments drawn (past the
    // depth test) and covered (before it) per window pixel, and each pass's time.
    static void PrintPasses(const engine::RenderStats& st) {
        if (!st.metered || st.windowPixels <= 0) return;
        std::printf("last frame's passes (fragments drawn / covered per pixel, ms):");
        const char* separator = " ";
        double ms = 0;
        for (int i = 0; i < engine::kRenderPassCount; ++i) {
            const engine::PassFigures& f = st.passes[static_cast<size_t>(i)];
            if (f.ms <= 0 && f.covered == 0) continue;
            const double pixels = static_cast<double>(st.windowPixels);
            std::printf("%s%s %.2f / %.2f %.2f ms", separator, engine::RenderPassName(static_cast<engine::RenderPass>(i)),
                        static_cast<double>(f.drawn) / pixels, static_cast<double>(f.covered) / pixels, f.ms);
            separator = ", ";
            ms += f.ms;
        }
        std::printf("; %.2f ms in all\n", ms);
    }

    // The floor frame, timed as the scene was, at the same size and quality: the lit ground
    // straight below the camera, every pixel shaded once by the lit shader, under one sun. The
    // scene's frame over the floor's is what overdraw, draw calls and shading cost on top.
    void TimeFloorFrame(const engine::WindowedRunResult& scene) {
        static const char* const kFloor = R"({"name": "the floor frame", "objects": [
  {"id": "sun", "name": "Sun", "transform": {"euler": [50, -30, 0]},
   "components": [{"type": "Light", "lightType": "Directional", "color": [1, 0.96, 0.9], "intensity": 1.1}]},
  {"id": "camera", "name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 20, 0], "euler": [90, 0, 0]},
   "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 100}]},
  {"id": "floor", "name": "Floor", "transform": {"scale": [20, 1, 20]},
   "components": [{"type": "MeshFilter", "mesh": {"asset": "builtin/plane"}}]}]})";
        engine::Engine& engine = world_->engine;
        // The scene's fog and ambient light, kept for the floor: the lit shader is built per light
        // set and fog mode, and the floor's pixels are to go through the one the scene's did.
        struct Environment {
            bool fog = engine::RenderSettings::fog;
            engine::FogMode fogMode = engine::RenderSettings::fogMode;
            engine::Color fogColor = engine::RenderSettings::fogColor, ambient = engine::RenderSettings::ambientLight;
            float fogDensity = engine::RenderSettings::fogDensity, fogStart = engine::RenderSettings::fogStartDistance,
                  fogEnd = engine::RenderSettings::fogEndDistance;
        } const sceneLook;
        try {
            engine.LoadSceneFromText("floor frame", kFloor, "the floor frame");
        } catch (const std::exception& e) {
            std::printf("floor frame: not timed (%s)\n", e.what());
            return;
        }
        engine::RenderSettings::fog = sceneLook.fog;
        engine::RenderSettings::fogMode = sceneLook.fogMode;
        engine::RenderSettings::fogColor = sceneLook.fogColor;
        engine::RenderSettings::ambientLight = sceneLook.ambient;
        engine::RenderSettings::fogDensity = sceneLook.fogDensity;
        engine::RenderSettings::fogStartDistance = sceneLook.fogStart;
        engine::RenderSettings::fogEndDistance = sceneLook.fogEnd;
        // A material of its own, so that the floor needs no asset of the data directory.
        auto material = std::make_unique<engine::Material>(engine::Shader::Find("Standard"));
        material->SetColor({0.22f, 0.22f, 0.24f, 1});
        engine::Material* floorMaterial = engine.assets().Add("materials/the floor frame", std::move(material));
        if (engine::GameObject* floor = engine::GameObject::Find("Floor"))
            floor->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(floorMaterial);
        engine::WindowedRunOptions run;
        run.frames = opt_.frames.value_or(0);
        run.fixedDt = opt_.fixedDt.value_or(0);
        run.printFrameStats = true;
        std::printf("floor frame: ");
        engine::WindowedRunResult floor = engine::RunWindowed(engine, *world_->window, run);
        PrintPasses(world_->window->renderSystem().lastFrameStats());
        if (floor.medianMs > 0 && floor.p95Ms > 0)
            std::printf("scene / floor: median %.2f, p95 %.2f\n", scene.medianMs / floor.medianMs, scene.p95Ms / floor.p95Ms);
    }

    // What lives as long as the engine, destroyed in reverse order of declaration.
    struct World {
        engine::Engine engine;
        std::unique_ptr<engine::GameWindow> window;
        std::unique_ptr<engine::RenderSystem> nullRenderer;
        std::unique_ptr<citybus::Runtime> runtime;
        std::unique_ptr<PrefsWriteBehind> writeBehind;
        std::unique_ptr<citybus::driving::Autoplay> autoplay;
        std::unique_ptr<engine::WindowedRun> run;
    };

    citybus::Options opt_;
    engine::PreferenceStore store_;
    std::unique_ptr<std::ostream> report_;  // outlives the autoplay that writes to it
    std::unique_ptr<World> world_;
    std::chrono::steady_clock::time_point wallStart_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    citybus::ParseResult parsed = citybus::ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::cerr << "citybus: " << parsed.error << "\n\n" << citybus::Usage();
        return 2;
    }
    const citybus::Options& opt = parsed.options;
    if (opt.help) {
        std::cout << citybus::Usage();
        return 0;
    }
    if (opt.version) {
        std::cout << engine::Application::productName() << " " << engine::Application::version() << "\n";
        return 0;
    }
    if (opt.screenshot && opt.headless) {
        std::cerr << "citybus: --screenshot draws frames, so it cannot run --headless\n\n" << citybus::Usage();
        return 2;
    }

    auto session = std::make_shared<Session>(opt);
    if (std::optional<int> failed = session->Start()) return *failed;
    return engine::Application::RunFrameLoop([session] { return session->Step(); },
                                             [session] { return session->Finish(); });
}
