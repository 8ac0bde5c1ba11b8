/*
 * Adds four component types to the registry it is given, each under its bare class name without a
 * namespace, so BuyGasUI and the global banner are registered alike.
 */
#include "economy/ads_types.h"

#include "economy/ads_controller.h"
#include "economy/banner.h"
#include "economy/buy_gas_ui.h"
#include "economy/reklam_interstitial.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace Orvane::Controllers {

void RegisterAdsTypes(engine::TypeRegistry& types) {
    types.Register<AdsController>("AdsController");
    types.Register<ReklamInterstitial>("ReklamInterstitial");
    types.Register<banner>("banner");
    types.Register<Orvane::UI::BuyGasUI>("BuyGasUI");
}

}  // namespace Orvane::Controllers
