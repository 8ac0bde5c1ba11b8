/*
 * Runs a rendered frame from start to end and keeps the process-wide pointer to the backend that
 * receives it. RenderFrame clears the backend's figures, puts the cameras in order, lets each due
 * one render, then lays out and draws the interface and keeps a copy of the figures. A
 * RenderSystem owns its backend, while the pointer only borrows it, so the destructor withdraws
 * the pointer before the backend goes.
 */
#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/quality.h"
#include "platform/ui/graphics.h"

namespace engine {

namespace {
RenderBackend* g_active = nullptr;
}

RenderBackend& RenderBackend::Active() {
    // Built on the first call, so callers get a working backend even before a RenderSystem exists
    // or after the last one is gone.
    static NullBackend fallback;
    return g_active ? *g_active : fallback;
}
void RenderBackend::SetActive(RenderBackend* backend) { g_active = backend; }

const char* RenderPassName(RenderPass pass) {
    switch (pass) {
        case RenderPass::ShadowMap: return "shadow map";
        case RenderPass::Opaque: return "opaque";
        case RenderPass::Sky: return "sky";
        case RenderPass::Transparent: return "transparent";
        case RenderPass::Effects: return "effects";
        case RenderPass::TextureCameras: return "texture cameras";
        case RenderPass::MapView: return "map view";
        case RenderPass::ToWindow: return "to window";
        case RenderPass::Interface: return "interface";
        // Listed in place of a default case, so that compilers which check enum switches can point
        // out a pass added without a name.
        case RenderPass::Count: break;
    }
    return "?";
}

// Only counts. An override that does not call this has to add to uiItems itself.
void RenderBackend::DrawUi(const std::vector<UiDrawItem>& items) { stats.uiItems += static_cast<int>(items.size()); }

void NullBackend::RenderCamera(const CameraRenderData& data) {
    // Counts what a drawing backend would issue: one instanced draw per batch.
    for (const auto* list : {&data.opaque, &data.transparent})
        for (const DrawBatch& b : *list) {
            stats.drawCalls += 1;
            stats.instances += b.count;
            // The first item can stand for the whole batch because its items share mesh and
            // sub-mesh. With 36 indices and a count of 50, the batch adds 12 × 50 = 600 triangles.
            const DrawItem& item = data.items[static_cast<size_t>(b.first)];
            stats.triangles += static_cast<long long>(item.mesh->GetTriangles(item.subMesh).size() / 3) * b.count;
        }
}

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullBackend>()) {
    RenderBackend::SetActive(backend_.get());
}

RenderSystem::~RenderSystem() {
    Detach();
    // A system built later may have put its own backend in place; that one must stay active.
    if (g_active == backend_.get()) RenderBackend::SetActive(nullptr);
}

void RenderSystem::Attach(Engine& engine) {
    // Leaving the previous engine first keeps the system from being registered twice.
    Detach();
    engine_ = &engine;
    engine.AddSystem(this);
}

void RenderSystem::Detach() {
    if (engine_) engine_->RemoveSystem(this);
    engine_ = nullptr;
}

void RenderSystem::RenderFrame() {
    RenderBackend& b = *backend_;
    b.stats = {};
    // Set after the figures are cleared, which would wipe it. The request is cleared before
    // BeginFrame, so one made during this frame counts for the next.
    b.stats.metered = b.meterNextFrame;
    b.meterNextFrame = false;
    b.BeginFrame(Screen::width(), Screen::height());

    std::vector<Ref<Camera>> cameras(Camera::allCameras().begin(), Camera::allCameras().end());
    // Texture cameras go first whatever their depth, so window cameras can show this frame's
    // picture: a texture camera at depth 5 precedes a window camera at -1. Equal depths keep their
    // order in allCameras.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Ref<Camera>& a, const Ref<Camera>& c) {
        bool at = a->targetTexture.get() != nullptr, ct = c->targetTexture.get() != nullptr;
        if (at != ct) return at;
        return a->depth < c->depth;
    });
    // A camera's render may disable or destroy other cameras; those drop out.
    Engine* engine = Engine::TryGet();
    const long long frame = engine ? engine->time().frameCount : 0;
    for (auto& c : cameras) {
        Camera* cam = c.get();
        if (!cam || !cam->isActiveAndEnabled()) continue;
        // Adding the instance id spreads cameras with the same interval over different frames.
        // With interval 3 and id 7, the camera renders in frames 2, 5 and 8.
        if (cam->targetTexture && cam->renderInterval > 1 && (frame + cam->GetInstanceID()) % cam->renderInterval != 0) continue;
        cam->Render();
    }

    b.EndCameras();
    // The event system lays canvases over the window too, but a frame without one (tools, a
    // resize since the poll) still needs them laid out; a canvas already in place costs nothing.
    LayOutCanvases(Screen::width(), Screen::height());
    if (b.wantsUiDrawList()) b.DrawUi(CollectUiDrawList());
    b.EndFrame();
    lastStats_ = b.stats;
}

void RenderSystem::OnSceneUnloading() {
    RenderSettings::Reset();
    GL::SetInvertCulling(false);
}

}  // namespace engine
