/*
 * Enters the shop's purchase controller, product button and screen in the caller's registry, each
 * under its class name without the namespace.
 */
#include "economy/shop_types.h"

#include "economy/iap_controller.h"
#include "economy/iap_product_button.h"
#include "economy/shop_screen.h"
#include "platform/core/reflect.h"

namespace Orvane::Controllers {

void RegisterShopTypes(engine::TypeRegistry& types) {
    types.Register<IAPController>("IAPController");
    types.Register<Orvane::UI::IAPProductButton>("IAPProductButton");
    types.Register<Orvane::UI::ShopScreen>("ShopScreen");
}

}  // namespace Orvane::Controllers
