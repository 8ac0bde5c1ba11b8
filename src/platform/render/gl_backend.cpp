// The OpenGL backend's frame: programs at start-up, then per frame the screen buffer, each
// camera's clear, batches, sky and effects, the copy onto the window and the read-backs.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "platform/render/gl_internal.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/quality.h"
#include "platform/render/sky_view.h"

namespace engine {

namespace {

int KindIndex(Shader::Kind k) {
    switch (k) {
        case Shader::Kind::Unlit: return 1;
        case Shader::Kind::SelfIllumin: return 2;
        case Shader::Kind::Mirror: return 3;
        default: return 0;
    }
}

// Gives `texture` a square depth image (texels: null, or size² depths) compared on lookup, with
// edges clamped. Linear filtering of a compared depth texture blends four comparisons: soft
// edges for the price of one lookup.
void DefineDepthTexture(GLuint texture, int size, const float* texels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // ES takes float depth texels only into a 32-bit float depth format.
    const GLenum format = gl::ContextIsEs() ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24;
    glTexImage2D(GL_TEXTURE_2D, 0, format, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// The items' world matrices into `vbo`, 16 floats each, through `scratch`.
void UploadInstances(GLuint vbo, const std::vector<DrawItem>& items, std::vector<float>& scratch) {
    scratch.resize(items.size() * 16);
    for (size_t i = 0; i < items.size(); ++i) std::memcpy(&scratch[i * 16], items[i].world->data(), 16 * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Orphaning the old store lets the driver keep drawing from it while this one fills.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data());
}

// One instanced draw of `batch`, whose matrices stand in `vbo` from the batch's first item on.
void DrawInstances(const gl::MeshGpu& mesh, int subMesh, GLuint vbo, const engine::DrawBatch& batch, RenderStats& stats) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t base = static_cast<size_t>(batch.first) * 16 * sizeof(float);
    for (int col = 0; col < 4; ++col)
        glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                              reinterpret_cast<void*>(base + static_cast<size_t>(col) * 4 * sizeof(float)));
    const gl::MeshGpu::Range& r = mesh.subMeshes[static_cast<size_t>(subMesh)];
    glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(r.first) * sizeof(uint32_t)), batch.count);
    stats.drawCalls += 1;
    stats.instances += batch.count;
    stats.triangles += static_cast<long long>(r.count / 3) * batch.count;
}

// Opaque geometry goes to the rasteriser in parts of about this many triangles (RenderCamera).
// Parts of 2000 to 9000 triangles measured alike on the driving scene at Medium.
constexpr long long kTrianglesPerFlush = 4000;

// The shader uses at most this many of a camera's lights of each kind.
constexpr int kMaxDirLights = 4, kMaxPointLights = 8;

// A camera's light counts and fog mode packed as a key: directional lights in bits 0-2, point
// lights in 3-6, fog in 7-8.
unsigned CameraLightKey(const CameraRenderData& data) {
    int dirs = 0, points = 0;
    for (const LightData& l : data.lights) (l.type == Light::Type::Directional ? dirs : points) += 1;
    const int fog = !data.fog ? 0 : data.fogMode == FogMode::Linear ? 1 : data.fogMode == FogMode::Exponential ? 2 : 3;
    return static_cast<unsigned>(std::min(dirs, kMaxDirLights)) | static_cast<unsigned>(std::min(points, kMaxPointLights)) << 3 |
           static_cast<unsigned>(fog) << 7;
}

// Samplers sit on fixed units: main 0, reflection 1, self-illumination 2, shadow map 3
// (depth 1 in passes).
void SetSceneSamplerUnits(gl::Program& p) {
    glUseProgram(p.id);
    glUniform1i(p.Loc("uMainTex"), 0);
    glUniform1i(p.Loc("uReflectionTex"), 1);
    glUniform1i(p.Loc("uIllumTex"), 2);
    glUniform1i(p.Loc("uShadowMap"), 3);
}

