// The OpenGL backend's state, shared by its scene (gl_backend.cpp) and interface (gl_ui.cpp)
// halves. Nothing outside those two files includes this.
#pragma once

#include "platform/render/gl_api.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_backend.h"
#include "platform/render/glyph_atlas.h"

namespace engine {

class Sprite;
struct SkyView;

namespace gl {

struct Program {
    GLuint id = 0;
    unsigned cameraSerial = 0;  // the camera render whose shared uniforms it holds
    std::unordered_map<std::string, GLint> locations;
    GLint Loc(const char* name);
};

struct MeshGpu {
    GLuint vao = 0, vbo = 0, ebo = 0;
    struct Range {
        GLsizei first, count;
    };
    std::vector<Range> subMeshes;
    unsigned version = 0;
    Ref<Mesh> owner;
};

struct TextureGpu {
    GLuint id = 0;
    unsigned version = 0;
    Ref<Texture> owner;
    int width = 0, height = 0;
};

// A frame buffer with a colour texture and an optional depth buffer (a render texture's, the
// post passes' and the quarter-size blur buffers).
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool depthTexture = false;
    bool hasDepth = false;
    unsigned version = 0;
    Ref<RenderTexture> owner;
};

// The screen cameras' frame buffer when it cannot be the window's own. Without multisampling
// they draw into `single`; with it into the multisampled `fbo`, resolved into `single` (colour
// only) at the end. `single`'s colour texture is then drawn over the window.
struct SceneBuffer {
    GLuint fbo = 0, msColor = 0, msDepth = 0;
    Target single;
    int width = 0, height = 0, samples = 0;
    GLuint drawFbo() const { return samples > 0 ? fbo : single.fbo; }
};

}  // namespace gl

struct GlBackend::Impl {
    Impl();
    ~Impl();

    bool ok = false;
    std::string description;
    int screenW = 1, screenH = 1;
    unsigned cameraSerial = 0;
    GLint maxSamples = 0;

    // Where screen cameras draw this frame: the window (0) or `scene`.
    bool useScene = false;
    gl::SceneBuffer scene;
    GLuint currentTargetTexture = 0;  // the texture being drawn into, never sampled meanwhile

    // By Shader::Kind (Lit, Unlit, SelfIllumin, Mirror), then shadows (none, hard, soft). The
    // shadow lookups are compiled in rather than switched by a uniform: the software rasteriser
    // runs both sides of a branch, so a switched-off lookup would still cost every fragment.
    static constexpr int kShadowVariants = 3;
    gl::Program scenePrograms[4][kShadowVariants];
    // The same programs with one camera's light counts and fog mode compiled in, built on first
    // use and kept (id 0: that build failed, the general program above stands in). Keyed by
    // SpecialKey; a scene meets a handful of light sets, so the map stays small.
    std::unordered_map<unsigned, gl::Program> specialPrograms;
    unsigned cameraLights = 0;  // the current camera's light counts and fog mode, as in SpecialKey
    gl::Program sky, bright, blur, shaftMask, radial, add, edgeMark, edgeSmooth, mapView, ui, depth;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    // The shadow map (a depth texture compared on lookup), its casters' matrices, and a 1×1
    // map that shadows nothing, bound while a camera has no shadows.
    GLuint shadowFbo = 0, shadowTexture = 0, noShadowTexture = 0, shadowInstanceVbo = 0;
    int shadowSize = 0;
    bool shadowsThisCamera = false;
    GLuint whiteTexture = 0;
    std::vector<float> instanceData;  // scratch for the matrices of one upload
    GLuint meterQuery = 0;            // a metered frame's sample counts (RenderStats::passes)

    std::unordered_map<int, gl::MeshGpu> meshes;
    std::unordered_map<int, gl::TextureGpu> textures;
    std::unordered_map<int, gl::Target> renderTargets;
    gl::Target postSource, quarterA, quarterB;

    // Interface.
    GLuint uiVao = 0, uiVbo = 0;
    struct UiVertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    std::vector<UiVertex> uiVertices;
    GLuint uiTexture = 0;  // of the vertices gathered so far
    std::unordered_map<std::string, gl::TextureGpu> spriteTextures;
    // By font name ("" is the default font); unknown names fall back to the default, once logged.
    std::unordered_map<std::string, std::unique_ptr<GlyphAtlas>> atlases;
    std::unordered_map<const GlyphAtlas::Page*, GLuint> glyphTextures;
    // Glyph page textures by name, with the coordinate of their solid block (Page::solidUv).
    std::unordered_map<GLuint, Vector2> solidUvs;

    // --- scene (gl_backend.cpp) ---
    gl::MeshGpu& MeshFor(Mesh& mesh);
    GLuint TextureFor(Texture* texture);
    gl::Target& TargetFor(RenderTexture& rt);
    void EnsureScene();
    void DrawSky(const SkyView& view, const Rect& viewport, const Rect& shaded, int targetW, int targetH);
    void DrawBatch(const CameraRenderData& data, const DrawBatch& batch, RenderStats& stats);
    void SetCameraUniforms(gl::Program& p, const CameraRenderData& data);
    gl::Program& SceneProgram(int kind, int variant);
    // Renders data.shadow's casters into the shadow map; false when there is nothing to cast.
    bool DrawShadowMap(const ShadowData& shadow, RenderStats& stats);
    void ApplyEffects(const CameraRenderData& data, GLuint fbo, const Rect& viewport, int targetW, int targetH,
                      GLuint colorTex, GLuint depthTex, RenderStats& stats);
    void CollectGarbage();

    // --- interface (gl_ui.cpp) ---
    void DrawUi(const std::vector<UiDrawItem>& items, RenderStats& stats);
    void FlushUi();
    GLuint SpriteTexture(const Sprite& sprite, int& width, int& height);
    GlyphAtlas& AtlasFor(const std::string& font);
    GLuint GlyphTexture(GlyphAtlas& atlas, int pixelSize);
};

namespace gl {
// Builds a program from the shared fragment/vertex sources with `defines` in front; logs why
// when it fails and returns 0.
GLuint BuildProgram(const char* vertex, const char* fragment, const std::string& defines, const char* name);
void DestroyTarget(Target& t);
// (Re)builds a colour-texture target of this size; depth as a texture or a render buffer.
void BuildTarget(Target& t, int width, int height, bool withDepth, bool depthAsTexture);
}  // namespace gl

}  // namespace engine
