// The game window: an SDL2 window with an OpenGL 3.3 core context, the OpenGL backend and its
// render system, and SDL's events turned into input and application events.
//
// Headless screenshots use the same code: with SDL_VIDEODRIVER=offscreen the window is an EGL
// surface nobody sees.
//
// Per frame (as an engine system, attached before the InputSystem so both see the same frame):
//   OnPollEvents  SDL events → Input (keys, mouse, touches, pads); focus loss or minimise →
//                 OnApplicationPause(true), regained → (false); resize → Screen and Input sizes;
//                 window close → Application::Quit; F11 toggles full screen; F12 saves a
//                 screenshot into DATA_DIR/screenshots/; Screen::SetResolution requests.
//   OnRender      cameras and interface drawn, a requested capture read back (before the swap,
//                 as the back buffer is undefined after it), the frame shown, then paced: vsync
//                 where the driver has it, else a frame cap.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace engine {

class GlBackend;

struct WindowOptions {
    std::string title = "citybus";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    // Frames a second when there is no vsync (the offscreen driver never has it); 0: no cap.
    int frameCap = 60;
    // Where F12 writes; empty: Application::persistentDataPath() + "/screenshots" (or
    // "screenshots" in the working folder while no data path is set).
    std::string screenshotDir;
    // An OpenGL ES 3.0 context instead of OpenGL 3.3 core: what the browser build always has (WebGL
    // 2), and what the desktop build uses to test that path. CITYBUS_GL_ES=1 sets it too.
    bool glEs = false;
};

class GameWindow final : public EngineSystem {
public:
    // Null (with `error` set) when SDL, the window or a GL 3.3 core context cannot be had.
    static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string* error = nullptr);
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Takes part in the engine's frames. Attach before creating the InputSystem.
    void Attach(Engine& engine);
    void Detach();

    // Writes the next drawn frame to a PNG file (rows flipped to top-first).
    void CaptureNextFrame(std::string path);
    // The last capture's outcome; `lastCaptureError` says why it failed.
    bool captureDone() const { return captureDone_; }
    bool captureSucceeded() const { return captureOk_; }
    const std::string& lastCaptureError() const { return captureError_; }

    RenderSystem& renderSystem() { return *render_; }
    GlBackend& backend();
    const char* videoDriver() const;
    // A warning the player must acknowledge: a dialog over the window, which returns when it is
    // closed. False when the video driver has no dialogs (offscreen, headless); the caller has
    // logged the same text anyway.
    bool ShowWarning(const std::string& title, const std::string& text);
    // SDL's id of the window, for events made by hand (tests).
    unsigned windowId() const;
    bool hasVsync() const { return vsync_; }
    bool paused() const { return paused_; }
    // Waits for the renderer after each frame (timing runs): a software driver otherwise queues
    // frames, and wall-clock figures measure only the queueing.
    void SetFinishEachFrame(bool value);
    bool finishEachFrame() const;

    void OnPollEvents() override;
    void OnRender() override;
    void OnSceneUnloading() override { render_->OnSceneUnloading(); }
    // In the browser the page can read the active scene (Module.citybusScene): tests wait on it.
    void OnSceneLoaded(const std::string& sceneName) override;

    struct Impl;

private:
    GameWindow() = default;
    void HandleWindowEvent(const void* sdlEvent);
    void UpdatePause();
    void ApplyScreenRequest();
    void SyncSize();

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<RenderSystem> render_;
    Engine* engine_ = nullptr;
    WindowOptions options_;
    bool vsync_ = false;
    bool focused_ = true, minimized_ = false, paused_ = false;
    std::string capturePath_;
    bool captureDone_ = false, captureOk_ = false;
    std::string captureError_;
    double lastPresent_ = 0;
};

// Runs frames in the window until the application quits or a limit is reached. With `frames`,
// stops after that many; with `screenshot`, the last of them is written there. `fixedDt` > 0
// steps time by that much each frame instead of the wall clock. With `printFrameStats`, the
// frame times (from the start of one frame to the start of the next, warm-up frames and the
// screenshot frame left out; each frame waits for the renderer) are printed to stdout as
// "frames N median X ms p95 Y ms"; the last few frames of a run of `frames` are metered pass by
// pass (RenderStats::passes) and left out of the times too.
struct WindowedRunOptions {
    int frames = 0;
    std::string screenshot;
    float fixedDt = 0;
    double maxGameSeconds = 0;
    bool printFrameStats = false;
    int warmupFrames = 10;
};
struct WindowedRunResult {
    int framesRun = 0;
    bool screenshotWritten = false;
    std::string error;
    int timedFrames = 0;
    double medianMs = 0, p95Ms = 0;
};
WindowedRunResult RunWindowed(Engine& engine, GameWindow& window, const WindowedRunOptions& options);

// The same run a frame at a time, for a frame loop that someone else drives (the browser's):
// Step until it returns false, then Finish once.
class WindowedRun {
public:
    WindowedRun(Engine& engine, GameWindow& window, const WindowedRunOptions& options);
    bool Step();
    WindowedRunResult Finish();

private:
    Engine& engine_;
    GameWindow& window_;
    WindowedRunOptions options_;
    WindowedRunResult result_;
    bool wasFinishing_ = false;
    std::vector<double> times_;
    double last_ = 0;
    static constexpr int kMeteredFrames = 3;
    bool lastMetered_ = false;  // the frame before was metered: its time is not a frame's
};

}  // namespace engine