// Metered frames (RenderStats::passes) need sample counts, which OpenGL ES lacks (it has only
// "any samples passed"): in the browser the meter is empty, in an ES context frames are never
// metered.
#ifdef __EMSCRIPTEN__
class PassMeter {
public:
    PassMeter(GLuint, RenderStats&, RenderPass) {}
    template <class Draw>
    void CountCovered(Draw&&) {}
    void SetCovered(long long) {}
};
#else
// Waits until the rasteriser has drawn everything issued so far. llvmpipe may leave a target
// that nothing reads undrawn at glFinish, so a pixel of the colour target being drawn is read
// back first (where it can be: not multisampled, with a colour image).
void DrainRasteriser() {
    GLint draw = 0, read = 0, sampleBuffers = 0, type = GL_FRAMEBUFFER_DEFAULT;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (draw != 0)
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &type);
    if (sampleBuffers == 0 && type != GL_NONE) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(draw));
        uint8_t pixel[4];
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    }
    glFinish();
}

// One pass of a metered frame: the time from an idle rasteriser to the pass drawn, and the
// samples that passed its depth test. Costs nothing in other frames.
class PassMeter {
public:
    PassMeter(GLuint query, RenderStats& stats, RenderPass pass) : query_(query) {
        if (!stats.metered || !query) return;
        figures_ = &stats.passes[static_cast<size_t>(pass)];
        DrainRasteriser();
        glBeginQuery(GL_SAMPLES_PASSED, query_);
        start_ = std::chrono::steady_clock::now();
    }
    ~PassMeter() {
        if (!figures_) return;
        glEndQuery(GL_SAMPLES_PASSED);
        DrainRasteriser();
        figures_->ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        GLuint64 samples = 0;
        glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &samples);
        figures_->drawn += static_cast<long long>(samples);
        // Without a separate count, every fragment the pass covered was drawn (no depth test).
        figures_->covered += covered_ >= 0 ? covered_ : static_cast<long long>(samples);
    }
    PassMeter(const PassMeter&) = delete;
    PassMeter& operator=(const PassMeter&) = delete;

    // Counts the fragments `draw` covers, drawing them once more beforehand with every write off
    // and a depth test that passes all; the pass's time leaves this count out.
    template <class Draw>
    void CountCovered(Draw&& draw) {
        if (!figures_) return;
        glEndQuery(GL_SAMPLES_PASSED);
        GLboolean depthWrites = GL_TRUE;
        GLint depthFunc = GL_LEQUAL;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_ALWAYS);
        glBeginQuery(GL_SAMPLES_PASSED, query_);
        draw();
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 samples = 0;
        glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &samples);
        covered_ = static_cast<long long>(samples);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(depthWrites);
        glDepthFunc(static_cast<GLenum>(depthFunc));
        DrainRasteriser();
        glBeginQuery(GL_SAMPLES_PASSED, query_);
        start_ = std::chrono::steady_clock::now();
    }
    // A pass whose coverage is known without counting (a full-screen triangle in its viewport).
    void SetCovered(long long fragments) { covered_ = fragments; }

private:
    GLuint query_ = 0;
    PassFigures* figures_ = nullptr;
    long long covered_ = -1;
    std::chrono::steady_clock::time_point start_;
};
#endif

const char* const kKindDefines[4] = {"", "#define UNLIT\n", "#define SELF_ILLUM\n", "#define MIRROR\n"};
const char* const kKindNames[4] = {"lit", "unlit", "self-illumin", "mirror"};
const char* const kShadowDefines[3] = {"", "#define SHADOWS 1\n", "#define SHADOWS 2\n"};

}  // namespace

// ---- set-up -----------------------------------------------------------------------------------

