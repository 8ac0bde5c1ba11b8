#include <algorithm>
#include <cstring>

#include "platform/core/log.h"
#include "platform/render/gl_internal.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/quality.h"

namespace engine {

namespace gl {

GLint Program::Loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    locations.emplace(name, loc);
    return loc;
}

namespace {
GLuint Compile(GLenum type, const std::string& source, const char* name) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint okFlag = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &okFlag);
    if (!okFlag) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Debug::LogError(std::string("shader '") + name + "' does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLuint BuildProgram(const char* vertex, const char* fragment, const std::string& defines, const char* name) {
    std::string head = "#version 330 core\n" + defines;
    GLuint vs = Compile(GL_VERTEX_SHADER, head + vertex, name);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, head + fragment, name);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint okFlag = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &okFlag);
    if (!okFlag) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Debug::LogError(std::string("shader '") + name + "' does not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void DestroyTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) {
        if (t.depthTexture) glDeleteTextures(1, &t.depth);
        else glDeleteRenderbuffers(1, &t.depth);
    }
    t.fbo = t.color = t.depth = 0;
    t.width = t.height = 0;
    t.hasDepth = false;
}

void BuildTarget(Target& t, int width, int height, bool withDepth, bool depthAsTexture) {
    // Built on demand, also in the middle of a camera's draws: keep that camera's frame buffer.
    GLint drawFbo = 0, readFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    DestroyTarget(t);
    t.width = width;
    t.height = height;
    t.hasDepth = withDepth;
    t.depthTexture = depthAsTexture;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (withDepth) {
        // Always 24 bits: depth blits need equal formats on both sides, and 16 saves nothing here.
        if (depthAsTexture) {
            glGenTextures(1, &t.depth);
            glBindTexture(GL_TEXTURE_2D, t.depth);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
        } else {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Debug::LogError("a " + std::to_string(width) + "x" + std::to_string(height) + " frame buffer is incomplete");
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
}

}  // namespace gl

namespace {

int KindIndex(Shader::Kind k) {
    switch (k) {
        case Shader::Kind::Unlit: return 1;
        case Shader::Kind::SelfIllumin: return 2;
        case Shader::Kind::Mirror: return 3;
        default: return 0;
    }
}

GLint ToSamplerFilter(FilterMode f, bool mipmaps) {
    if (f == FilterMode::Point) return GL_NEAREST;
    if (!mipmaps) return GL_LINEAR;
    return f == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
}

}  // namespace

// ---- set-up -----------------------------------------------------------------------------------

GlBackend::Impl::Impl() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description = std::string("OpenGL ") + (version ? version : "?") + ", " + (renderer ? renderer : "?");
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);

    using namespace gl_shaders;
    const char* defines[4] = {"", "#define UNLIT\n", "#define SELF_ILLUM\n", "#define MIRROR\n"};
    const char* names[4] = {"lit", "unlit", "self-illumin", "mirror"};
    ok = true;
    for (int i = 0; i < 4; ++i) {
        scenePrograms[i].id = gl::BuildProgram(kSceneVertex, kSceneFragment, defines[i], names[i]);
        ok = ok && scenePrograms[i].id;
    }
    struct Pass {
        gl::Program* program;
        const char* vertex;
        const char* fragment;
        const char* name;
    };
    const Pass passes[] = {{&sky, kFullscreenVertex, kSkyFragment, "sky"},
                           {&bright, kFullscreenVertex, kBrightFragment, "bright"},
                           {&blur, kFullscreenVertex, kBlurFragment, "blur"},
                           {&shaftMask, kFullscreenVertex, kShaftMaskFragment, "shaft mask"},
                           {&radial, kFullscreenVertex, kRadialBlurFragment, "radial blur"},
                           {&add, kFullscreenVertex, kAddFragment, "add"},
                           {&ui, kUiVertex, kUiFragment, "interface"}};
    for (const Pass& p : passes) {
        p.program->id = gl::BuildProgram(p.vertex, p.fragment, "", p.name);
        ok = ok && p.program->id;
    }
    // Samplers sit on fixed units: main 0, reflection 1, self-illumination 2 (depth 1 in passes).
    for (gl::Program& p : scenePrograms) {
        if (!p.id) continue;
        glUseProgram(p.id);
        glUniform1i(p.Loc("uMainTex"), 0);
        glUniform1i(p.Loc("uReflectionTex"), 1);
        glUniform1i(p.Loc("uIllumTex"), 2);
    }
    for (gl::Program* p : {&bright, &blur, &shaftMask, &radial, &add, &ui}) {
        if (!p->id) continue;
        glUseProgram(p->id);
        glUniform1i(p->Loc("uSource"), 0);
        glUniform1i(p->Loc("uDepth"), 1);
        glUniform1i(p->Loc("uTexture"), 0);
    }
    glUseProgram(0);

    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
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
    for (gl::Program& p : scenePrograms) glDeleteProgram(p.id);
    for (gl::Program* p : {&sky, &bright, &blur, &shaftMask, &radial, &add, &ui}) glDeleteProgram(p->id);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteBuffers(1, &uiVbo);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteTextures(1, &whiteTexture);
}

GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) {}
GlBackend::~GlBackend() = default;
bool GlBackend::ok() const { return impl_->ok; }
std::string GlBackend::description() const { return impl_->description; }

// ---- resources --------------------------------------------------------------------------------

gl::MeshGpu& GlBackend::Impl::MeshFor(Mesh& mesh) {
    gl::MeshGpu& g = meshes[mesh.GetInstanceID()];
    if (g.vao && g.version == mesh.version() && g.owner.get() == &mesh) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    g.owner = &mesh;
    g.version = mesh.version();
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& uv = mesh.uv();
    std::vector<float> data(v.size() * 8);
    for (size_t i = 0; i < v.size(); ++i) {
        float* d = &data[i * 8];
        d[0] = v[i].x, d[1] = v[i].y, d[2] = v[i].z;
        Vector3 normal = i < n.size() ? n[i] : Vector3::up();
        d[3] = normal.x, d[4] = normal.y, d[5] = normal.z;
        Vector2 t = i < uv.size() ? uv[i] : Vector2{};
        d[6] = t.x, d[7] = t.y;
    }
    std::vector<uint32_t> indices;
    g.subMeshes.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& tri = mesh.GetTriangles(s);
        g.subMeshes.push_back({static_cast<GLsizei>(indices.size()), static_cast<GLsizei>(tri.size())});
        indices.insert(indices.end(), tri.begin(), tri.end());
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // The per-instance matrix columns; DrawBatch points them into the frame's instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(3 + c);
        glVertexAttribDivisor(3 + c, 1);
    }
    glBindVertexArray(0);
    return g;
}

gl::Target& GlBackend::Impl::TargetFor(RenderTexture& rt) {
    rt.Create();
    gl::Target& t = renderTargets[rt.GetInstanceID()];
    if (t.fbo && t.version == rt.version() && t.owner.get() == &rt) return t;
    gl::BuildTarget(t, rt.width(), rt.height(), rt.depth() > 0, false);
    t.version = rt.version();
    t.owner = &rt;
    return t;
}

GLuint GlBackend::Impl::TextureFor(Texture* texture) {
    if (!texture) return whiteTexture;
    if (auto* rt = dynamic_cast<RenderTexture*>(texture)) {
        GLuint color = TargetFor(*rt).color;
        // Sampling the texture being drawn into is undefined; what it showed before is unknown
        // anyway, so it reads as plain white.
        return color == currentTargetTexture ? whiteTexture : color;
    }
    auto* t2 = static_cast<Texture2D*>(texture);
    gl::TextureGpu& g = textures[texture->GetInstanceID()];
    if (g.id && g.version == texture->version() && g.owner.get() == texture) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    g.version = texture->version();
    g.owner = texture;
    g.width = t2->width();
    g.height = t2->height();
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t2->pixels().data());
    bool mips = texture->filterMode != FilterMode::Point;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ToSamplerFilter(texture->filterMode, mips));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = texture->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g.id;
}

