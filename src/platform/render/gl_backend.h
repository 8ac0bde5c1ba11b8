// The OpenGL 3.3 core backend. It needs a current context for its whole life: the window makes
// one, creates the backend, and destroys the backend before the context.
//
// Screen cameras draw into a frame buffer of the window's size × the quality level's resolution
// scale, with its anti-aliasing, when either differs from plain or a screen camera has an image
// effect; that buffer is then scaled onto the window. Otherwise they draw straight to the
// window. The interface is drawn last at the window's full resolution.
#pragma once

#include <memory>
#include <string>

#include "platform/render/render_backend.h"

namespace engine {

class GlBackend final : public RenderBackend {
public:
    GlBackend();
    ~GlBackend() override;

    // False when the built-in shaders failed to build (the log says why); nothing draws then.
    bool ok() const;
    // The driver's version and renderer strings.
    std::string description() const;

    void BeginFrame(int screenWidth, int screenHeight) override;
    void RenderCamera(const CameraRenderData& data) override;
    void DrawTextureView(RenderTexture& source, RenderTexture& target, const Rect& pixelRect, Vector2 origin, Vector2 axisS,
                         Vector2 axisT) override;
    void EndCameras() override;
    void DrawUi(const std::vector<UiDrawItem>& items) override;
    void EndFrame() override;
    bool ReadScreen(PixelImage& out) override;
    bool ReadTexture(RenderTexture& texture, PixelImage& out) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
