/*
 * Opens the game's SDL window with its OpenGL context, drives it as a system of the engine, and
 * runs the engine for a bounded or open-ended number of frames. Once attached, OnPollEvents
 * applies pending screen requests and hands SDL events to the window logic or the input
 * translator; OnRender draws, saves a requested screenshot, presents and paces the frame. Focus
 * and minimising feed one pause state that is passed to the engine when it changes. WindowedRun
 * wraps Engine::Frame with limits, timing and an optional final screenshot, and its Finish must
 * follow the last Step to collect the result and restore the window's setting.
 */
#include "platform/render/sdl_window.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_backend.h"
#include "platform/render/image_io.h"
#include "platform/render/quality.h"
#include "platform/render/sdl_input.h"

namespace engine {

struct GameWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlBackend* backend = nullptr;  // owned by the render system
    SdlInputTranslator input;
    // Makes OnRender wait until the frame is really drawn, so that measured times include the
    // drawing.
    bool finishEachFrame = false;

    // The context goes before the window it was made for. The null checks matter when Open gives
    // up halfway and either is still missing.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }
};

namespace {
// Seconds on a monotonic clock: only differences mean anything, and setting the system time cannot
// make a frame's length negative.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

// Returns null on failure, with the reason in `error` if one was given. From the creation of `w`
// on, an early return needs no cleanup of its own, because destroying `w` undoes whatever was
// already set up.
std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string* error) {
    // Reads SDL's error text at once, before destroying the half-built window makes further SDL
    // calls that could replace it.
    auto fail = [&](const std::string& what) -> std::unique_ptr<GameWindow> {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    // Pads keep talking while the window is unfocused (the offscreen driver's never is); the
    // game pauses on focus loss by itself.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Impl is made only after the subsystems have started, since its destructor gives them back.
    std::unique_ptr<GameWindow> w(new GameWindow());
    w->impl_ = std::make_unique<Impl>();
    w->options_ = options;
    Impl& m = *w->impl_;

#ifdef __EMSCRIPTEN__
    const bool es = true;  // WebGL 2
#else
    const char* esEnv = std::getenv("CITYBUS_GL_ES");
    // The variable can only switch ES on, and only with the exact value 1; it cannot overrule
    // options.glEs.
    const bool es = options.glEs || (esEnv && std::string(esEnv) == "1");
#endif
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!m.window) return fail("cannot open the window");
    m.context = SDL_GL_CreateContext(m.window);
    if (!m.context) return fail(es ? "cannot create an OpenGL ES 3.0 context" : "cannot create an OpenGL 3.3 core context");
    m.input.OpenDevices();
    SDL_GL_MakeCurrent(m.window, m.context);
    gl::UseContextDialect();

    // The offscreen driver accepts a swap interval but has no display to wait for.
    bool offscreen = std::string(SDL_GetCurrentVideoDriver()) == "offscreen";
    // vsync_ is true only when it was asked for, there is a display to wait for and the driver
    // accepted the interval. Otherwise OnRender paces frames with options_.frameCap.
    w->vsync_ = options.vsync && !offscreen && SDL_GL_SetSwapInterval(1) == 0;
    if (!w->vsync_) SDL_GL_SetSwapInterval(0);

    auto backend = std::make_unique<GlBackend>();
    if (!backend->ok()) {
        if (error) *error = "the renderer's shaders do not build on " + backend->description();
        return nullptr;
    }
    // The raw pointer is taken before the move empties `backend`; it stays good as long as render_
    // owns the object.
    m.backend = backend.get();
    w->render_ = std::make_unique<RenderSystem>(std::move(backend));

    std::vector<Resolution> modes;
    int display = SDL_GetWindowDisplayIndex(m.window);
    for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0) modes.push_back({mode.w, mode.h, mode.refresh_rate});
    }
    Screen::SetAvailableResolutions(std::move(modes));
    Screen::SetWindowAttached(true);
    Screen::SetFullScreenState(options.fullscreen);
    w->SyncSize();
    // SDL sends the SDL_TEXTINPUT events that the translator passes to Input only while text input
    // is started.
    SDL_StartTextInput();
    w->lastPresent_ = Now();
    Debug::Log("window: " + w->backend().description() + " (" + SDL_GetCurrentVideoDriver() + ", " +
               (w->vsync_ ? "vsync" : options.frameCap > 0 ? "capped at " + std::to_string(options.frameCap) + " fps" : "no frame cap") +
               ")");
    return w;
}