void GlBackend::Impl::CollectGarbage() {
    // Assets die without telling the backend; their handles read null, so sweep for those.
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner) {
            ++it;
            continue;
        }
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ebo);
        it = meshes.erase(it);
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
    }
    for (auto it = renderTargets.begin(); it != renderTargets.end();) {
        RenderTexture* rt = it->second.owner.get();
        // A released render texture frees its buffers too; the next render builds them again.
        if (rt && rt->IsCreated()) {
            ++it;
            continue;
        }
        gl::DestroyTarget(it->second);
        it = renderTargets.erase(it);
    }
}

void GlBackend::Impl::EnsureScene() {
    int w = Mathf::Max(1, Mathf::RoundToInt(screenW * QualitySettings::resolutionScale()));
    int h = Mathf::Max(1, Mathf::RoundToInt(screenH * QualitySettings::resolutionScale()));
    int samples = Mathf::Min(QualitySettings::activeAntiAliasing(), maxSamples);
    if (scene.single.fbo && scene.width == w && scene.height == h && scene.samples == samples) return;
    glDeleteFramebuffers(1, &scene.fbo);
    GLuint rbs[] = {scene.msColor, scene.msDepth};
    glDeleteRenderbuffers(2, rbs);
    gl::DestroyTarget(scene.single);
    scene = {};
    scene.width = w;
    scene.height = h;
    scene.samples = samples;
    gl::BuildTarget(scene.single, w, h, samples == 0, false);
    if (samples > 0) {
        glGenFramebuffers(1, &scene.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
        glGenRenderbuffers(1, &scene.msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, scene.msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scene.msColor);
        glGenRenderbuffers(1, &scene.msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, scene.msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene.msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Debug::LogError("the multisampled scene frame buffer is incomplete");
    }
}

// ---- frame ------------------------------------------------------------------------------------

void GlBackend::BeginFrame(int screenWidth, int screenHeight) {
    Impl& m = *impl_;
    m.screenW = Mathf::Max(screenWidth, 1);
    m.screenH = Mathf::Max(screenHeight, 1);
    bool effects = false;
    for (Camera* c : Camera::allCameras()) {
        if (c->targetTexture) continue;
        Bloom* b = c->GetComponent<Bloom>();
        SunShafts* s = c->GetComponent<SunShafts>();
        effects |= (b && b->isActiveAndEnabled()) || (s && s->isActiveAndEnabled());
    }
    m.useScene = effects || QualitySettings::resolutionScale() != 1.0f ||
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
    float dirDir[6] = {}, dirColor[6] = {}, pointPos[32] = {}, pointColor[24] = {};
    int dirs = 0, points = 0;
    for (const LightData& l : data.lights) {
        if (l.type == Light::Type::Directional) {
            if (dirs == 2) continue;
            Vector3 d = l.direction.normalized();
            dirDir[dirs * 3] = d.x, dirDir[dirs * 3 + 1] = d.y, dirDir[dirs * 3 + 2] = d.z;
            dirColor[dirs * 3] = l.color.r, dirColor[dirs * 3 + 1] = l.color.g, dirColor[dirs * 3 + 2] = l.color.b;
            ++dirs;
        } else if (points < 8) {
            pointPos[points * 4] = l.position.x, pointPos[points * 4 + 1] = l.position.y;
            pointPos[points * 4 + 2] = l.position.z, pointPos[points * 4 + 3] = l.range;
            pointColor[points * 3] = l.color.r, pointColor[points * 3 + 1] = l.color.g, pointColor[points * 3 + 2] = l.color.b;
            ++points;
        }
    }
    glUniform1i(p.Loc("uDirCount"), dirs);
    glUniform3fv(p.Loc("uDirDirection"), 2, dirDir);
    glUniform3fv(p.Loc("uDirColor"), 2, dirColor);
    glUniform1i(p.Loc("uPointCount"), points);
    glUniform4fv(p.Loc("uPointPosRange"), 8, pointPos);
    glUniform3fv(p.Loc("uPointColor"), 8, pointColor);
    int fogMode = !data.fog ? 0 : data.fogMode == FogMode::Linear ? 1 : data.fogMode == FogMode::Exponential ? 2 : 3;
    glUniform1i(p.Loc("uFogMode"), fogMode);
    glUniform3f(p.Loc("uFogColor"), data.fogColor.r, data.fogColor.g, data.fogColor.b);
    glUniform3f(p.Loc("uFogParams"), data.fogDensity, data.fogStart, data.fogEnd);
}

void GlBackend::Impl::DrawBatch(const CameraRenderData& data, const engine::DrawBatch& batch, RenderStats& stats) {
    const DrawItem& item = data.items[static_cast<size_t>(batch.first)];
    Material& mat = *item.material;
    gl::Program& p = scenePrograms[KindIndex(mat.shader()->kind())];
    if (!p.id) return;
    gl::MeshGpu& mesh = MeshFor(*item.mesh);
    if (item.subMesh >= static_cast<int>(mesh.subMeshes.size())) return;
    glUseProgram(p.id);
    SetCameraUniforms(p, data);
    Color c = mat.shader()->HasProperty("_Color") ? mat.color() : Color::white();
    glUniform4f(p.Loc("uColor"), c.r, c.g, c.b, c.a);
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

    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = static_cast<size_t>(batch.first) * 16 * sizeof(float);
    for (int col = 0; col < 4; ++col)
        glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                              reinterpret_cast<void*>(base + static_cast<size_t>(col) * 4 * sizeof(float)));
    const gl::MeshGpu::Range& r = mesh.subMeshes[static_cast<size_t>(item.subMesh)];
    glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(r.first) * sizeof(uint32_t)), batch.count);
    stats.drawCalls += 1;
    stats.instances += batch.count;
    stats.triangles += static_cast<long long>(r.count / 3) * batch.count;
}

