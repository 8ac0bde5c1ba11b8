// citybus: parse the command line, build the engine, load the first scene, run frames.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli.h"
#include "app/composition.h"
#include "driving/autoplay.h"
#include "platform/core/core.h"
#include "platform/render/gl_backend.h"
#include "platform/render/quality.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/sdl_window.h"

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

std::string AssetRoot() {
    if (const char* env = std::getenv("CITYBUS_ASSETS"); env && *env) return env;
    return CITYBUS_ASSET_DIR;
}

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
    const bool headless = opt.headless;
    engine::Application::SetHeadless(headless);
    if (opt.seed) engine::Random::InitState(*opt.seed);

    engine::PreferenceStore store(engine::ResolveDataDir(opt.dataDir));
    store.Load();
    engine::PreferenceStore::SetCurrent(&store);
    engine::Application::SetPersistentDataPath(store.dataDir().string());

    int exitCode = 0;
    {
        engine::Engine engine;
        engine.SetAssetRoot(AssetRoot());
        citybus::RegisterEverything(engine);
        // The window polls SDL before the input system reads what it fed, so it joins the frame first.
        std::unique_ptr<engine::GameWindow> window;
        std::unique_ptr<engine::RenderSystem> nullRenderer;
        if (!headless) {
            engine::WindowOptions wo;
            const bool timing = opt.screenshot || opt.frameStats;
            wo.frameCap = timing ? 0 : 60;
            wo.vsync = !timing;
            std::string error;
            window = engine::GameWindow::Open(wo, &error);
            if (!window) {
                std::cerr << "citybus: no window (" << error << "); use --headless to run without one\n";
                engine::PreferenceStore::SetCurrent(nullptr);
                return 1;
            }
            window->Attach(engine);
        } else {
            auto backend = std::make_unique<engine::NullBackend>();
            backend->countDraws = false;
            nullRenderer = std::make_unique<engine::RenderSystem>(std::move(backend));
            nullRenderer->Attach(engine);
        }
        citybus::Runtime runtime(engine, headless);
        PrefsWriteBehind writeBehind(store);
        engine.AddSystem(&writeBehind);
        // --autoplay: the autopilot plays from the first scene on; --levels ends it, --report logs it.
        std::unique_ptr<std::ostream> report = citybus::driving::OpenReport(opt.report);
        std::unique_ptr<citybus::driving::Autoplay> autoplay;
        if (opt.autoplay)
            autoplay = std::make_unique<citybus::driving::Autoplay>(
                engine, citybus::driving::Autoplay::Options{opt.levels.value_or(0), report.get()});

        try {
            engine.LoadSceneNow(opt.scene);
        } catch (const std::exception& e) {
            std::cerr << "citybus: " << e.what() << "\n";
            engine.RemoveSystem(&writeBehind);
            engine::PreferenceStore::SetCurrent(nullptr);
            return 2;
        }

        if (opt.quality) engine::QualitySettings::SetQualityLevel(*opt.quality, true);
        if (opt.renderScale) engine::QualitySettings::SetRenderScale(*opt.renderScale);
        const auto wallStart = std::chrono::steady_clock::now();
        if (window && opt.frameStats) {
            const char* threads = std::getenv("LP_NUM_THREADS");
            std::printf("citybus frame stats: scene %s, %s (%s), %dx%d, quality %s, render scale %g, %u cores, LP_NUM_THREADS %s\n",
                        opt.scene.c_str(), window->backend().description().c_str(), window->videoDriver(),
                        engine::Screen::width(), engine::Screen::height(),
                        engine::QualitySettings::names()[static_cast<size_t>(engine::QualitySettings::GetQualityLevel())].c_str(),
                        static_cast<double>(engine::QualitySettings::renderScale()), std::thread::hardware_concurrency(), threads ? threads : "unset");
            std::fflush(stdout);
        }
        if (window) {
            engine::WindowedRunOptions run;
            run.frames = opt.frames.value_or(0);
            run.screenshot = opt.screenshot.value_or("");
            run.printFrameStats = opt.frameStats;
            run.fixedDt = opt.fixedDt.value_or(0);
            run.maxGameSeconds = opt.maxGameSeconds.value_or(0);
            engine::WindowedRunResult r = engine::RunWindowed(engine, *window, run);
            if (opt.frameStats) {
                const engine::RenderStats& st = window->renderSystem().lastFrameStats();
                std::printf("last frame: %d cameras, %d renderers drawn, %d shadow casters, %d draw calls, %lld triangles\n",
                            st.cameras, st.visibleRenderers, st.shadowCasters, st.drawCalls, st.triangles);
            }
            if (opt.screenshot && !r.screenshotWritten) {
                std::cerr << "citybus: screenshot not written: " << r.error << "\n";
                exitCode = 1;
            }
        } else {
            const float dt = opt.fixedDt.value_or(1.0f / 60.0f);
            while (!engine::Application::quitRequested()) {
                engine.Frame(dt);
                if (opt.maxGameSeconds && engine.time().unscaledTime + 1e-9 >= *opt.maxGameSeconds) break;
            }
        }
        if (autoplay) {
            autoplay->WriteSummary(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
            exitCode = exitCode ? exitCode : autoplay->ExitCode();
        }
        engine.ApplicationQuit();
        engine.RemoveSystem(&writeBehind);
    }
    if (!store.Save()) exitCode = exitCode ? exitCode : 1;
    engine::PreferenceStore::SetCurrent(nullptr);
    return exitCode;
}
