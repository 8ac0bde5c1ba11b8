/*
 * Simulates an advert network inside the engine: loads finish after a configured delay, and a
 * shown advert counts down on a panel. LoadAd and Show hand the advert to the shared NetworkState,
 * which moves it from Idle through Loading, Loaded and Showing back to Idle; Destroy ends that
 * cycle for good. State changes happen immediately, but events go into a queue that OnFrameUpdate
 * empties after advancing loads and the countdown. Game handlers therefore run outside those walks
 * and may load, show or destroy adverts.
 */
#include "platform/ads/ads.h"

#include <deque>
#include <optional>

#include "platform/ads/ads_internal.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace engine::ads {

namespace {

// The network that LoadAd, Show, Destroy and Initialize look up through Current; null while none
// runs.
AdNetwork* currentNetwork = nullptr;

// Frame times are floats; a countdown of whole frames must not miss its end by a rounding error.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

// ---- the network's state ---------------------------------------------------------------------------

struct NetworkState : std::enable_shared_from_this<NetworkState> {
    Engine* engine = nullptr;
    AdsConfig config;
    // Outcomes set through ScriptLoads, used up from the front before the fill rate is consulted.
    std::deque<AdNetwork::LoadOutcome> script;
    int loadsStarted = 0;
    std::string applicationId;

    // Shares ownership of the advert, so it survives until its load ends even if the game lets go
    // of it.
    struct Loading {
        std::shared_ptr<Advert> ad;
        double remaining;
    };
    std::vector<Loading> loading;

    struct Showing {
        std::shared_ptr<Advert> ad;
        double remaining;
        bool completed = false;
        bool rewardHeld = false;  // earned, to be reported after the close
        detail::AdPanel panel;
    };
    // Holds a value exactly while an advert is on screen; Show checks it so that two never
    // overlap.
    std::optional<Showing> showing;

    enum class What { Loaded, Closed, Rewarded };
    struct Queued {
        std::shared_ptr<Advert> ad;
        What what;
        Reward reward;
    };
    std::vector<Queued> queue;

    // A scripted outcome wins over the configured rate. Rates of 1 and above or 0 and below are
    // settled without drawing a random number; with 0.3, a draw of 0.2 fills and 0.5 does not.
    bool DecideFill() {
        if (!script.empty()) {
            AdNetwork::LoadOutcome o = script.front();
            script.pop_front();
            return o == AdNetwork::LoadOutcome::Fill;
        }
        if (config.fillRate >= 1) return true;
        if (config.fillRate <= 0) return false;
        return Random::value() < config.fillRate;
    }

    void StartLoad(Advert& ad) {
        ad.state_ = Advert::State::Loading;
        ++loadsStarted;
        loading.push_back({ad.self_.lock(), config.loadDelaySeconds});
    }

    void AdvanceLoads(double dt) {
        // Loads only start from game code and event handlers, never during this walk.
        for (auto& l : loading) {
            if (l.ad->state_ != Advert::State::Loading) continue;  // destroyed meanwhile
            l.remaining -= dt;
            if (l.remaining > kTimeEpsilon) continue;
            if (DecideFill()) {
                l.ad->state_ = Advert::State::Loaded;
                // The state is already Loaded here, so Show works from now on; the event itself
                // waits for Deliver.
                queue.push_back({l.ad, What::Loaded, {}});
            } else {
                Debug::Log("[ads] no fill for unit '" + l.ad->adUnitId() + "'");
                // Without a fill the advert returns to Idle and no event is raised; it may be
                // loaded again.
                l.ad->state_ = Advert::State::Idle;
            }
        }
        // Removal waits until the walk is over, since erasing inside it would invalidate the
        // iteration. It drops loaded, unfilled and destroyed entries alike.
        std::erase_if(loading, [](const Loading& l) { return l.ad->state_ != Advert::State::Loading; });
    }

    void Open(Advert& ad) {
        ad.state_ = Advert::State::Showing;
        showing.emplace(Showing{ad.self_.lock(), config.advertSeconds, false, false, {}});
        std::weak_ptr<NetworkState> weak = weak_from_this();
        Advert* raw = &ad;
        // The button's callback may outlive the network, so it holds a weak pointer and does
        // nothing once the state is gone. The raw advert pointer is only compared, never
        // dereferenced.
        showing->panel = detail::AdPanel::Open(ad.kind() == Advert::Kind::Rewarded, [weak, raw] {
            // A click can only close the advert its own panel shows.
            if (auto s = weak.lock(); s && s->showing && s->showing->ad.get() == raw) s->Close();
        });
        // Shows the full duration immediately instead of leaving the countdown blank until the
        // next update.
        showing->panel.SetRemaining(showing->remaining);
    }