void GlBackend::Impl::DrawSky(const CameraRenderData& data, const Rect& viewport, int targetW, int targetH) {
    if (!sky.id) return;
    Material& m = *data.skybox;
    Matrix4x4 view = data.view;
    view(0, 3) = view(1, 3) = view(2, 3) = 0;
    // Only the direction of each pixel's ray matters. An oblique projection (a mirror's) skews
    // the depth row so far that some rays would point backwards, so the sky uses a plain depth
    // row: the x, y and w rows, which place the pixels, are the camera's own.
    Matrix4x4 proj = data.projection;
    bool perspective = Mathf::Abs(proj(3, 2)) > 0.5f;
    proj.SetRow(2, perspective ? Vector4{0, 0, -1.0002f, -0.20002f} : Vector4{0, 0, -0.002f, -1.0002f});
    Matrix4x4 inv = (proj * view).inverse();
    glUseProgram(sky.id);
    glUniformMatrix4fv(sky.Loc("uInvViewProj"), 1, GL_FALSE, inv.data());
    glUniform4f(sky.Loc("uViewport"), viewport.x, viewport.y, viewport.width, viewport.height);
    glUniform2f(sky.Loc("uTargetSize"), static_cast<float>(targetW), static_cast<float>(targetH));
    auto color = [&](const char* uniform, const char* property) {
        Color c = m.GetColor(property);
        glUniform3f(sky.Loc(uniform), c.r, c.g, c.b);
    };
    color("uSkyTint", "_SkyTint");
    color("uHorizon", "_HorizonColor");
    color("uGround", "_GroundColor");
    glUniform1f(sky.Loc("uExposure"), m.HasProperty("_Exposure") ? m.GetFloat("_Exposure") : 1.0f);
    Vector3 toSun{0, 0, 0};
    Color sunColor = Color::black();
    for (const LightData& l : data.lights)
        if (l.type == Light::Type::Directional) {
            toSun = -l.direction.normalized();
            sunColor = l.color;
            break;
        }
    glUniform3f(sky.Loc("uSunDirection"), toSun.x, toSun.y, toSun.z);
    glUniform3f(sky.Loc("uSunColor"), sunColor.r, sunColor.g, sunColor.b);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlBackend::RenderCamera(const CameraRenderData& data) {
    Impl& m = *impl_;
    if (!m.ok) return;
    ++m.cameraSerial;
    GLuint fbo;
    int targetW, targetH;
    float sx = 1, sy = 1;
    bool hasDepth = true;
    if (data.target) {
        gl::Target& t = m.TargetFor(*data.target);
        fbo = t.fbo;
        targetW = t.width;
        targetH = t.height;
        hasDepth = t.hasDepth;
        m.currentTargetTexture = t.color;
    } else {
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
    GLbitfield clear = 0;
    if (data.clearFlags == CameraClearFlags::Skybox || data.clearFlags == CameraClearFlags::SolidColor) {
        Color bg = data.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        clear |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (data.clearFlags == CameraClearFlags::Depth) {
        clear |= GL_DEPTH_BUFFER_BIT;
    }
    if (clear) glClear(clear);
    if (data.clearFlags == CameraClearFlags::Skybox && data.skybox) m.DrawSky(data, viewport, targetW, targetH);

    if (!data.items.empty()) {
        m.instanceData.resize(data.items.size() * 16);
        for (size_t i = 0; i < data.items.size(); ++i) std::memcpy(&m.instanceData[i * 16], data.items[i].world->data(), 16 * sizeof(float));
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        // Orphaning the old store lets the driver keep drawing from it while this one fills.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.instanceData.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.instanceData.size() * sizeof(float)), m.instanceData.data());
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces wind clockwise on screen; a mirrored view reverses every triangle.
    glFrontFace(data.invertCulling ? GL_CCW : GL_CW);
    for (const engine::DrawBatch& b : data.opaque) m.DrawBatch(data, b, stats);
    if (!data.transparent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const engine::DrawBatch& b : data.transparent) m.DrawBatch(data, b, stats);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    if (data.bloom || data.sunShafts) m.ApplyEffects(data, fbo, viewport, targetW, targetH, hasDepth, stats);
    glDisable(GL_SCISSOR_TEST);
    m.currentTargetTexture = 0;
}

void GlBackend::Impl::ApplyEffects(const CameraRenderData& data, GLuint fbo, const Rect& viewport, int targetW,
                                   int targetH, bool sourceHasDepth, RenderStats& stats) {
    int vx = static_cast<int>(viewport.x), vy = static_cast<int>(viewport.y);
    int vw = static_cast<int>(viewport.width), vh = static_cast<int>(viewport.height);
    if (postSource.width != targetW || postSource.height != targetH) gl::BuildTarget(postSource, targetW, targetH, true, true);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, postSource.fbo);
    glBlitFramebuffer(vx, vy, vx + vw, vy + vh, vx, vy, vx + vw, vy + vh,
                      GL_COLOR_BUFFER_BIT | (sourceHasDepth ? GL_DEPTH_BUFFER_BIT : 0), GL_NEAREST);
    int qw = Mathf::Max(vw / 4, 1), qh = Mathf::Max(vh / 4, 1);
    if (quarterA.width != qw || quarterA.height != qh) {
        gl::BuildTarget(quarterA, qw, qh, false, false);
        gl::BuildTarget(quarterB, qw, qh, false, false);
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    const float rect[4] = {static_cast<float>(vx) / targetW, static_cast<float>(vy) / targetH,
                           static_cast<float>(vw) / targetW, static_cast<float>(vh) / targetH};
    auto pass = [&](gl::Target& into, gl::Program& p, GLuint source) {
        glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
        glViewport(0, 0, into.width, into.height);
        glUseProgram(p.id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats.postPasses += 1;
    };
    auto blurTwice = [&](float stepX, float stepY) {
        glUseProgram(blur.id);
        glUniform2f(blur.Loc("uStep"), stepX / qw, 0);
        pass(quarterB, blur, quarterA.color);
        glUniform2f(blur.Loc("uStep"), 0, stepY / qh);
        pass(quarterA, blur, quarterB.color);
    };
    auto composite = [&](Color tint) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(vx, vy, vw, vh);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(add.id);
        glUniform3f(add.Loc("uTint"), tint.r, tint.g, tint.b);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, quarterA.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisable(GL_BLEND);
        stats.postPasses += 1;
    };

    // Both effects read the same finished picture and add their light on top of it.
    if (data.bloom && bright.id && blur.id && add.id) {
        const Bloom& b = *data.bloom;
        glUseProgram(bright.id);
        glUniform4fv(bright.Loc("uSourceRect"), 1, rect);
        glUniform2f(bright.Loc("uTexel"), 1.0f / targetW, 1.0f / targetH);
        glUniform1f(bright.Loc("uThreshold"), Mathf::Clamp01(b.threshold));
        pass(quarterA, bright, postSource.color);
        for (int i = 0; i < Mathf::Clamp(b.blurIterations, 1, 8); ++i) blurTwice(b.blurSize, b.blurSize);
        float k = Mathf::Max(b.intensity, 0.0f);
        composite({k, k, k, 1});
    }
    if (data.sunShafts && sourceHasDepth && shaftMask.id && radial.id && add.id) {
        const SunShafts& s = *data.sunShafts;
        Vector4 clip = data.projection * data.view * Vector4{data.sunPosition.x, data.sunPosition.y, data.sunPosition.z, 1};
        // A sun behind the camera casts no shafts across the picture.
        if (clip.w > 1e-4f) {
            float sunX = (clip.x / clip.w) * 0.5f + 0.5f, sunY = (clip.y / clip.w) * 0.5f + 0.5f;
            glUseProgram(shaftMask.id);
            glUniform4fv(shaftMask.Loc("uSourceRect"), 1, rect);
            glUniform2f(shaftMask.Loc("uSun"), sunX, sunY);
            glUniform1f(shaftMask.Loc("uAspect"), static_cast<float>(vw) / vh);
            glUniform1f(shaftMask.Loc("uMaxRadius"), Mathf::Max(s.maxRadius, 1e-3f));
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, postSource.depth);
            pass(quarterA, shaftMask, postSource.color);
            glUseProgram(radial.id);
            glUniform2f(radial.Loc("uSun"), sunX, sunY);
            for (int i = 0; i < 2; ++i) {
                // Each pass reaches further, so two passes cover a long streak with few taps.
                glUseProgram(radial.id);
                glUniform1f(radial.Loc("uRadius"), Mathf::Clamp(s.sunShaftBlurRadius * 0.12f * (i + 1), 0.0f, 1.0f));
                pass(quarterB, radial, quarterA.color);
                glUniform1f(radial.Loc("uRadius"), Mathf::Clamp(s.sunShaftBlurRadius * 0.06f * (i + 1), 0.0f, 1.0f));
                pass(quarterA, radial, quarterB.color);
            }
            Color tint = s.sunColor * Mathf::Max(s.sunShaftIntensity, 0.0f);
            composite(tint);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(vx, vy, vw, vh);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void GlBackend::EndCameras() {
    Impl& m = *impl_;
    if (!m.useScene) return;
    glDisable(GL_SCISSOR_TEST);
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
    glUseProgram(m.add.id);
    glUniform3f(m.add.Loc("uTint"), 1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m.scene.single.color);
    glBindVertexArray(m.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Left bound, the scene texture would be a sampler of the next frame's draws into it.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlBackend::DrawUi(const std::vector<UiDrawItem>& items) {
    RenderBackend::DrawUi(items);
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