GameWindow::~GameWindow() {
    // Leaves the engine first, so it holds no pointer to a window that is being taken apart.
    Detach();
    // Deleting GL objects acts on the current context, so this window's must be current when
    // render_ is reset.
    if (impl_ && impl_->context) SDL_GL_MakeCurrent(impl_->window, impl_->context);
    // The backend's GL objects go before the context that holds them.
    render_.reset();
    Screen::SetWindowAttached(false);
    impl_.reset();
}

void GameWindow::SetFinishEachFrame(bool value) { impl_->finishEachFrame = value; }
bool GameWindow::finishEachFrame() const { return impl_->finishEachFrame; }

GlBackend& GameWindow::backend() { return *impl_->backend; }
const char* GameWindow::videoDriver() const { return SDL_GetCurrentVideoDriver(); }
// Returns whether the dialog was shown, so a caller can report the text another way. The call
// blocks until the user closes the dialog.
bool GameWindow::ShowWarning(const std::string& title, const std::string& text) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string_view(driver) == "offscreen") return false;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), impl_->window) == 0) return true;
    Debug::LogWarning(std::string("window: could not show the warning dialog: ") + SDL_GetError());
    return false;
}
unsigned GameWindow::windowId() const { return SDL_GetWindowID(impl_->window); }

void GameWindow::Attach(Engine& engine) {
    // Leaving the previous engine first keeps the window registered with one engine at a time, and
    // makes attaching twice to the same one harmless.
    Detach();
    engine_ = &engine;
    engine.AddSystem(this);
}

void GameWindow::Detach() {
    if (engine_) engine_->RemoveSystem(this);
    engine_ = nullptr;
}

// Only arms the capture: the next OnRender writes the file and sets the outcome. A second call
// before then replaces the path, so one file is written.
void GameWindow::CaptureNextFrame(std::string path) {
    capturePath_ = std::move(path);
    captureDone_ = captureOk_ = false;
    captureError_.clear();
}

// Screen and Input both get the drawable size in pixels, not the window size: a 1280x720 window
// with a 2560x1440 drawable reports the latter. Pointer positions are scaled to the same pixels.
void GameWindow::SyncSize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    Screen::SetSize(w, h);
    Input::SetScreenSize(w, h);
}

// Acts only when the combined state flips. Minimising a window that has already lost focus does
// not pause twice, and one restored without focus stays paused.
void GameWindow::UpdatePause() {
    bool shouldPause = !focused_ || minimized_;
    if (shouldPause == paused_) return;
    paused_ = shouldPause;
    if (paused_) {
        // Keys held while the focus goes never see their release: forget them.
        Input::Reset();
        impl_->input.RestoreConnectedState();
    }
    if (engine_) engine_->ApplicationPause(paused_);
}

void GameWindow::HandleWindowEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: minimized_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: SyncSize(); break;
        case SDL_WINDOWEVENT_CLOSE: Application::Quit(); break;
        default: break;
    }
    UpdatePause();
}

// Runs at the start of polling, so a resolution asked for during a frame takes effect before the
// next events are read. The requested width and height apply only to a window; fullscreen uses the
// desktop's own mode.
void GameWindow::ApplyScreenRequest() {
    Screen::Request r = Screen::TakeRequest();
    if (!r.pending) return;
    if (std::string(SDL_GetCurrentVideoDriver()) == "offscreen") {
        // Its EGL surface keeps the size it was made with; SDL would only change the numbers it
        // reports, and the picture would no longer fill what Screen says.
        Debug::Log("the offscreen window keeps its " + std::to_string(Screen::width()) + "x" +
                   std::to_string(Screen::height()) + " surface; resolution request ignored");
        return;
    }
    SDL_SetWindowFullscreen(impl_->window, r.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!r.fullscreen) SDL_SetWindowSize(impl_->window, r.width, r.height);
    Screen::SetFullScreenState(r.fullscreen);
    SyncSize();
}

