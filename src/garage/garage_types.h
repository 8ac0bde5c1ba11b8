// The garage library's part of the composition root's one registration list.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace citybus::garage {

// The garage's components under their own names.
void RegisterGarageTypes(engine::TypeRegistry& types);

}  // namespace citybus::garage
