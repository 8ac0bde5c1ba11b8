// Process-wide render settings: quality levels, the screen, and the back-face inversion switch.
// Main thread only; they live for the whole run.
#pragma once

#include <string>
#include <vector>

namespace engine {

// The quality levels: "Low", "Medium", "High"; a run starts at 1, Medium.
//
//   level   pixelLightCount  shadows   resolutionScale  antiAliasing  postAntiAliasing  shadowDistance  shadowResolution
//   Low     0                Disable   0.75             0             no                0               -
//   Medium  2                Disable   1                0             no                0               1024
//   High    4                All       1                0             yes               80 m            2048
//
// High smooths edges with a post-process pass over the finished picture instead of
// multisampling: on Mesa's software renderer 4× multisampling cost about twice the whole
// Medium frame and 30 MB of buffers, the pass a fraction of a millisecond (bench_frames.sh).
//
// High's soft shadows take one comparison tap filtered over 2 × 2 texels of a 2048 map: against
// four taps, a hard fetch and a 1024 map, measured side by side (CPU time of the same 300
// frames), it cost the least of the soft choices and looked the same in the driving scene.
//
// Medium draws no shadows because it must hold 60 frames a second on Mesa's software renderer,
// where the shadow pass and lookups cost about a quarter of the driving scene's frame.
//
// Shadows are cast from the first directional light whose `shadows` is not None, onto what lies
// within shadowDistance of the camera; HardOnly draws soft lights' shadows hard.
// SetQualityLevel applies the level's pixel lights, shadows and resolution scale at once; the
// anti-aliasing change rebuilds the frame buffers, so it is expensive and applies only when the
// caller asks for expensive changes (otherwise activeAntiAliasing keeps the previous value until
// a later call that does).
class QualitySettings {
public:
    enum class ShadowQuality { Disable, HardOnly, All };
    struct Level {
        std::string name;
        int pixelLightCount;
        ShadowQuality shadows;
        float resolutionScale;
        int antiAliasing;        // 0, 2, 4 or 8 samples
        bool postAntiAliasing;   // an edge-smoothing pass over the finished picture
        float shadowDistance;    // metres from the camera
        int shadowResolution;    // the shadow map's side, pixels
    };

    static std::vector<std::string> names();
    static const std::vector<Level>& levels();
    static int GetQualityLevel();
    // An index outside the list is clamped into it.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);

    // The current values; the setters change them until the next SetQualityLevel.
    static int pixelLightCount();
    static void SetPixelLightCount(int count);
    static ShadowQuality shadows();
    static void SetShadows(ShadowQuality value);
    static float shadowDistance();
    static void SetShadowDistance(float metres);
    static int shadowResolution();
    // Clamped to 256…4096.
    static void SetShadowResolution(int pixels);
    static float resolutionScale();
    static void SetResolutionScale(float scale);
    // The player's render scale, 0.5…1 (clamped into it), default 1: the fraction of the
    // window's width and height the scene is drawn at before it is stretched over the window
    // (the interface stays sharp). It is a setting of its own, so it survives quality changes,
    // and it multiplies the level's resolutionScale.
    static float renderScale();
    static void SetRenderScale(float scale);
    // What the scene is drawn at: resolutionScale × renderScale.
    static float effectiveResolutionScale() { return resolutionScale() * renderScale(); }
    // The automatic render scale: while on, a RenderScaleController fed by ReportFrameTime sets
    // renderScale to hold 60 frames a second. Turning it on starts from the current scale's step;
    // SetRenderScale still works (the controller carries on from there at its next decision).
    static bool renderScaleAuto();
    static void SetRenderScaleAuto(bool on);
    // One shown frame's time, from the previous frame's presentation to this one's (the window
    // calls it once a frame). Does nothing while the automatic scale is off.
    static void ReportFrameTime(float seconds);
    // The level's anti-aliasing, and what the frame buffers are built with.
    static int antiAliasing();
    static int activeAntiAliasing();
    static void SetAntiAliasing(int samples);
    // The edge-smoothing pass over the screen cameras' picture (cheap on any device).
    static bool postAntiAliasing();
    static void SetPostAntiAliasing(bool on);