void GameWindow::OnPollEvents() {
    ApplyScreenRequest();
    int w = Screen::width(), h = Screen::height();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    // Drawable pixels per window coordinate, for example 2560 / 1280 = 2. A window reported with
    // zero width falls back to 1 rather than dividing by zero.
    float scale = ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Application::Quit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID == SDL_GetWindowID(impl_->window)) HandleWindowEvent(&e);
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) {
                    // The mask also contains SDL's plain fullscreen bit, so either fullscreen mode
                    // counts as on and F11 leaves it.
                    bool full = !(SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
                    SDL_SetWindowFullscreen(impl_->window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    Screen::SetFullScreenState(full);
                    SyncSize();
                } else if (!e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F12) {
                    std::string dir = options_.screenshotDir;
                    if (dir.empty()) {
                        const std::string& data = Application::persistentDataPath();
                        dir = data.empty() ? "screenshots" : data + "/screenshots";
                    }
                    char stamp[32];
                    std::time_t t = std::time(nullptr);
                    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
                    // The frame number keeps apart screenshots taken within the same second; it is
                    // 0 while no engine is attached.
                    long long frame = engine_ ? engine_->time().frameCount : 0;
                    CaptureNextFrame(dir + "/citybus-" + stamp + "-" + std::to_string(frame) + ".png");
                }
                // F11 and F12 still reach the game as ordinary keys after their window action.
                impl_->input.Handle(e, w, h, scale);
                break;
            default:
                impl_->input.Handle(e, w, h, scale);
                break;
        }
    }
}

