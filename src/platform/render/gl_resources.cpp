// The OpenGL backend's resources: programs, GPU copies of meshes, textures and render targets,
// made on first use, re-made when their asset's version changes, freed once the asset is gone.
#include "platform/core/log.h"
#include "platform/render/gl_internal.h"
#include "platform/render/quality.h"

namespace engine {

namespace gl {

namespace {
// False until UseContextDialect has run, which means desktop GL. ShaderHeader reads it for each
// program, so it has to be set before the first BuildProgram.
bool g_contextIsEs = false;
}  // namespace

// Needs a current context: without one glGetString returns null and the flag falls to false. The
// rfind from position 0 is a prefix test, so "OpenGL ES 3.0 ..." sets the flag, while a desktop
// string, which starts with its number, does not.
void UseContextDialect() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    g_contextIsEs = version && std::string(version).rfind("OpenGL ES", 0) == 0;
}

bool ContextIsEs() { return g_contextIsEs; }

// GLSL wants #version ahead of all other code, so BuildProgram puts this in front of the defines
// and the source. Both strings are function statics, so the returned reference stays valid.
const std::string& ShaderHeader() {
    // ES has no default precision for floats in fragment shaders nor for shadow samplers.
    static const std::string core = "#version 330 core\n";
    static const std::string es =
        "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
        "precision highp sampler2DShadow;\n";
    return g_contextIsEs ? es : core;
}

// Looks a uniform up once per name and then answers from the map. The map belongs to the current
// id, since locations differ between programs: putting another program in id means clearing it.
GLint Program::Loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    // A name the linked program does not use gives -1, which is cached too. GL ignores glUniform
    // calls at -1, so callers can set a uniform that a variant has compiled out.
    GLint loc = glGetUniformLocation(id, name);
    locations.emplace(name, loc);
    return loc;
}

namespace {
// Returns a shader object the caller must delete, or 0 after logging the driver's message; the
// failed object is deleted here.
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

// Both stages get the same defines, because the vertex outputs under MIRROR and SHADOWS must match
// the fragment inputs under the same names. The caller owns the returned program.
GLuint BuildProgram(const char* vertex, const char* fragment, const std::string& defines, const char* name) {
    std::string head = ShaderHeader() + defines;
    GLuint vs = Compile(GL_VERTEX_SHADER, head + vertex, name);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, head + fragment, name);
    // Both stages are compiled before either is checked, so one run logs the errors of both. The
    // one that did compile is deleted here.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion and live as long as the program, so dropping
    // them here leaves nothing to free on either path below.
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

// Zeroes the names it frees, so a second call does nothing. Version and owner stay as they were;
// TargetFor writes them after a rebuild.
void DestroyTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) {
        // Textures and render buffers have separate name spaces, so the flag must still describe
        // the old depth buffer here. That is why BuildTarget destroys before it sets the new flag.
        if (t.depthTexture) glDeleteTextures(1, &t.depth);
        else glDeleteRenderbuffers(1, &t.depth);
    }
    t.fbo = t.color = t.depth = 0;
    t.width = t.height = 0;
    t.hasDepth = false;
}

// The new buffers hold undefined pixels until something clears or draws them. Frame buffer
// bindings are restored, but the active unit's 2D texture binding and the render buffer binding
// are not, so callers bind their textures afterwards.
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
    // There is no mip chain, and GL's default minifying filter would need one to sample at all.
    // Linear filtering also lets the blur read between texels, and clamping keeps taps beyond the
    // border from wrapping to the other side.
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
            // Depth is read as plain values, and blending neighbours would invent depths along
            // silhouettes. ES 3.0 also treats a 24-bit depth texture with linear filtering and no
            // comparison as incomplete.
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
    // Binding GL_FRAMEBUFFER above replaced both the draw and the read binding. The two can
    // differ, as they do around a blit, so each goes back separately.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
}

}  // namespace gl

namespace {

// Gives the minifying filter. A mipmap filter on a texture without mip levels makes it incomplete,
// so `mipmaps` must tell whether they were generated. Trilinear blends two levels; the remaining
// modes take the nearest level.
GLint ToSamplerFilter(FilterMode f, bool mipmaps) {
    if (f == FilterMode::Point) return GL_NEAREST;
    if (!mipmaps) return GL_LINEAR;
    return f == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
}

}  // namespace

// ---- resources --------------------------------------------------------------------------------