    // Counts down once. After completion the panel stays up until Close runs, either from the
    // button, CloseShowing or the closeWhenFinished setting.
    void AdvanceShow(double dt) {
        if (!showing || showing->completed) return;
        showing->remaining = std::max(0.0, showing->remaining - dt);
        if (showing->remaining <= kTimeEpsilon) {
            showing->remaining = 0;
            showing->completed = true;
            if (showing->ad->kind() == Advert::Kind::Rewarded) {
                // The reward is earned at the end of the countdown, and the setting decides its
                // place: held, it is queued after Closed; otherwise it is queued here, ahead of
                // Closed. Closing before the end earns none.
                if (config.rewardAfterClose) showing->rewardHeld = true;
                else queue.push_back({showing->ad, What::Rewarded, config.reward});
            }
            showing->panel.SetCompleted(showing->ad->kind() == Advert::Kind::Rewarded);
            if (config.closeWhenFinished) {
                Close();
                // Close has emptied showing, so nothing may touch it after this point.
                return;
            }
        } else {
            showing->panel.SetRemaining(showing->remaining);
        }
    }

    // The user closed the advert.
    void Close() {
        // Requires an advert on screen. The advert and the flag are copied out first because the
        // reset below destroys the record that holds them.
        std::shared_ptr<Advert> ad = showing->ad;
        const bool rewardHeld = showing->rewardHeld;
        showing->panel.Close();
        showing.reset();
        // Set to Idle before the event is delivered, which allows an OnAdClosed handler to call
        // LoadAd straight away.
        ad->state_ = Advert::State::Idle;
        queue.push_back({ad, What::Closed, {}});
        if (rewardHeld) queue.push_back({ad, What::Rewarded, config.reward});
    }

    // Destroy of the advert on screen: the panel goes, nothing is reported.
    void Drop(Advert& ad) {
        // Compares identity, so destroying one advert cannot take down the panel of another.
        if (showing && showing->ad.get() == &ad) {
            showing->panel.Close();
            showing.reset();
        }
    }

