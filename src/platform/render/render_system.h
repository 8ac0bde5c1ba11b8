// The render system: once a frame, after LateUpdate, it renders every active, enabled camera
// (those with a target texture first, then the rest, each group by ascending depth) and then
// the interface's canvases in sorting order, through the active backend.
//
// Headless runs add a RenderSystem with the null backend: cameras still cull and call
// OnWillRenderObject, nothing is drawn. The window (GameWindow) drives one with the OpenGL
// backend instead.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "platform/render/render_backend.h"

namespace engine {

class RenderSystem : public EngineSystem {
public:
    // Without a backend: a NullBackend. The system becomes the active backend's owner until it
    // dies. Call Attach to take part in the engine's frames (GameWindow calls RenderFrame itself).
    explicit RenderSystem(std::unique_ptr<RenderBackend> backend = nullptr);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    void Attach(Engine& engine);
    void Detach();

    // Renders cameras and canvases and finishes the frame in the backend.
    void RenderFrame();
    RenderBackend& backend() { return *backend_; }
    // What the last RenderFrame drew.
    const RenderStats& lastFrameStats() const { return lastStats_; }

    void OnRender() override { RenderFrame(); }
    // A scene switch resets the lighting environment and the culling switch.
    void OnSceneUnloading() override;

private:
    std::unique_ptr<RenderBackend> backend_;
    Engine* engine_ = nullptr;
    RenderStats lastStats_;
};

}  // namespace engine