GlBackend::Impl::Impl() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description = std::string("OpenGL ") + (version ? version : "?") + ", " + (renderer ? renderer : "?");
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);

    using namespace gl_shaders;
    ok = true;
    for (int i = 0; i < 4; ++i)
        for (int v = 0; v < kShadowVariants; ++v) {
            // Unlit and mirror surfaces are not lit, so shadows change nothing on them.
            if (v > 0 && (i == 1 || i == 3)) continue;
            std::string name = std::string(kKindNames[i]) + (v == 0 ? "" : v == 1 ? " (hard shadows)" : " (soft shadows)");
            scenePrograms[i][v].id =
                gl::BuildProgram(kSceneVertex, kSceneFragment, std::string(kKindDefines[i]) + kShadowDefines[v], name.c_str());
            ok = ok && scenePrograms[i][v].id;
        }
    struct Pass {
        gl::Program* program;
        const char* vertex;
        const char* fragment;
        const char* name;
    };
    const Pass passes[] = {{&sky, kSkyVertex, kSkyFragment, "sky"},
                           {&bright, kFullscreenVertex, kBrightFragment, "bright"},
                           {&blur, kFullscreenVertex, kBlurFragment, "blur"},
                           {&shaftMask, kFullscreenVertex, kShaftMaskFragment, "shaft mask"},
                           {&radial, kFullscreenVertex, kRadialBlurFragment, "radial blur"},
                           {&add, kFullscreenVertex, kAddFragment, "add"},
                           {&edgeSmooth, kFullscreenVertex, kEdgeSmoothFragment, "edge smoothing"},
                           {&mapView, kFullscreenVertex, kMapViewFragment, "map view"},
                           {&ui, kUiVertex, kUiFragment, "interface"},
                           {&depth, kSceneVertex, kDepthFragment, "shadow caster"}};
    for (const Pass& p : passes) {
        p.program->id = gl::BuildProgram(p.vertex, p.fragment, "", p.name);
        ok = ok && p.program->id;
    }
    edgeMark.id = gl::BuildProgram(kFullscreenVertex, kEdgeSmoothFragment, "#define EDGE_MARK 1\n", "edge marking");
    ok = ok && edgeMark.id;
    for (auto& variants : scenePrograms)
        for (gl::Program& p : variants)
            if (p.id) SetSceneSamplerUnits(p);
    for (gl::Program* p : {&bright, &blur, &shaftMask, &radial, &add, &edgeMark, &edgeSmooth, &mapView, &ui}) {
        if (!p->id) continue;
        glUseProgram(p->id);
        glUniform1i(p->Loc("uSource"), 0);
        glUniform1i(p->Loc("uDepth"), 1);
        glUniform1i(p->Loc("uTexture"), 0);
    }
    glUseProgram(0);

    glGenVertexArrays(1, &emptyVao);
    if (!gl::ContextIsEs()) glGenQueries(1, &meterQuery);
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &shadowInstanceVbo);
    const float farDepth = 1.0f;
    glGenTextures(1, &noShadowTexture);
    DefineDepthTexture(noShadowTexture, 1, &farDepth);
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);

}

GlBackend::Impl::~Impl() {
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
    for (auto& [path, t] : spriteTextures) glDeleteTextures(1, &t.id);
    for (auto& [size, t] : glyphTextures) glDeleteTextures(1, &t);
    for (auto& [id, t] : renderTargets) gl::DestroyTarget(t);
    gl::DestroyTarget(postSource);
    gl::DestroyTarget(quarterA);
    gl::DestroyTarget(quarterB);
    glDeleteFramebuffers(1, &scene.fbo);
    GLuint rbs[] = {scene.msColor, scene.msDepth};
    glDeleteRenderbuffers(2, rbs);
    gl::DestroyTarget(scene.single);
    for (auto& variants : scenePrograms)
        for (gl::Program& p : variants) glDeleteProgram(p.id);
    for (auto& [key, p] : specialPrograms) glDeleteProgram(p.id);
    for (gl::Program* p : {&sky, &bright, &blur, &shaftMask, &radial, &add, &edgeMark, &edgeSmooth, &mapView, &ui, &depth})
        glDeleteProgram(p->id);
    glDeleteVertexArrays(1, &emptyVao);
    if (meterQuery) glDeleteQueries(1, &meterQuery);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteBuffers(1, &uiVbo);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &shadowInstanceVbo);
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
    glDeleteTextures(1, &noShadowTexture);
    glDeleteTextures(1, &whiteTexture);
}

GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) {}
GlBackend::~GlBackend() = default;
bool GlBackend::ok() const { return impl_->ok; }
std::string GlBackend::description() const { return impl_->description; }

// ---- frame ------------------------------------------------------------------------------------

