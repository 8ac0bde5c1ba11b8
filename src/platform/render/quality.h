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
