// The full-screen interstitial advert: loaded before the first frame, loaded afresh after every
// close, and shown on request through the scene's bindings (ReklamAc).
//
// Lives with its scene; needs AdsController::Instance() for the interstitial unit id when it
// starts. A show requested before the advert has loaded waits frame by frame until it has, without
// limit (so after a failed load, until the scene goes).
//
// The ad-removal purchase ends interstitials for good. This component is the one place that asks
// the purchase record about it (AdsRemoved): once the record holds `removeAdsProductId` nothing is
// loaded or shown any more, also after a restart, and a show already waiting is dropped. Rewarded
// adverts are not affected: the player asks for those.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine::ads {
class Advert;
class InterstitialAd;
}  // namespace engine::ads

class ReklamInterstitial : public engine::Component {
public:
    ReklamInterstitial();

    // The ad-removal product's id, as the shop sells it; empty: interstitials are never removed.
    std::string removeAdsProductId;
    ~ReklamInterstitial() override;

    // With true: logs "Çalıştı" and starts ReklamiGoster by name; with false, nothing.
    void ReklamAc(bool goster);
    // Destroys the current interstitial, if any, and loads a new one. Also the closed handler, so
    // `sender` is the advert that closed, or null for the first load.
    void YeniReklamAl(engine::ads::Advert* sender);

    // The advert object, null before the first load.
    const std::shared_ptr<engine::ads::InterstitialAd>& reklamObjesi() const { return reklamObjesi_; }

    // Whether the player owns the ad-removal product.
    bool AdsRemoved() const;

    void Start() override;

    static void Reflect(engine::Reflector<ReklamInterstitial>& r);

private:
    engine::Routine ReklamiGoster();

    std::shared_ptr<engine::ads::InterstitialAd> reklamObjesi_;
};
