// The game's rewarded adverts: one per reward on offer (a free vehicle in the showroom, a free
// repair and a free full tank on the fuel panel), kept loaded and shown on request, calling back
// the requester once the player has earned the reward.
//
// First wins: the first controller keeps Instance() and survives scene loads; a later one destroys
// its own object. Before its first frame it initialises the network and loads the car, damage and
// fuel slots in that order. A slot is reloaded only when its advert closes; a load that fails is
// never retried, so that slot stays empty for the rest of the run.
//
// One reward callback serves all three slots. Showing a second advert before the first one's reward
// arrives replaces the first requester's callback; each reward calls at most one callback, once.
// A callback is stored with its owner, because the controller outlives scenes and the components
// that ask for adverts do not: a callback whose owner has been destroyed is dropped uncalled.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine::ads {
class Advert;
class RewardedAd;
struct Reward;
}  // namespace engine::ads

namespace Orvane::Controllers {

class AdsController : public engine::Component {
public:
    using RewardCallback = std::function<void(const engine::ads::Reward&)>;

    AdsController();
    ~AdsController() override;

    // The live controller, or null.
    static AdsController* Instance() { return instance_.get(); }

    // Scene values. The unit ids default to the empty text; the application ids have no default.
    std::string androidAdMobAppId;
    std::string iosAdMobAppId;
    std::string androidBannerAdUnitID;
    std::string iosBannerAdUnitID;
    std::string androidInterstitialAdUnitID;
    std::string iosInterstitialAdUnitID;
    std::string androidRewardedAdUnitID;
    std::string iosRewardedAdUnitID;

    // The ids of the platform the build targets: the iOS fields on Apple phones, the Android
    // fields everywhere else (desktop builds included).
    const std::string& AppId() const;
    const std::string& BannderAdUnitId() const;
    const std::string& InterstitialAdUnitId() const;
    const std::string& RewardedAdUnitId() const;

    // False while the slot has no advert object, else whether the network reports it loaded.
    bool IsCarRewardedAdLoaded() const;
    bool IsDamageRewardedAdLoaded() const;
    bool IsFuelRewardedAdLoaded() const;

    // Shows the slot's advert if it is loaded and stores `callback` for its reward, to run while
    // `owner` lives. When the slot is not loaded nothing happens and the callback is never called.
    void ShowCarRewardedAd(engine::Component& owner, RewardCallback callback);
    void ShowDamageRewardedAd(engine::Component& owner, RewardCallback callback);
    void ShowFuelRewardedAd(engine::Component& owner, RewardCallback callback);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Reflect(engine::Reflector<AdsController>& r);

private:
    enum class Slot { Car, Damage, Fuel };
    struct StoredCallback {
        engine::Ref<engine::Component> owner;
        RewardCallback call;
    };

    std::shared_ptr<engine::ads::RewardedAd>& SlotAd(Slot slot);
    const std::shared_ptr<engine::ads::RewardedAd>& SlotAd(Slot slot) const;
    void LoadRewardedAd(Slot slot);
    bool IsLoaded(Slot slot) const;
    void Show(Slot slot, engine::Component& owner, RewardCallback callback);

    void OnRewardedAdLoaded(engine::ads::Advert& sender);
    void OnCarRewardedAdClosed(engine::ads::Advert& sender);
    void OnDamageRewardedAdClosed(engine::ads::Advert& sender);
    void OnFuelRewardedAdClosed(engine::ads::Advert& sender);
    void OnUserEarnedReward(engine::ads::RewardedAd& sender, const engine::ads::Reward& reward);

    static inline engine::Ref<AdsController> instance_;

    std::shared_ptr<engine::ads::RewardedAd> carRewardedAd_;
    std::shared_ptr<engine::ads::RewardedAd> damageRewardedAd_;
    std::shared_ptr<engine::ads::RewardedAd> fuelRewardedAd_;
    std::unique_ptr<StoredCallback> rewardedAdCallback_;
};

}  // namespace Orvane::Controllers
