// Where the sky pass has to run: every pixel whose ray comes out other than the flat colour below
// the horizon must lie inside the rectangle, checked against each pixel's own ray.
#include <gtest/gtest.h>

#include <memory>

#include "platform/render/sky_view.h"
#include "render_fixture.h"

using namespace engine;

namespace {

class SkyViewTest : public testing_support::RenderTest {};

// One pairing of camera and sun, with how much of the viewport the sky pass should need for it.
struct SkyCase {
    const char* name;
    Vector3 euler;       // the camera's
    Vector3 sunEuler;    // the sun's; the sun shines along its forward
    float sunIntensity;  // 0: no glow at all
    // Part: some pixels differ and the rectangle stays under 90% of the viewport. Empty: no pixel
    // differs and the rectangle has no area. Whole: the rectangle equals the viewport.
    enum { Part, Empty, Whole } expect;
};

TEST_F(SkyViewTest, ShadedRectHoldsEveryPixelWhoseSkyIsNotFlat) {
    const SkyCase cases[] = {
        {"level, sun high behind", {0, 0, 0}, {60, 0, 0}, 1, SkyCase::Part},
        {"looking down steeply, sun high", {75, 0, 0}, {60, 0, 0}, 1, SkyCase::Empty},
        {"looking down, low sun ahead glows into the lower view", {50, 0, 0}, {10, 180, 0}, 1.5f, SkyCase::Part},
        {"looking down, the same sun switched off", {50, 0, 0}, {10, 180, 0}, 0, SkyCase::Empty},
        {"rolled on its side", {10, 30, 90}, {50, 0, 0}, 1, SkyCase::Part},
        {"looking up", {-40, 0, 0}, {60, 0, 0}, 1, SkyCase::Whole},
    };
    auto material = std::make_unique<Material>(Shader::Find("Skybox/Procedural"));
    Camera* cam = MakeCamera("cam", {3, 2, -7});
    // The origin is not zero, so a rectangle computed without the viewport's offset can show up in
    // the checks below.
    const Rect viewport{10, 20, 128, 72};
    for (const SkyCase& c : cases) {
        SCOPED_TRACE(c.name);
        cam->transform().SetEulerAngles(c.euler);
        CameraRenderData data;
        data.view = cam->worldToCameraMatrix();
        data.projection = Matrix4x4::Perspective(60, viewport.width / viewport.height, 0.3f, 1000);
        data.skybox = material.get();
        LightData sun;
        sun.direction = Quaternion::Euler(c.sunEuler) * Vector3::forward();
        sun.color = Color::white() * c.sunIntensity;
        data.lights.push_back(sun);
        SkyView sky = MakeSkyView(data);
        Rect shaded = SkyShadedRect(sky, viewport);

        int differing = 0, outside = 0;
        for (int y = 0; y < viewport.height; ++y)
            for (int x = 0; x < viewport.width; ++x) {
                // Rays go through pixel centres, hence the half. With 128 columns, x = 0 maps to
                // 0.5 / 128 * 2 - 1 = -0.996 and x = 127 to 0.996, so the edges at -1 and 1 are
                // not sampled.
                Vector2 ndc{(x + 0.5f) / viewport.width * 2 - 1, (y + 0.5f) / viewport.height * 2 - 1};
                if (!sky.Differs(sky.Ray(ndc))) continue;
                ++differing;
                // Pixel indices count from the viewport's corner, so its origin is added before
                // comparing: pixel (0, 0) is tested as (10.5, 20.5).
                if (!shaded.Contains({viewport.x + x + 0.5f, viewport.y + y + 0.5f})) ++outside;
            }
        EXPECT_EQ(outside, 0) << differing << " pixels differ";
        const float area = shaded.width * shaded.height;
        switch (c.expect) {
            case SkyCase::Empty:
                EXPECT_EQ(differing, 0);
                EXPECT_EQ(area, 0);
                break;
            case SkyCase::Whole:
                EXPECT_EQ(shaded, viewport);
                break;
            case SkyCase::Part:
                EXPECT_GT(differing, 0);
                // Guards against a rectangle that passes by covering nearly everything: 0.9 * 128
                // * 72 is about 8294 of 9216 pixels.
                EXPECT_LT(area, 0.9f * viewport.width * viewport.height);
                break;
        }
        // Never reaching out of the viewport.
        EXPECT_GE(shaded.x, viewport.x);
        EXPECT_GE(shaded.y, viewport.y);
        EXPECT_LE(shaded.xMax(), viewport.xMax());
        EXPECT_LE(shaded.yMax(), viewport.yMax());
    }
}

}  // namespace
