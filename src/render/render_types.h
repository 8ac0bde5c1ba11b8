// The rendering effects' part of the composition root's one registration list.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace citybus::render {

// MirrorReflection under its own name.
void RegisterRenderEffectTypes(engine::TypeRegistry& types);

}  // namespace citybus::render
