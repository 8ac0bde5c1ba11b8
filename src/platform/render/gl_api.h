// The OpenGL entry points the renderer uses. The desktop build loads them through libepoxy (an
// OpenGL 3.3 core context, or an OpenGL ES 3.0 one when asked); the browser build has WebGL 2,
// whose API is OpenGL ES 3.0's, linked directly. Which shading language a context speaks is read
// from the context at run time (gl::UseContextDialect), not decided by the build.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// Desktop-only state, named so that the shared code compiles; ES contexts never set it.
#ifndef GL_TEXTURE_SWIZZLE_RGBA
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
#endif
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace engine::gl {

// True when the current context is OpenGL ES (WebGL 2 reports "OpenGL ES 3.0 (WebGL 2.0)").
bool ContextIsEs();
// Reads the current context's version; call once a context is current, before shaders build.
void UseContextDialect();
// "#version 330 core" or "#version 300 es" with the precisions ES requires.
const std::string& ShaderHeader();

}  // namespace engine::gl