void GlBackend::BeginFrame(int screenWidth, int screenHeight) {
    Impl& m = *impl_;
    m.screenW = Mathf::Max(screenWidth, 1);
    m.screenH = Mathf::Max(screenHeight, 1);
    stats.windowPixels = static_cast<long long>(m.screenW) * m.screenH;
    if (gl::ContextIsEs()) stats.metered = false;
    bool effects = false;
    for (Camera* c : Camera::allCameras()) {
        if (c->targetTexture) continue;
        Bloom* b = c->GetComponent<Bloom>();
        SunShafts* s = c->GetComponent<SunShafts>();
        effects |= (b && b->isActiveAndEnabled()) || (s && s->isActiveAndEnabled());
    }
    m.useScene = effects || QualitySettings::effectiveResolutionScale() != 1.0f || QualitySettings::postAntiAliasing() ||
                 Mathf::Min(QualitySettings::activeAntiAliasing(), m.maxSamples) > 0;
    if (m.useScene) m.EnsureScene();
    // What no camera covers stays black, as does a frame without cameras.
    glBindFramebuffer(GL_FRAMEBUFFER, m.useScene ? m.scene.drawFbo() : 0);
    glViewport(0, 0, m.useScene ? m.scene.width : m.screenW, m.useScene ? m.scene.height : m.screenH);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlBackend::Impl::SetCameraUniforms(gl::Program& p, const CameraRenderData& data) {
    if (p.cameraSerial == cameraSerial) return;
    p.cameraSerial = cameraSerial;
    Matrix4x4 vp = data.projection * data.view;
    glUniformMatrix4fv(p.Loc("uViewProj"), 1, GL_FALSE, vp.data());
    glUniform3f(p.Loc("uCameraPos"), data.position.x, data.position.y, data.position.z);
    glUniform3f(p.Loc("uAmbient"), data.ambient.r, data.ambient.g, data.ambient.b);
    float dirDir[12] = {}, dirColor[12] = {}, pointPos[32] = {}, pointColor[24] = {};
    int dirs = 0, points = 0;
    for (const LightData& l : data.lights) {
        if (l.type == Light::Type::Directional) {
            if (dirs == kMaxDirLights) continue;
            Vector3 d = l.direction.normalized();
            dirDir[dirs * 3] = d.x, dirDir[dirs * 3 + 1] = d.y, dirDir[dirs * 3 + 2] = d.z;
            dirColor[dirs * 3] = l.color.r, dirColor[dirs * 3 + 1] = l.color.g, dirColor[dirs * 3 + 2] = l.color.b;
            ++dirs;
        } else if (points < kMaxPointLights) {
            pointPos[points * 4] = l.position.x, pointPos[points * 4 + 1] = l.position.y;
            pointPos[points * 4 + 2] = l.position.z, pointPos[points * 4 + 3] = l.range;
            pointColor[points * 3] = l.color.r, pointColor[points * 3 + 1] = l.color.g, pointColor[points * 3 + 2] = l.color.b;
            ++points;
        }
    }
    glUniform1i(p.Loc("uDirCount"), dirs);
    glUniform3fv(p.Loc("uDirDirection"), 4, dirDir);
    glUniform3fv(p.Loc("uDirColor"), 4, dirColor);
    glUniform1i(p.Loc("uPointCount"), points);
    glUniform4fv(p.Loc("uPointPosRange"), 8, pointPos);
    glUniform3fv(p.Loc("uPointColor"), 8, pointColor);
    int fogMode = !data.fog ? 0 : data.fogMode == FogMode::Linear ? 1 : data.fogMode == FogMode::Exponential ? 2 : 3;
    glUniform1i(p.Loc("uFogMode"), fogMode);
    glUniform3f(p.Loc("uFogColor"), data.fogColor.r, data.fogColor.g, data.fogColor.b);
    glUniform3f(p.Loc("uFogParams"), data.fogDensity, data.fogStart, data.fogEnd);

    const ShadowData& sh = data.shadow;
    glUniform1i(p.Loc("uShadowLight"), shadowsThisCamera ? sh.light : -1);
    if (shadowsThisCamera) {
        // Clip space (-1…1) to the map's texture and depth range (0…1).
        Matrix4x4 toMap = Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f}) * sh.viewProjection;
        glUniformMatrix4fv(p.Loc("uShadowMatrix"), 1, GL_FALSE, toMap.data());
        // The light's box is 2 / |row 0| metres across.
        Vector4 row0 = sh.viewProjection.GetRow(0);
        float metres = 2.0f / Mathf::Max(Vector3{row0.x, row0.y, row0.z}.magnitude(), 1e-6f);
        glUniform2f(p.Loc("uShadowTexel"), 1.0f / static_cast<float>(shadowSize), metres / static_cast<float>(shadowSize));
        glUniform1f(p.Loc("uShadowStrength"), sh.strength);
        glUniform1f(p.Loc("uShadowDistance"), sh.distance);
        Vector3 d = data.lights[static_cast<size_t>(sh.light)].direction.normalized();
        glUniform3f(p.Loc("uShadowDirection"), d.x, d.y, d.z);
    }
}

