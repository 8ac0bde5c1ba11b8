#include "platform/render/quality.h"

#include <algorithm>
#include <cmath>

#include "platform/core/math.h"

namespace engine {

namespace {

const std::vector<QualitySettings::Level>& Table() {
    using S = QualitySettings::ShadowQuality;
    static const std::vector<QualitySettings::Level> table = {
        {"Low", 0, S::Disable, 0.75f, 0, false, 0, 0},
        {"Medium", 2, S::Disable, 1.0f, 0, false, 0, 1024},
        {"High", 4, S::All, 1.0f, 0, true, 80, 2048},
    };
    return table;
}

// Medium by default: with Mesa's software renderer, High's multisampling costs several times
// the frame (see bench/render_bench.cpp). The state starts as that row of the table.
struct QualityState {
    int level = 0;
    int pixelLights = 0;
    QualitySettings::ShadowQuality shadows = QualitySettings::ShadowQuality::Disable;
    float resolutionScale = 1;
    float shadowDistance = 0;
    int shadowResolution = 0;
    int antiAliasing = 0;
    int activeAntiAliasing = 0;
    bool postAntiAliasing = false;
    float renderScale = 1;  // the player's; quality levels leave it alone
    bool renderScaleAuto = false;
    RenderScaleController autoScale;
};
constexpr int kDefaultLevel = 1;
void Apply(QualityState& q, int index, bool applyExpensiveChanges) {
    const QualitySettings::Level& l = Table()[static_cast<size_t>(index)];
    q.level = index;
    q.pixelLights = l.pixelLightCount;
    q.shadows = l.shadows;
    q.resolutionScale = l.resolutionScale;
    q.shadowDistance = l.shadowDistance;
    q.shadowResolution = l.shadowResolution;
    q.antiAliasing = l.antiAliasing;
    q.postAntiAliasing = l.postAntiAliasing;
    if (applyExpensiveChanges) q.activeAntiAliasing = l.antiAliasing;
}
QualityState& Q() {
    static QualityState q = [] {
        QualityState s;
        Apply(s, kDefaultLevel, true);
        return s;
    }();
    return q;
}

int ValidSamples(int samples) {
    if (samples >= 8) return 8;
    if (samples >= 4) return 4;
    if (samples >= 2) return 2;
    return 0;
}

}  // namespace

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (auto& l : Table()) out.push_back(l.name);
    return out;
}
const std::vector<QualitySettings::Level>& QualitySettings::levels() { return Table(); }
int QualitySettings::GetQualityLevel() { return Q().level; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    Apply(Q(), Mathf::Clamp(index, 0, static_cast<int>(Table().size()) - 1), applyExpensiveChanges);
}

int QualitySettings::pixelLightCount() { return Q().pixelLights; }
void QualitySettings::SetPixelLightCount(int count) { Q().pixelLights = Mathf::Max(count, 0); }
QualitySettings::ShadowQuality QualitySettings::shadows() { return Q().shadows; }
void QualitySettings::SetShadows(ShadowQuality value) { Q().shadows = value; }
float QualitySettings::shadowDistance() { return Q().shadowDistance; }
void QualitySettings::SetShadowDistance(float metres) { Q().shadowDistance = Mathf::Max(metres, 0.0f); }
int QualitySettings::shadowResolution() { return Q().shadowResolution; }
void QualitySettings::SetShadowResolution(int pixels) { Q().shadowResolution = Mathf::Clamp(pixels, 256, 4096); }
float QualitySettings::resolutionScale() { return Q().resolutionScale; }
void QualitySettings::SetResolutionScale(float scale) { Q().resolutionScale = Mathf::Clamp(scale, 0.25f, 2.0f); }
int QualitySettings::antiAliasing() { return Q().antiAliasing; }
int QualitySettings::activeAntiAliasing() { return Q().activeAntiAliasing; }
void QualitySettings::SetAntiAliasing(int samples) {
    // Setting it directly is an explicit request, so it applies at once.
    Q().antiAliasing = Q().activeAntiAliasing = ValidSamples(samples);
}
bool QualitySettings::postAntiAliasing() { return Q().postAntiAliasing; }
void QualitySettings::SetPostAntiAliasing(bool on) { Q().postAntiAliasing = on; }
float QualitySettings::renderScale() { return Q().renderScale; }
void QualitySettings::SetRenderScale(float scale) {
    // NaN would survive a clamp and reach the frame buffer's size.
    Q().renderScale = scale == scale ? Mathf::Clamp(scale, 0.5f, 1.0f) : 1.0f;
}
bool QualitySettings::renderScaleAuto() { return Q().renderScaleAuto; }
void QualitySettings::SetRenderScaleAuto(bool on) {
    QualityState& q = Q();
    if (on && !q.renderScaleAuto) {
        q.autoScale.Reset(q.renderScale);
        q.renderScale = q.autoScale.scale();
    }
    q.renderScaleAuto = on;
}
void QualitySettings::ReportFrameTime(float seconds) {
    QualityState& q = Q();
    if (!q.renderScaleAuto) return;
    // A scale set by hand meanwhile is where the controller carries on from.
    if (q.autoScale.scale() != q.renderScale) q.autoScale.Reset(q.renderScale);
    q.autoScale.AddFrame(seconds);
    q.renderScale = q.autoScale.scale();
}
void QualitySettings::ResetToDefaults() {
    SetQualityLevel(kDefaultLevel, true);
    Q().renderScale = 1;
    Q().renderScaleAuto = false;
    Q().autoScale.Reset();
}