void GameWindow::OnRender() {
    render_->RenderFrame();
    // The read-back comes before the swap, because the back buffer's contents are undefined
    // afterwards.
    if (!capturePath_.empty()) {
        PixelImage image;
        // Set before the attempt, so a failed capture still counts as done and WindowedRun::Finish
        // can tell it from one that never ran.
        captureDone_ = true;
        if (!render_->backend().ReadScreen(image)) {
            captureError_ = "cannot read the frame back";
        } else if (!image_io::WritePng(capturePath_, image.rgba.data(), image.width, image.height, &captureError_)) {
            // WritePng set the error.
        } else {
            captureOk_ = true;
            Debug::Log("screenshot saved to " + capturePath_);
        }
        if (!captureOk_) Debug::LogError("screenshot '" + capturePath_ + "' failed: " + captureError_);
        // An empty path is what disarms the capture; otherwise each later frame would be saved
        // too.
        capturePath_.clear();
    }
    if (impl_->finishEachFrame) {
        // Nothing ever reads an offscreen surface, so llvmpipe may leave a frame unrasterised
        // (the next clear discards it) and glFinish returns at once; reading one pixel back
        // makes every timed frame really drawn.
        uint8_t pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    SDL_GL_SwapWindow(impl_->window);
#ifdef __EMSCRIPTEN__
    // The page's load-time figure ends at the first frame shown.
    EM_ASM({ if (Module.citybusFirstFrame === undefined) Module.citybusFirstFrame = performance.now(); });
#endif
    if (impl_->finishEachFrame) glFinish();
    // Without vsync, sleep off the rest of the frame so a menu does not spin a core. (In the
    // browser the page's animation frames set the pace, and a sleep would stall the page.)
#ifndef __EMSCRIPTEN__
    if (!vsync_ && options_.frameCap > 0) {
        // At a cap of 50 a frame lasts 20 ms; if 12.5 ms have passed since the last present, 7.5
        // remain and SDL_Delay gets 7. Rounding down and skipping waits of 1 ms or less avoid
        // asking for more than the remainder.
        double frame = 1.0 / options_.frameCap;
        double wait = lastPresent_ + frame - Now();
        if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
#endif
    // Taken after the swap and any sleep, so the reported time is the full interval between
    // presents, waiting included.
    const double presented = Now();
    QualitySettings::ReportFrameTime(static_cast<float>(presented - lastPresent_));
    lastPresent_ = presented;
}

void GameWindow::OnSceneLoaded(const std::string& sceneName) {
#ifdef __EMSCRIPTEN__
    EM_ASM({ Module.citybusScene = UTF8ToString($0); }, sceneName.c_str());
#else
    (void)sceneName;
#endif
}

WindowedRun::WindowedRun(Engine& engine, GameWindow& window, const WindowedRunOptions& options)
    : engine_(engine), window_(window), options_(options) {
    // Kept so that Finish can put the window's own setting back after a measured run.
    wasFinishing_ = window.finishEachFrame();
    if (options.printFrameStats) window.SetFinishEachFrame(true);
    last_ = Now();
}

// Runs one frame and returns whether to call again. Limits of zero or less are off, so with none
// set only a quit request ends the run.
bool WindowedRun::Step() {
    if (Application::quitRequested()) return false;
    if (options_.frames > 0 && result_.framesRun >= options_.frames) return false;
    // The small margin lets a time that rounding left a hair short of the limit count as reached,
    // which avoids an extra frame.
    if (options_.maxGameSeconds > 0 && engine_.time().unscaledTime + 1e-9 >= options_.maxGameSeconds) return false;
    bool lastFrame = options_.frames > 0 && result_.framesRun == options_.frames - 1;
    // Armed before Engine::Frame, so that this very frame's OnRender takes the picture.
    if (lastFrame && !options_.screenshot.empty()) window_.CaptureNextFrame(options_.screenshot);
    // The last few frames are metered pass by pass and left out of the timed ones (a frame's
    // time ends where the next begins). The first metered frame pays for the rasteriser's
    // first use of the counting states; the last one's figures are the ones reported.
    const bool metered = options_.printFrameStats && options_.frames > 0 && result_.framesRun >= options_.frames - kMeteredFrames;
    if (metered) window_.renderSystem().backend().meterNextFrame = true;
    // Also ends the previous frame's time. With warmupFrames 2 the first value is stored when
    // framesRun is 3, and it belongs to the third frame.
    double start = Now();
    float dt = options_.fixedDt > 0 ? options_.fixedDt : static_cast<float>(start - last_);
    // A frame's time runs from its start to the next one's, so whatever the renderer still
    // does after Frame returns is charged to the frame that caused it.
    if (result_.framesRun > options_.warmupFrames && !lastMetered_) times_.push_back((start - last_) * 1000.0);
    // Remembered for the next Step, which is where this frame's time would be stored and must be
    // left out if the frame was metered.
    lastMetered_ = metered;
    last_ = start;
    engine_.Frame(dt);
    ++result_.framesRun;
    // The capture's read-back and PNG encoding are not the game's frame time.
    return !(lastFrame && !options_.screenshot.empty());
}

WindowedRunResult WindowedRun::Finish() {
    WindowedRunResult result = result_;
    window_.SetFinishEachFrame(wasFinishing_);
    if (!options_.screenshot.empty()) {
        result.screenshotWritten = window_.captureDone() && window_.captureSucceeded();
        if (!result.screenshotWritten)
            result.error = window_.captureDone() ? window_.lastCaptureError() : "the run ended before the screenshot frame";
    }
    std::vector<double> times = times_;
    result.timedFrames = static_cast<int>(times.size());
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        // For an even count this is the upper of the two middle values. With 10 times the median
        // is index 5, and the 95th percentile index 9, from 9.5 rounded down.
        result.medianMs = times[times.size() / 2];
        result.p95Ms = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.95))];
    }
    if (options_.printFrameStats)
        std::printf("frames %zu median %.2f ms p95 %.2f ms\n", times.size(), result.medianMs, result.p95Ms);
    return result;
}

// Blocks until Step declines another frame, then Finish gathers the figures and restores the
// window's setting.
WindowedRunResult RunWindowed(Engine& engine, GameWindow& window, const WindowedRunOptions& options) {
    WindowedRun run(engine, window, options);
    while (run.Step()) {
    }
    return run.Finish();
}

}  // namespace engine