bool GlBackend::Impl::DrawShadowMap(const ShadowData& shadow, RenderStats& stats) {
    if (!depth.id || shadow.batches.empty()) return false;
    if (shadowSize != shadow.resolution) {
        shadowSize = shadow.resolution;
        if (!shadowTexture) glGenTextures(1, &shadowTexture);
        DefineDepthTexture(shadowTexture, shadowSize, nullptr);
        if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        const GLenum none = GL_NONE;  // glDrawBuffers: ES 3.0 has no glDrawBuffer
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Debug::LogError("the shadow map's frame buffer is incomplete: shadows are off");
            glDeleteProgram(depth.id);
            depth.id = 0;
            return false;
        }
    }
    UploadInstances(shadowInstanceVbo, shadow.items, instanceData);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    // Only the part the view looks up is cleared and drawn (the rasteriser bins no tile outside
    // the scissor); what stays of earlier maps outside it is never read.
    const Rect& r = shadow.region;
    if (r.width > 0 && r.height > 0) {
        glScissor(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width), static_cast<GLsizei>(r.height));
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The faces turned away from the light: half the pixels of a closed mesh, and its lit side
    // cannot shadow itself. A one-sided plane or quad casts only from its back.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth.id);
    glUniformMatrix4fv(depth.Loc("uViewProj"), 1, GL_FALSE, shadow.viewProjection.data());
    glUniform4f(depth.Loc("uTexST"), 1, 1, 0, 0);
    for (const engine::DrawBatch& batch : shadow.batches) {
        const DrawItem& item = shadow.items[static_cast<size_t>(batch.first)];
        gl::MeshGpu& mesh = MeshFor(*item.mesh);
        if (item.subMesh < static_cast<int>(mesh.subMeshes.size())) DrawInstances(mesh, item.subMesh, shadowInstanceVbo, batch, stats);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glCullFace(GL_BACK);
    glBindVertexArray(0);
    return true;
}

gl::Program& GlBackend::Impl::SceneProgram(int kind, int variant) {
    // Unlit and mirror surfaces ignore the lights, so their light counts would only multiply
    // programs; fog applies to every kind.
    const unsigned lights = kind == 1 || kind == 3 ? cameraLights & ~0x7Fu : cameraLights;
    const unsigned key = lights | static_cast<unsigned>(variant) << 9 | static_cast<unsigned>(kind) << 11;
    auto [it, added] = specialPrograms.try_emplace(key);
    gl::Program& p = it->second;
    if (added) {
        const std::string defines = std::string(kKindDefines[kind]) + kShadowDefines[variant] + "#define DIR_COUNT " +
                                    std::to_string(lights & 7u) + "\n#define POINT_COUNT " + std::to_string(lights >> 3 & 15u) +
                                    "\n#define FOG_MODE " + std::to_string(lights >> 7 & 3u) + "\n";
        const std::string name = std::string(kKindNames[kind]) + " for a light set";
        p.id = gl::BuildProgram(gl_shaders::kSceneVertex, gl_shaders::kSceneFragment, defines, name.c_str());
        if (p.id) SetSceneSamplerUnits(p);
    }
    return p.id ? p : scenePrograms[kind][variant];
}