// ---- RenderScaleController ----------------------------------------------------------------------

namespace {
constexpr float kOverBudget = 1.10f;    // down above this share of the budget
constexpr float kMetBudget = 1.05f;     // "met" at or below it (a vsync'd frame measures the budget)
constexpr float kRoomToSpare = 0.85f;   // the pixel model's prediction must fit within this to hurry
constexpr float kDownTarget = 0.9f;     // a step down aims at this share of the budget
constexpr int kCalmToTry = 4;           // windows met before trying a step up (2 s)
constexpr int kCalmWithRoom = 2;        // … when the higher step is predicted to fit (1 s)
constexpr int kMaxBackoff = 6;          // a failed step's wait doubles at most this often (×64, ~2 min)
constexpr float kLighter = 0.9f;        // a frame this much faster than before a failed try: try again
constexpr int kHoldToForgive = 20;      // windows a raise must hold to forget one failure (10 s)
constexpr int kFailWithin = 4;          // a drop this many windows after a raise means it failed
constexpr float kIgnoreAbove = 0.5f;    // seconds
}  // namespace

const std::vector<float>& RenderScaleController::Steps() {
    static const std::vector<float> steps{1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
    return steps;
}

RenderScaleController::RenderScaleController(float budgetSeconds) : budget_(Mathf::Max(budgetSeconds, 1e-4f)) {
    window_.reserve(kWindow);
    Reset();
}

void RenderScaleController::Reset(float scale) {
    const auto& steps = Steps();
    step_ = 0;
    for (int i = 1; i < static_cast<int>(steps.size()); ++i)
        if (Mathf::Abs(steps[static_cast<size_t>(i)] - scale) < Mathf::Abs(steps[static_cast<size_t>(step_)] - scale)) step_ = i;
    window_.clear();
    calmWindows_ = 0;
    sinceRaise_ = -1;
    failures_.assign(steps.size(), 0);
    failedFrom_.assign(steps.size(), 0.0f);
    raisedFrom_ = 0;
}

bool RenderScaleController::AddFrame(float seconds) {
    if (!(seconds > 0.0f) || seconds > kIgnoreAbove) return false;  // NaN fails the first test
    window_.push_back(seconds);
    if (static_cast<int>(window_.size()) < kWindow) return false;
    std::nth_element(window_.begin(), window_.begin() + kWindow / 2, window_.end());
    const float median = window_[kWindow / 2];
    window_.clear();

    const auto& steps = Steps();
    const int last = static_cast<int>(steps.size()) - 1;
    const float s = steps[static_cast<size_t>(step_)];
    if (sinceRaise_ >= 0) ++sinceRaise_;

    if (median > budget_ * kOverBudget) {
        calmWindows_ = 0;
        if (step_ == last) return false;
        if (sinceRaise_ >= 0 && sinceRaise_ <= kFailWithin) {
            // A try that did not fit: back to the step it came from, which did.
            failures_[static_cast<size_t>(step_)] = Mathf::Min(failures_[static_cast<size_t>(step_)] + 1, kMaxBackoff);
            failedFrom_[static_cast<size_t>(step_)] = raisedFrom_;
            sinceRaise_ = -1;
            ++step_;
            ++changes_;
            return true;
        }
        sinceRaise_ = -1;
        // The scale whose pixel count would bring the frame to the target, and the largest step
        // at or below it.
        const float wanted = s * std::sqrt(budget_ * kDownTarget / median);
        int next = step_ + 1;
        while (next < last && steps[static_cast<size_t>(next)] > wanted) ++next;
        step_ = next;
        ++changes_;
        return true;
    }
    if (median > budget_ * kMetBudget) {
        calmWindows_ = 0;
        return false;
    }
    ++calmWindows_;
    // A raise that holds forgets one of its step's failures every kHoldToForgive windows.
    if (sinceRaise_ > 0 && sinceRaise_ % kHoldToForgive == 0) {
        int& f = failures_[static_cast<size_t>(step_)];
        f = Mathf::Max(f - 1, 0);
    }
    if (step_ == 0) return false;
    const float up = steps[static_cast<size_t>(step_ - 1)];
    const bool fits = median * (up / s) * (up / s) <= budget_ * kRoomToSpare;
    int& failed = failures_[static_cast<size_t>(step_ - 1)];
    // The scene got lighter since that step last failed: what failed then says nothing now.
    if (failed > 0 && median < failedFrom_[static_cast<size_t>(step_ - 1)] * kLighter) failed = 0;
    const int wait = (fits ? kCalmWithRoom : kCalmToTry) << failed;
    if (calmWindows_ < wait) return false;
    --step_;
    calmWindows_ = 0;
    sinceRaise_ = 0;
    raisedFrom_ = median;
    ++changes_;
    return true;
}



// ---- Screen -----------------------------------------------------------------------------------

namespace {
struct ScreenState {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool windowAttached = false;
    Screen::Request request;
    std::vector<Resolution> modes;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}
const std::vector<Resolution>& CommonModes() {
    static const std::vector<Resolution> modes = {{1920, 1080, 60}, {1600, 900, 60}, {1280, 720, 60}, {900, 506, 60}};
    return modes;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
bool Screen::fullScreen() { return S().fullscreen; }
void Screen::SetFullScreen(bool value) { SetResolution(S().request.pending ? S().request.width : S().width,
                                                       S().request.pending ? S().request.height : S().height, value); }

void Screen::SetResolution(int width, int height, bool fullscreen) {
    width = Mathf::Max(width, 1);
    height = Mathf::Max(height, 1);
    if (!S().windowAttached) {
        S().width = width;
        S().height = height;
        S().fullscreen = fullscreen;
        return;
    }
    S().request = {true, width, height, fullscreen};
}

Resolution Screen::currentResolution() { return {S().width, S().height, 60}; }
const std::vector<Resolution>& Screen::resolutions() { return S().modes.empty() ? CommonModes() : S().modes; }
void Screen::SetSize(int width, int height) {
    S().width = Mathf::Max(width, 1);
    S().height = Mathf::Max(height, 1);
}
void Screen::SetFullScreenState(bool fullscreen) { S().fullscreen = fullscreen; }
void Screen::SetAvailableResolutions(std::vector<Resolution> modes) { S().modes = std::move(modes); }
Screen::Request Screen::TakeRequest() {
    Request r = S().request;
    S().request = {};
    return r;
}
void Screen::SetWindowAttached(bool attached) { S().windowAttached = attached; }
void Screen::ResetToDefaults() { S() = ScreenState{}; }

// ---- GL ---------------------------------------------------------------------------------------

namespace {
bool g_invertCulling = false;
}
bool GL::invertCulling() { return g_invertCulling; }
void GL::SetInvertCulling(bool value) { g_invertCulling = value; }

}  // namespace engine
