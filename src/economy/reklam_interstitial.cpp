#include "economy/reklam_interstitial.h"

#include "economy/ads_controller.h"
#include "economy/purchase_record.h"
#include "platform/ads/ads.h"
#include "platform/core/log.h"

ReklamInterstitial::ReklamInterstitial() = default;
ReklamInterstitial::~ReklamInterstitial() = default;

void ReklamInterstitial::Reflect(engine::Reflector<ReklamInterstitial>& r) {
    r.Field("removeAdsProductId", &ReklamInterstitial::removeAdsProductId);
    r.Method("ReklamAc", &ReklamInterstitial::ReklamAc);
    r.RoutineMethod("ReklamiGoster", &ReklamInterstitial::ReklamiGoster);
}

bool ReklamInterstitial::AdsRemoved() const {
    return !removeAdsProductId.empty() && Orvane::Controllers::PurchaseRecord::Contains(removeAdsProductId);
}

void ReklamInterstitial::Start() { YeniReklamAl(nullptr); }

void ReklamInterstitial::YeniReklamAl(engine::ads::Advert*) {
    if (AdsRemoved()) {
        if (reklamObjesi_) reklamObjesi_->Destroy();
        reklamObjesi_.reset();
        return;
    }
    Orvane::Controllers::AdsController* ads = Orvane::Controllers::AdsController::Instance();
    if (!ads) {
        engine::Debug::LogError("ReklamInterstitial on '" + name() + "' needs an AdsController; no interstitial is loaded");
        return;
    }
    // Destroying the advert whose closed event is being delivered is safe: the network keeps it
    // alive until the delivery ends and drops its remaining events.
    if (reklamObjesi_) reklamObjesi_->Destroy();
    reklamObjesi_ = engine::ads::InterstitialAd::Create(ads->InterstitialAdUnitId());
    reklamObjesi_->OnAdClosed.Add(this, [this](engine::ads::Advert& sender) { YeniReklamAl(&sender); });
    reklamObjesi_->LoadAd(engine::ads::AdRequest::Builder().Build());
}

void ReklamInterstitial::ReklamAc(bool goster) {
    if (!goster) return;
    if (AdsRemoved()) return;
    engine::Debug::Log("Çalıştı");
    StartCoroutine("ReklamiGoster");
}

engine::Routine ReklamInterstitial::ReklamiGoster() {
    for (;;) {
        // A purchase made while the show waits ends it as well.
        if (AdsRemoved()) co_return;
        // Read afresh each frame: a close in between replaces the advert object.
        if (reklamObjesi_ && reklamObjesi_->IsLoaded()) {
            reklamObjesi_->Show();
            co_return;
        }
        co_await engine::NextFrame{};
    }
}