void GlBackend::Impl::DrawBatch(const CameraRenderData& data, const engine::DrawBatch& batch, RenderStats& stats) {
    const DrawItem& item = data.items[static_cast<size_t>(batch.first)];
    Material& mat = *item.material;
    const int kind = KindIndex(mat.shader()->kind());
    int variant = shadowsThisCamera && item.receiveShadows ? (data.shadow.soft ? 2 : 1) : 0;
    if (!scenePrograms[kind][variant].id) variant = 0;
    if (!scenePrograms[kind][variant].id) return;
    gl::Program& p = SceneProgram(kind, variant);
    gl::MeshGpu& mesh = MeshFor(*item.mesh);
    if (item.subMesh >= static_cast<int>(mesh.subMeshes.size())) return;
    glUseProgram(p.id);
    SetCameraUniforms(p, data);
    Color c = mat.shader()->HasProperty("_Color") ? mat.color() : Color::white();
    glUniform4f(p.Loc("uColor"), c.r, c.g, c.b, c.a);
    glUniform1i(p.Loc("uLightMask"), static_cast<GLint>(item.lightMask));
    glUniform4f(p.Loc("uTexST"), mat.mainTextureScale.x, mat.mainTextureScale.y, mat.mainTextureOffset.x,
                mat.mainTextureOffset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(mat.shader()->usesMainTexture() ? mat.mainTexture() : nullptr));
    if (mat.shader()->kind() == Shader::Kind::Mirror) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, TextureFor(mat.GetTexture("_ReflectionTex")));
    } else if (mat.shader()->kind() == Shader::Kind::SelfIllumin) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, TextureFor(mat.GetTexture("_Illum")));
        glUniform1f(p.Loc("uEmission"), mat.GetFloat("_Emission"));
    }
    glActiveTexture(GL_TEXTURE0);
    DrawInstances(mesh, item.subMesh, instanceVbo, batch, stats);
}

void GlBackend::Impl::DrawSky(const SkyView& view, const Rect& viewport, const Rect& shaded, int targetW, int targetH) {
    glUseProgram(sky.id);
    glUniformMatrix4fv(sky.Loc("uInvViewProj"), 1, GL_FALSE, view.invViewProj.data());
    glUniform4f(sky.Loc("uViewport"), viewport.x, viewport.y, viewport.width, viewport.height);
    glUniform2f(sky.Loc("uTargetSize"), static_cast<float>(targetW), static_cast<float>(targetH));
    auto color = [&](const char* uniform, const Color& c) { glUniform3f(sky.Loc(uniform), c.r, c.g, c.b); };
    color("uSkyTint", view.tint);
    color("uHorizon", view.horizon);
    color("uGround", view.ground);
    glUniform1f(sky.Loc("uExposure"), view.exposure);
    glUniform3f(sky.Loc("uSunDirection"), view.toSun.x, view.toSun.y, view.toSun.z);
    color("uSunColor", view.sunColor);
    // Drawn after the opaque geometry: only the pixels it left at the far plane are shaded, and
    // only inside the part of the view where the sky is more than its flat colour, which the
    // clear laid down everywhere.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glScissor(static_cast<GLint>(shaded.x), static_cast<GLint>(shaded.y), static_cast<GLsizei>(shaded.width),
              static_cast<GLsizei>(shaded.height));
    glEnable(GL_SCISSOR_TEST);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