    // Back to level 1 with everything applied and a render scale of 1 (tests, start-up).
    static void ResetToDefaults();
};

// Chooses the render scale that holds a frame-time budget, as games do on weak devices: fed each
// shown frame's time, it decides once per window of frames from the window's median (a single
// slow frame, such as a scene load's, moves nothing), between the steps 1, 0.9 … 0.5.
//   - Down when the median is over the budget by more than 10 %: straight to the step the pixel
//     count predicts to fit (cost ∝ scale²), at least one step.
//   - Up one step after the budget has been met for a while; sooner when the pixel model says the
//     higher step fits with room to spare. Between "over by 10 %" and "met" nothing moves, so a
//     frame time near the budget does not flicker the picture.
//   - A step that was left again soon after being raised into (it did not fit) waits twice as
//     long before the next try, up to about two minutes, unless the frame has since become 10 %
//     faster than before that try; once a raise holds, its step's wait shrinks again.
//     A frame time pinned to the display's rate (vsync) shows no headroom, so raising there is
//     always such a try.
// Frame times above half a second (a pause, a load, a debugger) are left out.
class RenderScaleController {
public:
    static constexpr float kDefaultBudget = 1.0f / 60.0f;
    static constexpr int kWindow = 30;  // frames per decision, half a second at 60 fps
    static const std::vector<float>& Steps();

    explicit RenderScaleController(float budgetSeconds = kDefaultBudget);
    // Starts again at the step nearest `scale`, forgetting what it has measured.
    void Reset(float scale = 1.0f);
    // One frame's time in seconds; true when the scale changed with it.
    bool AddFrame(float seconds);
    float scale() const { return Steps()[static_cast<size_t>(step_)]; }
    float budget() const { return budget_; }
    int changes() const { return changes_; }

private:
    float budget_;
    int step_ = 0;                      // index into Steps(), 0 = full scale
    std::vector<float> window_;         // this window's frame times
    int calmWindows_ = 0;               // windows in a row that met the budget
    int sinceRaise_ = -1;               // windows since the last raise, -1: none pending
    std::vector<int> failures_;         // per step: raises into it that did not hold
    std::vector<float> failedFrom_;     // per step: the median before its last failed raise
    float raisedFrom_ = 0;              // the median before the last raise
    int changes_ = 0;
};

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

// The window's drawable size in pixels. Headless runs report 1280 × 720 unless set.
class Screen {
public:
    static int width();
    static int height();
    static bool fullScreen();
    static void SetFullScreen(bool value);
    // Asks the window for this size; headless runs take it at once.
    static void SetResolution(int width, int height, bool fullscreen);
    static Resolution currentResolution();
    // The display's modes, largest first; the common sizes when no display is known.
    static const std::vector<Resolution>& resolutions();

    // --- for the window ---
    // The size the window really has now.
    static void SetSize(int width, int height);
    static void SetFullScreenState(bool fullscreen);
    static void SetAvailableResolutions(std::vector<Resolution> modes);
    // The pending request from SetResolution/SetFullScreen, cleared by taking it.
    struct Request {
        bool pending = false;
        int width = 0, height = 0;
        bool fullscreen = false;
    };
    static Request TakeRequest();
    // While a window is attached, SetResolution waits for it; otherwise it applies at once.
    static void SetWindowAttached(bool attached);
    static void ResetToDefaults();
};

// While invertCulling is on, front faces are culled instead of back faces (rendering through a
// mirror reverses the winding of every triangle).
class GL {
public:
    static bool invertCulling();
    static void SetInvertCulling(bool value);
};

}  // namespace engine
