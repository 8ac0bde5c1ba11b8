// A window under SDL's offscreen driver (EGL, Mesa's software renderer) for tests that look at
// pixels. Colours are compared with a tolerance: rasterisers differ in a few pixels and levels.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/gl_backend.h"
#include "platform/render/sdl_window.h"
#include "render_fixture.h"

namespace testing_support {

// Gives each test its own window, attached to the engine of the base fixture, so that the test can
// draw a frame and judge its pixels. Shot() renders and reads back, At() turns a point in that
// image into a colour, and Near() compares it with the expected one. Stats() tells of the last
// frame drawn, so call it after the Shot() it concerns.
class GlTest : public RenderTest {
protected:
    static constexpr int kWidth = 320, kHeight = 240;

    void SetUp() override {
        // The final 0 keeps a driver already set in the environment. This comes before Open so
        // that SDL finds it when video starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.frameCap = 0;
        std::string error;
        window_ = engine::GameWindow::Open(o, &error);
        ASSERT_NE(window_, nullptr) << error;
        if (const char* es = std::getenv("CITYBUS_GL_ES"); es && std::string(es) == "1") {
            ASSERT_NE(window_->backend().description().find("OpenGL ES"), std::string::npos)
                << "asked for an ES context, got " << window_->backend().description();
        }
        window_->Attach(engine());
        // Plain quality unless a test asks: no scaling, no multisampling.
        engine::QualitySettings::SetQualityLevel(1, true);
    }
    // Also runs when SetUp failed; resetting a null window_ does nothing.
    void TearDown() override { window_.reset(); }

    // Draws a frame and reads it back before it is shown.
    engine::PixelImage Shot() {
        window_->renderSystem().RenderFrame();
        engine::PixelImage img;
        EXPECT_TRUE(window_->renderSystem().backend().ReadScreen(img));
        return img;
    }
    const engine::RenderStats& Stats() { return window_->renderSystem().lastFrameStats(); }

    static engine::Color At(const engine::PixelImage& img, int x, int y) {
        // Points off the image read the nearest edge pixel: x = 320 in a 320-wide image gives
        // column 319.
        x = engine::Mathf::Clamp(x, 0, img.width - 1);
        y = engine::Mathf::Clamp(y, 0, img.height - 1);
        const uint8_t* p = img.At(x, y);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    static engine::Color At(const engine::PixelImage& img, engine::Vector3 screen) {
        return At(img, engine::Mathf::FloorToInt(screen.x), engine::Mathf::FloorToInt(screen.y));
    }
    // Each channel must pass by itself and alpha is ignored. The default tolerance lets 20 of 255
    // levels through, but not 21.
    static ::testing::AssertionResult Near(engine::Color got, engine::Color want, float tol = 0.08f) {
        if (engine::Mathf::Abs(got.r - want.r) <= tol && engine::Mathf::Abs(got.g - want.g) <= tol &&
            engine::Mathf::Abs(got.b - want.b) <= tol)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                             << want.r << ", " << want.g << ", " << want.b << ")";
    }
    // A plain mean without luminance weights: pure red, green and blue each give 1/3.
    static float Brightness(engine::Color c) { return (c.r + c.g + c.b) / 3; }

    engine::Camera* SolidCamera(engine::Vector3 position = {0, 0, -10}, engine::Color bg = engine::Color::black()) {
        engine::Camera* cam = MakeCamera("cam", position);
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = bg;
        return cam;
    }

    std::unique_ptr<engine::GameWindow> window_;
};

}  // namespace testing_support
