// GLSL 3.30 sources of the OpenGL backend's programs.
#pragma once

namespace engine::gl_shaders {

// Scene: one vertex shader; the fragment shader is built per kind with UNLIT, SELF_ILLUM or
// MIRROR defined.
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthFragment;
// Full-screen passes: a triangle from gl_VertexID with vUv over 0…1.
extern const char* const kFullscreenVertex;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kBrightFragment;
extern const char* const kBlurFragment;
extern const char* const kShaftMaskFragment;
extern const char* const kRadialBlurFragment;
extern const char* const kAddFragment;
extern const char* const kEdgeSmoothFragment;
extern const char* const kMapViewFragment;
// Interface quads in window pixels.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::gl_shaders
