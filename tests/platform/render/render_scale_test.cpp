// The automatic render scale, fed frame times from a model of a device: a frame costs a fixed
// part plus a part that grows with the pixels drawn (scale²), as on a software rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/render/quality.h"
#include "render_fixture.h"

using namespace engine;

namespace {

constexpr float kBudget = 1.0f / 60.0f;
constexpr int kPerMinute = 3600;  // frames a minute at the budget

// Seconds a frame takes at `scale`.
using Device = std::function<float(float scale)>;

Device Costs(float fixedMs, float pixelsMs) {
    return [=](float s) { return (fixedMs + pixelsMs * s * s) / 1000.0f; };
}

// The frame as a display with vsync shows it: the next whole refresh after the work is done.
Device WithVsync(Device device) {
    return [=](float s) { return std::ceil(device(s) / kBudget - 1e-4f) * kBudget; };
}

struct Trace {
    std::vector<float> scales;  // the scale each frame was drawn at
    int changes = 0;
    int ChangesFrom(size_t first) const {
        int n = 0;
        for (size_t i = std::max<size_t>(first, 1); i < scales.size(); ++i) n += scales[i] != scales[i - 1];
        return n;
    }
    double ShareAt(float scale, size_t first) const {
        int n = 0;
        for (size_t i = first; i < scales.size(); ++i) n += scales[i] == scale;
        return static_cast<double>(n) / static_cast<double>(scales.size() - first);
    }
};

void Drive(RenderScaleController& c, const Device& device, int frames, Trace& trace) {
    for (int i = 0; i < frames; ++i) {
        trace.scales.push_back(c.scale());
        trace.changes += c.AddFrame(device(c.scale()));
    }
}

TEST(RenderScaleControllerTest, DropsUnderLoadAndRisesBackToFullScaleWhenTheLoadGoes) {
    RenderScaleController c;
    Trace t;
    // 44 ms at full scale: within a second (two windows) it is at a step that holds the budget.
    Drive(c, Costs(4, 40), 60, t);
    EXPECT_LE(c.scale(), 0.6f);
    Drive(c, Costs(4, 40), 2 * kPerMinute, t);
    EXPECT_FLOAT_EQ(c.scale(), 0.5f);  // 14 ms; 0.6 would be 18.4 ms, over
    EXPECT_GT(t.ShareAt(0.5f, kPerMinute), 0.98);
    // The load goes (a lighter street): back to full scale within a few seconds, and it stays.
    const size_t light = t.scales.size();
    Drive(c, Costs(2, 8), kPerMinute, t);
    size_t full = light;
    while (full < t.scales.size() && t.scales[full] != 1.0f) ++full;
    EXPECT_LT(full - light, 10u * 60u) << "frames to climb back";
    EXPECT_EQ(t.ChangesFrom(full + 1), 0);
    EXPECT_FLOAT_EQ(c.scale(), 1.0f);
}

TEST(RenderScaleControllerTest, SettlesOnTheHighestStepThatFitsAndTriesTheNextOneOnlyRarely) {
    // A large fixed part: the pixel model is optimistic and the step above never fits.
    const struct {
        const char* name;
        Device device;
        float settles;
    } cases[] = {
        {"fixed part", Costs(9, 12), 0.8f},                 // 0.8: 16.7 ms, 0.9: 18.7 ms
        {"vsync", WithVsync(Costs(4, 16)), 0.8f},            // 0.9 misses a refresh: 33 ms
        {"just over at full", Costs(2, 17), 0.9f},          // 1.0: 19 ms, 0.9: 15.8 ms
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RenderScaleController c;
        Trace t;
        Drive(c, k.device, 20 * kPerMinute, t);
        EXPECT_FLOAT_EQ(c.scale(), k.settles);
        // Over the last ten minutes: nearly every frame at the step, tries of the next one at
        // most every two minutes or so, each given up within a couple of seconds.
        EXPECT_GT(t.ShareAt(k.settles, 10 * kPerMinute), 0.98);
        EXPECT_LE(t.ChangesFrom(10 * kPerMinute), 12);
        EXPECT_LE(t.changes, 40);
    }
}

TEST(RenderScaleControllerTest, AFrameTimeNearTheBudgetOrSlowFramesNowAndThenMoveNothing) {
    const struct {
        const char* name;
        std::function<float(int frame)> seconds;
    } cases[] = {
        // Windows alternating a little over and under the budget (the band between "met" and
        // "over by 10 %"): the picture must not flicker.
        {"wavering at the budget", [](int f) { return (f / 30 % 2 ? 17.9f : 16.0f) / 1000.0f; }},
        // A hitch every 20 frames (a garbage collection, a streamed texture): the median ignores it.
        {"hitches", [](int f) { return (f % 20 == 0 ? 80.0f : 15.0f) / 1000.0f; }},
        // Pauses and loads, and times that are not times.
        {"pauses", [](int f) { return f % 7 == 0 ? 3.0f : f % 11 == 0 ? std::nanf("") : f % 13 == 0 ? -1.0f : 0.016f; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RenderScaleController c;
        c.Reset(0.9f);  // below full scale, so that a wrong raise would show as well as a drop
        for (int f = 0; f < 5 * kPerMinute; ++f) c.AddFrame(k.seconds(f));
        // Meeting the budget may raise it to full scale; nothing may lower it.
        EXPECT_GE(c.scale(), 0.9f);
        EXPECT_LE(c.changes(), 1);
    }
    // The same wavering but clearly over: it drops.
    RenderScaleController over;
    for (int f = 0; f < 60; ++f) over.AddFrame(0.0185f);
    EXPECT_LT(over.scale(), 1.0f);
}

class RenderScaleAutoTest : public testing_support::RenderTest {};

TEST_F(RenderScaleAutoTest, TheAutomaticScaleDrivesTheRenderScaleOnlyWhileOn) {
    QualitySettings::SetRenderScale(0.85f);
    for (int f = 0; f < 120; ++f) QualitySettings::ReportFrameTime(0.05f);
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 0.85f);  // off: frame times change nothing

    QualitySettings::SetRenderScaleAuto(true);
    EXPECT_TRUE(QualitySettings::renderScaleAuto());
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 0.9f);  // snapped to the nearest step
    for (int f = 0; f < 120; ++f) QualitySettings::ReportFrameTime(0.05f);
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 0.5f);
    QualitySettings::SetQualityLevel(2, true);  // a quality change leaves it on
    EXPECT_TRUE(QualitySettings::renderScaleAuto());
    // A scale set meanwhile is where it carries on from.
    QualitySettings::SetRenderScale(1.0f);
    for (int f = 0; f < 30; ++f) QualitySettings::ReportFrameTime(0.05f);
    EXPECT_LT(QualitySettings::renderScale(), 1.0f);

    QualitySettings::SetRenderScaleAuto(false);
    QualitySettings::SetRenderScale(0.7f);
    for (int f = 0; f < 600; ++f) QualitySettings::ReportFrameTime(0.004f);
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 0.7f);
    QualitySettings::SetRenderScaleAuto(true);
    QualitySettings::ResetToDefaults();
    EXPECT_FALSE(QualitySettings::renderScaleAuto());
    EXPECT_FLOAT_EQ(QualitySettings::renderScale(), 1.0f);
}

}  // namespace
