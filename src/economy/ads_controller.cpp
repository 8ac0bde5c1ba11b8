/*
 * Keeps one rewarded advert object per slot and passes an earned reward to whoever asked for it.
 * Loading a slot creates the advert, attaches its handlers and sends the request; showing it first
 * stores the requester's callback, then hands over to the network. From there control comes back
 * through events: closing refills the slot, and earning the reward consumes the callback. The two
 * events share no state, so they may arrive in either order.
 */
#include "economy/ads_controller.h"

#include "platform/ads/ads.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace Orvane::Controllers {

using engine::ads::Advert;
using engine::ads::Reward;
using engine::ads::RewardedAd;

namespace {

// Asked at run time on every call, so both sets of ids are compiled in on every platform.
bool TargetsIos() { return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer; }

}  // namespace

AdsController::AdsController() = default;
AdsController::~AdsController() = default;

void AdsController::Reflect(engine::Reflector<AdsController>& r) {
    // The registered names are separate text, so renaming a member leaves the name it is
    // registered under unchanged.
    r.Field("androidAdMobAppId", &AdsController::androidAdMobAppId)
        .Field("iosAdMobAppId", &AdsController::iosAdMobAppId)
        .Field("androidBannerAdUnitID", &AdsController::androidBannerAdUnitID)
        .Field("iosBannerAdUnitID", &AdsController::iosBannerAdUnitID)
        .Field("androidInterstitialAdUnitID", &AdsController::androidInterstitialAdUnitID)
        .Field("iosInterstitialAdUnitID", &AdsController::iosInterstitialAdUnitID)
        .Field("androidRewardedAdUnitID", &AdsController::androidRewardedAdUnitID)
        .Field("iosRewardedAdUnitID", &AdsController::iosRewardedAdUnitID);
}

const std::string& AdsController::AppId() const { return TargetsIos() ? iosAdMobAppId : androidAdMobAppId; }
const std::string& AdsController::BannderAdUnitId() const {
    return TargetsIos() ? iosBannerAdUnitID : androidBannerAdUnitID;
}
const std::string& AdsController::InterstitialAdUnitId() const {
    return TargetsIos() ? iosInterstitialAdUnitID : androidInterstitialAdUnitID;
}
const std::string& AdsController::RewardedAdUnitId() const {
    return TargetsIos() ? iosRewardedAdUnitID : androidRewardedAdUnitID;
}

void AdsController::Awake() {
    if (instance_) {
        // Deferred: this newcomer gets no Start, so it never touches the network.
        engine::Destroy(&gameObject());
        return;
    }
    instance_ = this;
    engine::DontDestroyOnLoad(&gameObject());
}

// Initialize comes before the loads, which go through the same network. The three slots share one
// unit id, yet each has its own advert object, so showing one does not use up another.
void AdsController::Start() {
    engine::ads::MobileAds::Initialize(AppId());
    LoadRewardedAd(Slot::Car);
    LoadRewardedAd(Slot::Damage);
    LoadRewardedAd(Slot::Fuel);
}

void AdsController::OnDestroy() {
    // A rejected newcomer is destroyed too; without this test its end would clear the reference to
    // the controller that stays.
    if (instance_.get() == this) instance_.reset();
}

// Returns the slot's own pointer by reference, so that LoadRewardedAd can replace the advert in
// place. Fuel leaves the switch and takes the final return, which gives every path a value.
std::shared_ptr<RewardedAd>& AdsController::SlotAd(Slot slot) {
    switch (slot) {
        case Slot::Car: return carRewardedAd_;
        case Slot::Damage: return damageRewardedAd_;
        case Slot::Fuel: break;
    }
    return fuelRewardedAd_;
}

const std::shared_ptr<RewardedAd>& AdsController::SlotAd(Slot slot) const {
    // Reuses the switch above. The cast changes nothing, since that overload only picks a member
    // and the result is const again here.
    return const_cast<AdsController*>(this)->SlotAd(slot);
}

