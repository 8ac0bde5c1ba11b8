// The advert network: a local stand-in for a mobile ads SDK, with the same calls and the same
// event sequences the game relies on.
//
//   MobileAds::Initialize(appId);
//   auto ad = RewardedAd::Create(unitId);
//   ad->OnAdLoaded.Add(this, [this](Advert&) { ... });          // owner-scoped: see event.h
//   ad->OnUserEarnedReward.Add(this, [this](RewardedAd&, const Reward& r) { ... });
//   ad->LoadAd(AdRequest::Builder().Build());
//   ...
//   if (ad->IsLoaded()) ad->Show();
//
// An advert goes Idle → Loading → Loaded → Showing → Idle again (a new LoadAd is needed after
// each show). A load takes the configured delay and then either fills (OnAdLoaded) or fails; a
// failed load is reported to nobody and the advert is simply Idle again. Showing opens a
// full-screen panel over everything with the advert's length counting down and a close control.
// A rewarded advert earns its reward when the countdown completes; closing earlier earns none.
// Every close raises OnAdClosed; the reward event comes before it, or right after it when the
// configuration says so.
//
// Events never run inside the call that caused them: the network queues them and AdNetwork, an
// engine system, delivers them on the main thread in the frame's update phase, after routines. So
// a handler may freely load, show or destroy adverts, including the one that raised the event.
// Timing uses unscaled time: adverts load and play while the game stands at time scale 0.
//
// Ownership: game code holds adverts by shared_ptr; the network holds the ones it is loading or
// showing and those with undelivered events, so an advert dropped mid-load or mid-show still
// finishes cleanly (its events reach only subscribers whose owners are alive). Destroy ends an
// advert for good: a pending load is dropped, an open panel closes without events, and nothing
// queued for it is delivered.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/event.h"

namespace engine {
class GameObject;
}

namespace engine::ads {

// What a rewarded advert pays: a type and an amount, both from the configuration.
struct Reward {
    std::string type;
    double amount = 0;
};

// A request for an advert. Only the default request exists: no targeting, no extras.
class AdRequest {
public:
    class Builder {
    public:
        AdRequest Build() const { return AdRequest(); }
    };

private:
    AdRequest() = default;
};

// How the stand-in behaves; read from config/ads.json.
struct AdsConfig {
    // Seconds from LoadAd to the outcome of the load.
    float loadDelaySeconds = 2;
    // Share of loads that fill, 0…1; the rest fail silently.
    float fillRate = 1;
    // Length of an advert's countdown in seconds; 0 completes at the first frame it shows.
    float advertSeconds = 5;
    // Close the panel as soon as the countdown completes (headless runs, where nobody clicks).
    bool closeWhenFinished = false;
    // Report an earned reward only after the closed event, as some networks do; by default it is
    // reported the moment the countdown completes.
    bool rewardAfterClose = false;
    Reward reward{"Reward", 1};
};

// Reads the configuration file. With `headless`, the file's "headless" object overrides the
// top-level values. A missing or unreadable file, or a bad value, is logged with the file and the
// key, and the default is used for it.
AdsConfig LoadAdsConfig(const std::string& path, bool headless);

class AdNetwork;
struct NetworkState;

class Advert {
public:
    enum class State { Idle, Loading, Loaded, Showing, Destroyed };
    enum class Kind { Rewarded, Interstitial };

    virtual ~Advert();
    Advert(const Advert&) = delete;
    Advert& operator=(const Advert&) = delete;

    const std::string& adUnitId() const { return adUnitId_; }
    Kind kind() const { return kind_; }
    State state() const { return state_; }

    // Starts loading when Idle; ignored (with a warning) in any other state, or without a network.
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return state_ == State::Loaded; }
    // Opens the advert when loaded. Ignored when not loaded; refused with a warning while another
    // advert is on screen (this one stays loaded).
    void Show();
    // Ends the advert for good; see the header comment.
    void Destroy();

    // Raised with the advert itself as the sender.
    Event<void(Advert&)> OnAdLoaded;
    Event<void(Advert&)> OnAdClosed;

protected:
    Advert(Kind kind, std::string adUnitId) : kind_(kind), adUnitId_(std::move(adUnitId)) {}
    // Set by Create: the network keeps what it works on alive through it.
    std::weak_ptr<Advert> self_;

private:
    friend class AdNetwork;
    friend struct NetworkState;

    Kind kind_;
    std::string adUnitId_;
    State state_ = State::Idle;
};

class RewardedAd final : public Advert {
public:
    static std::shared_ptr<RewardedAd> Create(std::string adUnitId);

    Event<void(RewardedAd&, const Reward&)> OnUserEarnedReward;

private:
    explicit RewardedAd(std::string adUnitId) : Advert(Kind::Rewarded, std::move(adUnitId)) {}
};

class InterstitialAd final : public Advert {
public:
    static std::shared_ptr<InterstitialAd> Create(std::string adUnitId);

private:
    explicit InterstitialAd(std::string adUnitId) : Advert(Kind::Interstitial, std::move(adUnitId)) {}
};

class MobileAds {
public:
    // Records the application id with the running network. Adverts load with or without it (the
    // network starts itself on the first load, as the mobile SDKs do); an empty id is a warning.
    static void Initialize(const std::string& appId);
};

// The network itself: timers, fill decisions, the panel and the event queue. Owned by its creator,
// which adds it to the engine (done here) and keeps it until before the engine goes; the newest
// network is the current one that adverts use.
class AdNetwork : public EngineSystem {
public:
    enum class LoadOutcome { Fill, NoFill };

    AdNetwork(Engine& engine, AdsConfig config);
    ~AdNetwork() override;
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    static AdNetwork* Current();

    const AdsConfig& config() const;
    void SetConfig(AdsConfig config);
    // Outcomes for the next loads to finish, in order; after them the fill rate decides again.
    void ScriptLoads(std::vector<LoadOutcome> outcomes);
    size_t scriptedLoadsLeft() const;
    // Loads started since the network was made (tests observe retries by it).
    int loadsStarted() const;
    // The id of the last Initialize, empty before.
    const std::string& applicationId() const;

    // The advert on screen, or null.
    Advert* showing() const;
    // Seconds left on the advert's countdown (0 when none shows or it has completed).
    float remainingSeconds() const;
    // The panel's root object while an advert shows, else null.
    GameObject* panel() const;
    // What the panel's close control does; false when nothing shows.
    bool CloseShowing();

    // Advances loads and the countdown by the frame's unscaled time, then delivers the queued
    // events (those a handler queues wait for the next frame).
    void OnFrameUpdate(float deltaTime) override;

private:
    friend class Advert;
    friend class MobileAds;

    Engine& engine_;
    std::shared_ptr<NetworkState> state_;
};

}  // namespace engine::ads
