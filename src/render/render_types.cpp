/*
 * Adds the mirror component to the caller's type registry under a fixed string name.
 */
#include "render/render_types.h"

#include "platform/core/reflect.h"
#include "render/mirror_reflection.h"

namespace citybus::render {

void RegisterRenderEffectTypes(engine::TypeRegistry& types) { types.Register<MirrorReflection>("MirrorReflection"); }

}  // namespace citybus::render