void GlBackend::RenderCamera(const CameraRenderData& data) {
    Impl& m = *impl_;
    if (!m.ok) return;
    ++m.cameraSerial;
    m.cameraLights = CameraLightKey(data);
    GLuint fbo;
    int targetW, targetH;
    float sx = 1, sy = 1;
    // The picture and depth as textures the image effects can read; 0 when multisampled.
    GLuint colorTex = 0, depthTex = 0;
    if (data.target) {
        gl::Target& t = m.TargetFor(*data.target);
        fbo = t.fbo;
        targetW = t.width;
        targetH = t.height;
        colorTex = t.color;
        depthTex = t.hasDepth ? t.depth : 0;
        m.currentTargetTexture = t.color;
    } else {
        if (m.useScene && m.scene.samples == 0) {
            colorTex = m.scene.single.color;
            depthTex = m.scene.single.depth;
        }
        fbo = m.useScene ? m.scene.drawFbo() : 0;
        targetW = m.useScene ? m.scene.width : m.screenW;
        targetH = m.useScene ? m.scene.height : m.screenH;
        sx = static_cast<float>(targetW) / m.screenW;
        sy = static_cast<float>(targetH) / m.screenH;
        m.currentTargetTexture = 0;
    }
    // Pixel rectangle in the target's pixels (the scene buffer may be scaled).
    int vx = Mathf::RoundToInt(data.pixelRect.x * sx), vy = Mathf::RoundToInt(data.pixelRect.y * sy);
    int vw = Mathf::RoundToInt((data.pixelRect.x + data.pixelRect.width) * sx) - vx;
    int vh = Mathf::RoundToInt((data.pixelRect.y + data.pixelRect.height) * sy) - vy;
    if (vw <= 0 || vh <= 0) return;
    Rect viewport{static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vw), static_cast<float>(vh)};

    // The shadow map first: it has its own frame buffer and viewport.
    // A metered frame counts a camera with a target texture as one pass.
    auto passOf = [&](RenderPass pass) { return data.target ? RenderPass::TextureCameras : pass; };
    m.shadowsThisCamera = false;
    if (data.shadow.enabled) {
        PassMeter meter(m.meterQuery, stats, passOf(RenderPass::ShadowMap));
        m.shadowsThisCamera = m.DrawShadowMap(data.shadow, stats);
    }
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, m.shadowsThisCamera ? m.shadowTexture : m.noShadowTexture);
    if (m.shadowsThisCamera) {
        // Hard shadows read one texel's depth and compare it in the shader (the software
        // rasteriser's plain fetch is far cheaper than its comparing sampler); soft ones let the
        // sampler blend four comparisons per tap.
        GLint filter = data.shadow.soft ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, data.shadow.soft ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    }
    glActiveTexture(GL_TEXTURE0);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(vx, vy, vw, vh);
    // Only a part of the target needs the scissor; llvmpipe clears a whole unscissored target
    // per tile without reading it, and draws into it faster afterwards.
    bool whole = vx == 0 && vy == 0 && vw == targetW && vh == targetH;
    if (whole) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glScissor(vx, vy, vw, vh);
        glEnable(GL_SCISSOR_TEST);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    const bool drawsSky = data.clearFlags == CameraClearFlags::Skybox && data.skybox && m.sky.id;
    SkyView skyView;
    Rect skyShaded;
    if (drawsSky) {
        skyView = MakeSkyView(data);
        skyShaded = SkyShadedRect(skyView, viewport);
    }
    GLbitfield clear = 0;
    if (data.clearFlags == CameraClearFlags::Skybox || data.clearFlags == CameraClearFlags::SolidColor) {
        Color bg = drawsSky ? skyView.Flat() : data.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        clear |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (data.clearFlags == CameraClearFlags::Depth) {
        clear |= GL_DEPTH_BUFFER_BIT;
    }
    if (clear) glClear(clear);

    if (!data.items.empty()) UploadInstances(m.instanceVbo, data.items, m.instanceData);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces wind clockwise on screen; a mirrored view reverses every triangle.
    glFrontFace(data.invertCulling ? GL_CCW : GL_CW);
    // With `inParts`, the geometry is handed to the rasteriser every kTrianglesPerFlush
    // triangles: llvmpipe bins a frame's draws on this thread and rasterises them on its own
    // threads only once the frame is handed over, so in parts they rasterise one part while
    // this thread bins the next, and the sky, the interface and the rest after it. Elsewhere a
    // flush is only a submission.
    auto drawBatches = [&](const std::vector<engine::DrawBatch>& batches, RenderStats& into, bool inParts) {
        long long sinceFlush = 0;
        for (const engine::DrawBatch& b : batches) {
            const long long before = into.triangles;
            m.DrawBatch(data, b, into);
            sinceFlush += into.triangles - before;
            if (inParts && sinceFlush >= kTrianglesPerFlush) {
                glFlush();
                sinceFlush = 0;
            }
        }
    };
    if (!data.opaque.empty()) {
        PassMeter meter(m.meterQuery, stats, passOf(RenderPass::Opaque));
        RenderStats uncounted;
        meter.CountCovered([&] { drawBatches(data.opaque, uncounted, false); });
        drawBatches(data.opaque, stats, true);
    }
    if (drawsSky && skyShaded.width > 0) {
        PassMeter meter(m.meterQuery, stats, passOf(RenderPass::Sky));
        meter.SetCovered(static_cast<long long>(skyShaded.width) * static_cast<long long>(skyShaded.height));
        m.DrawSky(skyView, viewport, skyShaded, targetW, targetH);
        glFrontFace(data.invertCulling ? GL_CCW : GL_CW);
        if (whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glScissor(vx, vy, vw, vh);
        }
    }
    if (!data.transparent.empty()) {
        PassMeter meter(m.meterQuery, stats, passOf(RenderPass::Transparent));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        RenderStats uncounted;
        meter.CountCovered([&] { drawBatches(data.transparent, uncounted, false); });
        drawBatches(data.transparent, stats, false);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    if (data.bloom || data.sunShafts) {
        PassMeter meter(m.meterQuery, stats, passOf(RenderPass::Effects));
        m.ApplyEffects(data, fbo, viewport, targetW, targetH, colorTex, depthTex, stats);
    }
    glDisable(GL_SCISSOR_TEST);
    m.currentTargetTexture = 0;
}

void GlBackend::DrawTextureView(RenderTexture& source, RenderTexture& target, const Rect& pixelRect, Vector2 origin,
                                Vector2 axisS, Vector2 axisT) {
    Impl& m = *impl_;
    if (!m.ok || !m.mapView.id || &source == &target) return;
    const GLuint from = m.TargetFor(source).color;
    gl::Target& to = m.TargetFor(target);
    const int vx = Mathf::RoundToInt(pixelRect.x), vy = Mathf::RoundToInt(pixelRect.y);
    const int vw = Mathf::RoundToInt(pixelRect.x + pixelRect.width) - vx;
    const int vh = Mathf::RoundToInt(pixelRect.y + pixelRect.height) - vy;
    if (vw <= 0 || vh <= 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
    PassMeter meter(m.meterQuery, stats, RenderPass::MapView);
    glViewport(vx, vy, vw, vh);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(m.mapView.id);
    glUniform2f(m.mapView.Loc("uOrigin"), origin.x, origin.y);
    glUniform2f(m.mapView.Loc("uAxisS"), axisS.x, axisS.y);
    glUniform2f(m.mapView.Loc("uAxisT"), axisT.x, axisT.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, from);
    glBindVertexArray(m.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

void GlBackend::EndCameras() {
    Impl& m = *impl_;
    if (!m.useScene) return;
    glDisable(GL_SCISSOR_TEST);
    PassMeter meter(m.meterQuery, stats, RenderPass::ToWindow);
    if (m.scene.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.scene.single.fbo);
        glBlitFramebuffer(0, 0, m.scene.width, m.scene.height, 0, 0, m.scene.width, m.scene.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    // A textured triangle scales with the sampler's filtering, as a blit would.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m.screenW, m.screenH);
    // Cleared first although the copy covers it: llvmpipe otherwise reads the whole window back
    // in before drawing over it, which costs more than the copy.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m.scene.single.color);
    glBindVertexArray(m.emptyVao);
    if (QualitySettings::postAntiAliasing() && m.edgeMark.id && m.edgeSmooth.id) {
        // The picture with its edges marked in the window's depth, then the smoothing only where
        // the depth test finds a mark (see the edge-smoothing shader).
        const float texel[2] = {1.0f / static_cast<float>(m.scene.width), 1.0f / static_cast<float>(m.scene.height)};
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_ALWAYS);
        glUseProgram(m.edgeMark.id);
        glUniform2fv(m.edgeMark.Loc("uTexel"), 1, texel);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_GREATER);
        glUseProgram(m.edgeSmooth.id);
        glUniform2fv(m.edgeSmooth.Loc("uTexel"), 1, texel);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        stats.postPasses += 2;
    } else {
        glUseProgram(m.add.id);
        glUniform3f(m.add.Loc("uTint"), 1, 1, 1);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);
    // Left bound, the scene texture would be a sampler of the next frame's draws into it.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlBackend::DrawUi(const std::vector<UiDrawItem>& items) {
    RenderBackend::DrawUi(items);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    PassMeter meter(impl_->meterQuery, stats, RenderPass::Interface);
    impl_->DrawUi(items, stats);
}

void GlBackend::EndFrame() {
    impl_->CollectGarbage();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

namespace {
bool ReadInto(GLuint fbo, int w, int h, PixelImage& out) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    if (fbo == 0) glReadBuffer(GL_BACK);
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}
}  // namespace

bool GlBackend::ReadScreen(PixelImage& out) { return ReadInto(0, impl_->screenW, impl_->screenH, out); }

bool GlBackend::ReadTexture(RenderTexture& texture, PixelImage& out) {
    gl::Target& t = impl_->TargetFor(texture);
    return ReadInto(t.fbo, t.width, t.height, out);
}

}  // namespace engine
