// The shop's part of the composition root's one registration list.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace Orvane::Controllers {

// IAPController, IAPProductButton and ShopScreen, under their own names.
void RegisterShopTypes(engine::TypeRegistry& types);

}  // namespace Orvane::Controllers