gl::MeshGpu& GlBackend::Impl::MeshFor(Mesh& mesh) {
    // Adds an empty entry on first use. References into an unordered_map survive later insertions,
    // so a caller can keep this one while other meshes are uploaded, but not across CollectGarbage
    // erasing it.
    gl::MeshGpu& g = meshes[mesh.GetInstanceID()];
    // The owner is compared as well as the version, so an entry left under the same id by another
    // mesh is not taken for this one.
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
    // Eight floats per vertex: position at 0, normal at 3, texture coordinate at 6, matching the
    // attribute offsets below. Vertices beyond the end of a shorter normal or uv array get an up
    // normal or a zero coordinate.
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
        // `first` counts indices, not bytes: sub-meshes of 6 and 3 indices become {0, 6} and {6,
        // 3}. Index values are copied unshifted, as all sub-meshes share the one vertex buffer.
        g.subMeshes.push_back({static_cast<GLsizei>(indices.size()), static_cast<GLsizei>(tri.size())});
        indices.insert(indices.end(), tri.begin(), tri.end());
    }
    // The vertex array must be bound first: it records the element buffer binding and, through
    // each glVertexAttribPointer call, the vertex buffer.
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
    // A mat4 fills four attribute slots, here 3 to 6, the scene shader's aModel0 to aModel3.
    // Divisor 1 moves them on once per instance instead of per vertex.
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(3 + c);
        glVertexAttribDivisor(3 + c, 1);
    }
    // Unbound so that a later element buffer binding cannot replace this mesh's.
    glBindVertexArray(0);
    return g;
}

// Create runs before the version is compared, so a change it makes to the version is already seen.
// The returned reference lasts until CollectGarbage drops the entry.
gl::Target& GlBackend::Impl::TargetFor(RenderTexture& rt) {
    rt.Create();
    gl::Target& t = renderTargets[rt.GetInstanceID()];
    if (t.fbo && t.version == rt.version() && t.owner.get() == &rt) return t;
    // Depth as a texture, so light shafts can read it in place.
    gl::BuildTarget(t, rt.width(), rt.height(), rt.depth() > 0, true);
    t.version = rt.version();
    t.owner = &rt;
    return t;
}

// Returns a name to sample from. A null texture gives white, which leaves a multiplied colour
// unchanged. An upload rebinds the active unit's 2D texture, so callers bind the result
// themselves. Anything but a RenderTexture is cast unchecked and must be a Texture2D.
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
    // GL reads width × height × 4 bytes from the pixel array, 8192 for a 64 × 32 texture, so it
    // must hold at least that many.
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

// Erasing ends the references MeshFor and TargetFor hand out, so this must not run while one is in
// use. The GPU structs have no destructors that free GL objects; each is deleted by hand before
// its entry goes.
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
    // At least one pixel each way, since a zero-sized attachment is incomplete. A 1920 × 1080
    // screen at scale 0.5 gives 960 × 540.
    int w = Mathf::Max(1, Mathf::RoundToInt(screenW * QualitySettings::effectiveResolutionScale()));
    int h = Mathf::Max(1, Mathf::RoundToInt(screenH * QualitySettings::effectiveResolutionScale()));
    int samples = Mathf::Min(QualitySettings::activeAntiAliasing(), maxSamples);
    // Tests single.fbo because scene.fbo stays 0 without multisampling.
    if (scene.single.fbo && scene.width == w && scene.height == h && scene.samples == samples) return;
    glDeleteFramebuffers(1, &scene.fbo);
    GLuint rbs[] = {scene.msColor, scene.msDepth};
    glDeleteRenderbuffers(2, rbs);
    gl::DestroyTarget(scene.single);
    // Clears the freed names: after a change from 4 samples to 0, scene.fbo must not keep a
    // deleted one. The deletes above ignore zeros, so the first call needs no special case.
    scene = {};
    scene.width = w;
    scene.height = h;
    scene.samples = samples;
    // `single` needs its own depth only when cameras draw straight into it; with multisampling
    // they test against msDepth.
    gl::BuildTarget(scene.single, w, h, samples == 0, true);
    if (samples > 0) {
        glGenFramebuffers(1, &scene.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
        glGenRenderbuffers(1, &scene.msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, scene.msColor);
        // Colour and depth must have the same sample count for a complete frame buffer, and the
        // colour format equals that of `single`, as a multisample resolve in ES requires.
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

}  // namespace engine