void AdsController::LoadRewardedAd(Slot slot) {
    // The previous advert of the slot is let go, not destroyed: the network still holds it while
    // it has events to deliver (a reward reported after the close, say).
    std::shared_ptr<RewardedAd>& ad = SlotAd(slot);
    ad = RewardedAd::Create(RewardedAdUnitId());
    // Owner-scoped: nothing reaches a destroyed controller.
    ad->OnAdLoaded.Add(this, [this](Advert& sender) { OnRewardedAdLoaded(sender); });
    // The close handler differs per slot because the event passes only the advert, not the slot to
    // refill.
    switch (slot) {
        case Slot::Car: ad->OnAdClosed.Add(this, [this](Advert& s) { OnCarRewardedAdClosed(s); }); break;
        case Slot::Damage: ad->OnAdClosed.Add(this, [this](Advert& s) { OnDamageRewardedAdClosed(s); }); break;
        case Slot::Fuel: ad->OnAdClosed.Add(this, [this](Advert& s) { OnFuelRewardedAdClosed(s); }); break;
    }
    ad->OnUserEarnedReward.Add(this, [this](RewardedAd& sender, const Reward& r) { OnUserEarnedReward(sender, r); });
    // Requested last, with every handler already attached, so an event raised during the call is
    // not missed.
    ad->LoadAd(engine::ads::AdRequest::Builder().Build());
}

bool AdsController::IsLoaded(Slot slot) const {
    const std::shared_ptr<RewardedAd>& ad = SlotAd(slot);
    return ad && ad->IsLoaded();
}

bool AdsController::IsCarRewardedAdLoaded() const { return IsLoaded(Slot::Car); }
bool AdsController::IsDamageRewardedAdLoaded() const { return IsLoaded(Slot::Damage); }
bool AdsController::IsFuelRewardedAdLoaded() const { return IsLoaded(Slot::Fuel); }

void AdsController::Show(Slot slot, engine::Component& owner, RewardCallback callback) {
    // Tested before anything is stored, so a request for an advert that is not ready leaves an
    // earlier requester's callback in place.
    if (!IsLoaded(slot)) return;
    // Stored before the advert opens, so that a reward finds it however early it comes. If the
    // player closes the advert without earning anything, it stays here until the next successful
    // Show replaces it.
    rewardedAdCallback_ = std::make_unique<StoredCallback>(StoredCallback{&owner, std::move(callback)});
    SlotAd(slot)->Show();
}

void AdsController::ShowCarRewardedAd(engine::Component& owner, RewardCallback callback) {
    Show(Slot::Car, owner, std::move(callback));
}
void AdsController::ShowDamageRewardedAd(engine::Component& owner, RewardCallback callback) {
    Show(Slot::Damage, owner, std::move(callback));
}
void AdsController::ShowFuelRewardedAd(engine::Component& owner, RewardCallback callback) {
    Show(Slot::Fuel, owner, std::move(callback));
}

void AdsController::OnRewardedAdLoaded(Advert&) { engine::Debug::Log("OnRewardedAdLoaded event received"); }

void AdsController::OnCarRewardedAdClosed(Advert&) {
    // Puts a fresh advert in the slot for the next request. The stored callback is left alone,
    // because the reward may be reported after the close.
    LoadRewardedAd(Slot::Car);
    engine::Debug::Log("OnRewardedAdClosed event received");
}
void AdsController::OnDamageRewardedAdClosed(Advert&) {
    LoadRewardedAd(Slot::Damage);
    engine::Debug::Log("OnRewardedAdClosed event received");
}
void AdsController::OnFuelRewardedAdClosed(Advert&) {
    LoadRewardedAd(Slot::Fuel);
    engine::Debug::Log("OnRewardedAdClosed event received");
}

void AdsController::OnUserEarnedReward(RewardedAd&, const Reward& reward) {
    // Taken out before the call: a callback that throws, or that asks for another advert, must
    // neither run again on the next reward nor have its successor's callback cleared under it.
    std::unique_ptr<StoredCallback> callback = std::move(rewardedAdCallback_);
    if (callback) {
        // The owner is looked up only now, since it may have gone while the advert was playing.
        // The callback itself is tested as well: calling an empty std::function throws.
        engine::Component* owner = callback->owner.get();
        // Destroy is deferred; an owner marked for destruction gets no more calls already.
        if (owner && !owner->isDestroyed() && !owner->gameObject().isDestroyed() && callback->call)
            callback->call(reward);
    }
    // Logged for each reward, including one whose callback was missing or dropped.
    engine::Debug::Log("OnRewardedAdRewarded event received for " + engine::Format::Double(reward.amount) + " " +
                       reward.type);
}

}  // namespace Orvane::Controllers