    void Deliver() {
        // Handlers may queue more (a reload that fills at once); those wait for the next frame.
        std::vector<Queued> batch = std::move(queue);
        // Leaves an empty queue for whatever the handlers add while the batch is walked. The batch
        // shares ownership of its adverts, so one released by its own handler lives until the walk
        // ends.
        queue.clear();
        for (auto& q : batch) {
            // Also checked per event: a handler may destroy the advert that raised it.
            if (q.ad->state_ == Advert::State::Destroyed) continue;
            switch (q.what) {
                case What::Loaded: q.ad->OnAdLoaded.Raise(*q.ad); break;
                case What::Closed: q.ad->OnAdClosed.Raise(*q.ad); break;
                case What::Rewarded: {
                    // The cast holds because Rewarded is queued only for adverts whose kind is
                    // Rewarded.
                    auto& rewarded = static_cast<RewardedAd&>(*q.ad);
                    rewarded.OnUserEarnedReward.Raise(rewarded, q.reward);
                    break;
                }
            }
        }
    }
};

// ---- adverts ------------------------------------------------------------------------------------------

Advert::~Advert() = default;

void Advert::LoadAd(const AdRequest&) {
    // Refuses a second load while one is running, while a loaded advert waits to be shown and
    // while it is on screen. A destroyed advert never becomes idle again.
    if (state_ != State::Idle) {
        Debug::LogWarning("[ads] LoadAd ignored for unit '" + adUnitId_ + "': the advert is not idle");
        return;
    }
    AdNetwork* network = AdNetwork::Current();
    if (!network) {
        Debug::LogWarning("[ads] no advert network runs; the advert for unit '" + adUnitId_ + "' will not load");
        return;
    }
    network->state_->StartLoad(*this);
}

void Advert::Show() {
    // Calls before the load has finished, or a second call for the same load, are ignored
    // silently.
    if (state_ != State::Loaded) return;
    AdNetwork* network = AdNetwork::Current();
    if (!network) return;
    if (network->state_->showing) {
        Debug::LogWarning("[ads] advert for unit '" + adUnitId_ + "' not shown: another advert is on screen");
        return;
    }
    network->state_->Open(*this);
}

void Advert::Destroy() {
    // Repeated calls do nothing. Events still queued for the advert are skipped by Deliver because
    // of the Destroyed state.
    if (state_ == State::Destroyed) return;
    if (state_ == State::Showing)
        if (AdNetwork* network = AdNetwork::Current()) network->state_->Drop(*this);
    state_ = State::Destroyed;
    OnAdLoaded.Clear();
    OnAdClosed.Clear();
    if (kind_ == Kind::Rewarded) static_cast<RewardedAd*>(this)->OnUserEarnedReward.Clear();
}

std::shared_ptr<RewardedAd> RewardedAd::Create(std::string adUnitId) {
    std::shared_ptr<RewardedAd> ad(new RewardedAd(std::move(adUnitId)));
    // Lets the network obtain shared ownership from a plain reference through self_.lock(); being
    // weak, it does not keep the advert alive by itself.
    ad->self_ = ad;
    return ad;
}

std::shared_ptr<InterstitialAd> InterstitialAd::Create(std::string adUnitId) {
    std::shared_ptr<InterstitialAd> ad(new InterstitialAd(std::move(adUnitId)));
    ad->self_ = ad;
    return ad;
}

void MobileAds::Initialize(const std::string& appId) {
    AdNetwork* network = AdNetwork::Current();
    if (!network) {
        Debug::LogWarning("[ads] no advert network runs; adverts will not load");
        return;
    }
    if (appId.empty()) Debug::LogWarning("[ads] initialised with an empty application id");
    // Only records the id, even an empty one; LoadAd does not depend on it.
    network->state_->applicationId = appId;
}

// ---- the system -------------------------------------------------------------------------------------

AdNetwork::AdNetwork(Engine& engine, AdsConfig config) : engine_(engine), state_(std::make_shared<NetworkState>()) {
    state_->engine = &engine;
    state_->config = std::move(config);
    engine_.AddSystem(this);
    currentNetwork = this;
}

AdNetwork::~AdNetwork() {
    // Adverts may outlive the network, so those showing or loading go back to Idle and can be
    // loaded by a later network. No events are raised for them.
    if (state_->showing) {
        state_->showing->panel.CloseNow();
        state_->showing->ad->state_ = Advert::State::Idle;
    }
    for (auto& l : state_->loading)
        if (l.ad->state_ == Advert::State::Loading) l.ad->state_ = Advert::State::Idle;
    engine_.RemoveSystem(this);
    // A network created later may already have taken this place, and must keep it.
    if (currentNetwork == this) currentNetwork = nullptr;
}

AdNetwork* AdNetwork::Current() { return currentNetwork; }

const AdsConfig& AdNetwork::config() const { return state_->config; }
// A load or show already begun keeps the time it started with, while the fill rate, reward and
// closing options are read when they are needed and so change at once.
void AdNetwork::SetConfig(AdsConfig config) { state_->config = std::move(config); }
void AdNetwork::ScriptLoads(std::vector<LoadOutcome> outcomes) {
    state_->script.insert(state_->script.end(), outcomes.begin(), outcomes.end());
}
size_t AdNetwork::scriptedLoadsLeft() const { return state_->script.size(); }
int AdNetwork::loadsStarted() const { return state_->loadsStarted; }
const std::string& AdNetwork::applicationId() const { return state_->applicationId; }

Advert* AdNetwork::showing() const { return state_->showing ? state_->showing->ad.get() : nullptr; }
float AdNetwork::remainingSeconds() const {
    return state_->showing ? static_cast<float>(state_->showing->remaining) : 0.0f;
}
GameObject* AdNetwork::panel() const { return state_->showing ? state_->showing->panel.root() : nullptr; }

// Has the same effect as a click on the panel's button: Closed is queued, and a countdown cut
// short gives no reward. Returns false when nothing is on screen.
bool AdNetwork::CloseShowing() {
    if (!state_->showing) return false;
    state_->Close();
    return true;
}

void AdNetwork::OnFrameUpdate(float) {
    // Adverts run on the wall clock: the game's time scale does not stop them.
    const double dt = engine_.time().unscaledDeltaTime;
    // Delivery comes last, so what the two walks queue is reported in the same frame. A close
    // clicked between updates is reported at the next one.
    state_->AdvanceLoads(dt);
    state_->AdvanceShow(dt);
    state_->Deliver();
}

}  // namespace engine::ads
