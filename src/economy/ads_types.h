// The advert and fuel-panel part of the composition root's one registration list.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace Orvane::Controllers {

// AdsController, ReklamInterstitial, banner and BuyGasUI, under their own names.
void RegisterAdsTypes(engine::TypeRegistry& types);

}  // namespace Orvane::Controllers
