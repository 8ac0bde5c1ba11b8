/*
 * Plays the part of an app store inside the engine, with products, prices and failures taken from
 * a StoreConfig. Initialize starts a countdown, after which the requested products are matched
 * against the catalogue; a purchase then goes through checks, the confirmation panel, a receipt
 * for non-consumables and a delivery to the listener. Listener callbacks are not made directly but
 * put in a queue that OnFrameUpdate empties once a frame. Each carries the generation of the
 * Initialize it belongs to, and a paid purchase that cannot be delivered is kept in memory for the
 * next initialisation.
 */
#include "platform/store/store.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/application.h"
#include "platform/core/atomic_file.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/prefs.h"
#include "platform/store/store_internal.h"

namespace engine::store {

namespace {

// The service constructed last. It is not owned here; the service's destructor clears it.
StoreService* currentService = nullptr;

// Subtracting frame times can leave a tiny remainder such as 1e-9, which would otherwise cost one
// more frame of waiting.
constexpr double kTimeEpsilon = 1e-6;

bool OnApplePlatform() {
    const RuntimePlatform p = Application::platform();
    return p == RuntimePlatform::IPhonePlayer || p == RuntimePlatform::OSXPlayer;
}

}  // namespace

// ---- names --------------------------------------------------------------------------------------

const char* ToString(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable: return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown: return "AppNotKnown";
    }
    return "Unknown";
}

const char* ToString(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
        case PurchaseFailureReason::UserCancelled: return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
        case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
        case PurchaseFailureReason::Unknown: return "Unknown";
    }
    return "Unknown";
}

std::optional<InitializationFailureReason> InitializationFailureFromString(std::string_view name) {
    // A new reason has to be added to this list as well as to ToString, or its name is not
    // recognised.
    for (auto r : {InitializationFailureReason::PurchasingUnavailable, InitializationFailureReason::NoProductsAvailable,
                   InitializationFailureReason::AppNotKnown})
        if (name == ToString(r)) return r;
    return std::nullopt;
}

std::optional<PurchaseFailureReason> PurchaseFailureFromString(std::string_view name) {
    // Relies on the reasons being numbered from 0 without gaps and on Unknown being the last; one
    // placed after it would not be found.
    for (int i = 0; i <= static_cast<int>(PurchaseFailureReason::Unknown); ++i) {
        auto r = static_cast<PurchaseFailureReason>(i);
        if (name == ToString(r)) return r;
    }
    return std::nullopt;
}

// ---- catalogue configuration ------------------------------------------------------------------------

const Product* ProductCollection::WithID(std::string_view id) const {
    // The pointer is into the collection's own storage, so it must not be kept past the next
    // initialisation, which rebuilds the list.
    for (const Product& p : products_)
        if (p.definition.id == id) return &p;
    return nullptr;
}

StandardPurchasingModule& StandardPurchasingModule::Instance() {
    static StandardPurchasingModule module;
    return module;
}

ConfigurationBuilder ConfigurationBuilder::Instance(StandardPurchasingModule&) { return ConfigurationBuilder(); }

ConfigurationBuilder& ConfigurationBuilder::AddProduct(const std::string& id, ProductType type) {
    // An id stays unique: adding "a" as Consumable and again as NonConsumable leaves one entry, in
    // its first place, with the later type.
    for (ProductDefinition& d : products_)
        if (d.id == id) {
            d.type = type;
            return *this;
        }
    products_.push_back({id, type});
    return *this;
}

// ---- the service's state ----------------------------------------------------------------------------

struct ServiceState : std::enable_shared_from_this<ServiceState>, IStoreController, IExtensionProvider, IAppleExtensions {
    Engine* engine = nullptr;
    StoreConfig config;
    std::filesystem::path receiptsPath;  // empty: in memory only
    // Ids of the non-consumables bought, without duplicates; the saved file mirrors this list.
    std::vector<std::string> receipts;
    ProductCollection collection;

    // The listener of the latest Initialize. Callbacks carry its generation, so a replaced or
    // destroyed listener hears nothing more.
    Ref<Component> owner;
    // A raw pointer whose lifetime is judged by `owner`, so ListenerAlive has to be checked before
    // each use.
    IStoreListener* listener = nullptr;
    int generation = 0;
    bool initialized = false;
    // Seconds until FinishInit runs; empty when no initialisation is counting down.
    std::optional<double> initRemaining;
    std::vector<ProductDefinition> requested;

    struct Purchase {
        std::string id;
        detail::ConfirmPanel panel;
    };
    // At most one at a time. It is set by InitiatePurchase and cleared by a refusal or when its
    // delivery runs; until then further purchases fail with ExistingPurchasePending.
    std::optional<Purchase> purchase;
    // Paid for, not yet completed by a listener: delivered again after the next initialisation.
    std::vector<std::string> undelivered;

    std::vector<std::function<void()>> queue;

    bool ListenerAlive(int gen) const {
        // The generation rejects callbacks queued for an earlier Initialize; the other tests catch
        // a component, or its game object, destroyed since the callback was queued.
        return gen == generation && listener && owner.get() && !owner->isDestroyed() && !owner->gameObject().isDestroyed();
    }

    Product* Find(std::string_view id) {
        for (Product& p : collection.products_)
            if (p.definition.id == id) return &p;
        return nullptr;
    }

    bool HasReceipt(const std::string& id) const { return std::find(receipts.begin(), receipts.end(), id) != receipts.end(); }

    // ---- receipts -------------------------------------------------------------------------------
    void LoadReceipts() {
        if (receiptsPath.empty()) return;
        std::string text;
        int err = PosixFileSystem::Instance().ReadWholeFile(receiptsPath, text);
        // No file yet is the normal state before the first purchase, so nothing is logged.
        if (err == ENOENT) return;
        if (err) {
            Debug::LogError("[store] " + receiptsPath.string() + " cannot be read; no receipts are known");
            return;
        }
        // With exceptions off, broken JSON yields a discarded value that is not an object, so it
        // takes the same path as a file of the wrong format.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object() && j.value("format", "") == "citybus-store-receipts" && j.contains("nonConsumables") &&
            j["nonConsumables"].is_array()) {
            // Entries that are not strings are skipped and repeated ids are dropped, which keeps
            // the list free of duplicates.
            for (const auto& id : j["nonConsumables"])
                if (id.is_string() && !HasReceipt(id.get<std::string>())) receipts.push_back(id.get<std::string>());
            return;
        }
        // Kept for a person to look at; the next purchase writes a fresh file.
        std::filesystem::path aside = receiptsPath;
        aside += ".corrupt";
        PosixFileSystem::Instance().Rename(receiptsPath, aside);
        Debug::LogError("[store] " + receiptsPath.string() + " is not a receipts file; moved aside as " + aside.string());
    }

    void AddReceipt(const std::string& id) {
        if (HasReceipt(id)) return;
        // Memory is updated before the disk, so the product counts as owned for the rest of this
        // run even if saving fails.
        receipts.push_back(id);
        if (Product* p = Find(id)) p->hasReceipt = true;
        if (receiptsPath.empty()) return;
        nlohmann::json j{{"format", "citybus-store-receipts"}, {"version", 1}, {"nonConsumables", receipts}};
        std::string failure;
        // The purchase goes on: the player has paid, and the game keeps its own record as well.
        if (!WriteFileAtomically(PosixFileSystem::Instance(), receiptsPath, j.dump(2) + "\n", failure))
            Debug::LogError("[store] the receipt for '" + id + "' was not saved: " + failure);
    }

    // ---- initialisation -------------------------------------------------------------------------
    void Start(Component& who, IStoreListener& l, const ConfigurationBuilder& builder) {
        // Silences whatever is still queued for the previous listener. A paid delivery among it is
        // not lost: queued under generation 3 and run under 4, it moves to `undelivered` and is
        // sent again once the new initialisation succeeds.
        ++generation;
        owner = &who;
        listener = &l;
        // Purchases are refused until the new listener has been initialised.
        initialized = false;
        requested = builder.products();
        initRemaining = config.initDelaySeconds;
    }

    void FinishInit() {
        // Makes this run once per Start, as OnFrameUpdate calls it for as long as a countdown is
        // set.
        initRemaining.reset();
        const int gen = generation;
        if (config.failInitialization) {
            const InitializationFailureReason reason = *config.failInitialization;
            queue.push_back([this, gen, reason] {
                if (ListenerAlive(gen)) listener->OnInitializeFailed(reason);
            });
            return;
        }
        // Invalidates every Product pointer that Find or WithID gave out before.
        collection.products_.clear();
        bool anySold = false;
        for (const ProductDefinition& d : requested) {
            // A requested product missing from the catalogue still enters the collection, but
            // without metadata and not for sale.
            Product p{d, {}, false, false};
            auto it = std::find_if(config.catalogue.begin(), config.catalogue.end(),
                                   [&](const CatalogueEntry& e) { return e.id == d.id; });
            if (it != config.catalogue.end()) {
                anySold = true;
                p.metadata = {it->price, it->title, it->description};
                p.availableToPurchase = it->available;
                if (it->type != d.type) {
                    Debug::LogError("[store] product '" + d.id + "' is sold as another type than the game asks for; it is not available");
                    p.availableToPurchase = false;
                }
            }
            p.hasReceipt = d.type == ProductType::NonConsumable && HasReceipt(d.id);
            collection.products_.push_back(std::move(p));
        }
        // One catalogue match is enough to succeed, even if that product is unavailable or of the
        // wrong type. An empty request always ends here.
        if (!anySold) {
            queue.push_back([this, gen] {
                if (ListenerAlive(gen)) listener->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable);
            });
            return;
        }
        queue.push_back([this, gen] {
            if (!ListenerAlive(gen)) return;
            // Set only now, and before the callback, so the listener can already start a purchase
            // from OnInitialized.
            initialized = true;
            listener->OnInitialized(*this, *this);
            // What was paid for and never completed comes first, as a store re-delivers it.
            std::vector<std::string> again = std::move(undelivered);
            // A moved-from vector has no guaranteed content, so it is emptied explicitly. The
            // deliveries queued below run in the next frame's batch.
            undelivered.clear();
            for (const std::string& id : again) QueueDelivery(id);
        });
    }

    // ---- purchases ------------------------------------------------------------------------------
    void QueueFailure(const std::string& id, PurchaseFailureReason reason) {
        const int gen = generation;
        queue.push_back([this, gen, id, reason] {
            if (!ListenerAlive(gen)) return;
            const Product* p = Find(id);
            // The listener needs a Product even for an id the collection does not hold, so a
            // consumable with that id and no metadata is passed.
            Product unknown{{id, ProductType::Consumable}, {}, false, false};
            listener->OnPurchaseFailed(p ? *p : unknown, reason);
        });
    }

    void QueueDelivery(const std::string& id) {
        const int gen = generation;
        queue.push_back([this, gen, id] {
            // Ends the purchase before the listener is called, so ProcessPurchase may start the
            // next one. The panel test matters when an older delivery of the same id runs while
            // the player is still being asked: that question must stay in progress.
            if (purchase && purchase->id == id && !purchase->panel.open()) purchase.reset();
            const Product* p = Find(id);
            // Already paid for, so it is kept rather than dropped when nobody can receive it.
            if (!ListenerAlive(gen) || !initialized || !p) {
                undelivered.push_back(id);
                return;
            }
            // Pending means the game has not finished granting the goods; the id stays until
            // ConfirmPendingPurchase removes it.
            if (listener->ProcessPurchase(PurchaseEventArgs{*p}) == PurchaseProcessingResult::Pending)
                undelivered.push_back(id);
        });
    }

    std::optional<PurchaseFailureReason> Switch(const std::string& id) const {
        // The first matching entry decides, and "*" matches any product.
        for (const auto& [which, reason] : config.failPurchases)
            if (which == id || which == "*") return reason;
        return std::nullopt;
    }

    // These two reasons mean there is nothing to offer, so the player is never asked. Others, such
    // as PaymentDeclined, only come up in Decide after the answer is yes.
    static bool FailsBeforePanel(PurchaseFailureReason r) {
        return r == PurchaseFailureReason::ProductUnavailable || r == PurchaseFailureReason::PurchasingUnavailable;
    }

    void InitiatePurchase(const std::string& id) override {
        const Product* p = Find(id);
        // The order of the checks decides which reason is reported: a second purchase of an
        // unavailable product fails as ExistingPurchasePending, not ProductUnavailable. Refusals
        // are queued, so the listener never hears one from inside this call.
        if (!initialized) return QueueFailure(id, PurchaseFailureReason::PurchasingUnavailable);
        if (purchase) return QueueFailure(id, PurchaseFailureReason::ExistingPurchasePending);
        if (!p || !p->availableToPurchase) return QueueFailure(id, PurchaseFailureReason::ProductUnavailable);
        if (p->definition.type == ProductType::NonConsumable && HasReceipt(id))
            return QueueFailure(id, PurchaseFailureReason::DuplicateTransaction);
        if (auto r = Switch(id); r && FailsBeforePanel(*r)) return QueueFailure(id, *r);
        // Has to exist before Decide, which reads the id from it.
        purchase.emplace(Purchase{id, {}});
        if (config.confirmAtOnce) return Decide(true);
        // The button callbacks hold the state weakly, so they neither keep it alive after the
        // service is gone nor touch it then. A second click finds the panel closed or the purchase
        // gone and does nothing.
        std::weak_ptr<ServiceState> weak = weak_from_this();
        purchase->panel = detail::ConfirmPanel::Open(p->metadata.localizedTitle, p->metadata.localizedPriceString,
                                                     [weak](bool buy) {
                                                         if (auto s = weak.lock(); s && s->purchase && s->purchase->panel.open())
                                                             s->Decide(buy);
                                                     });
    }
    void InitiatePurchase(const Product& product) override { InitiatePurchase(product.definition.id); }

    // The player's answer (or the headless configuration's).
    void Decide(bool buy) {
        // A copy, because resetting the purchase below would destroy the original.
        const std::string id = purchase->id;
        // Closed before the delivery is queued, since QueueDelivery's callback only ends a
        // purchase whose panel is no longer open.
        purchase->panel.Close();
        if (!buy) {
            purchase.reset();
            return QueueFailure(id, PurchaseFailureReason::UserCancelled);
        }
        if (auto r = Switch(id)) {
            purchase.reset();
            return QueueFailure(id, *r);
        }
        const Product* p = Find(id);
        // Recorded before the delivery, so ownership is on file even if the game quits before the
        // listener runs. Consumables get no receipt, as they can be bought again.
        if (p && p->definition.type == ProductType::NonConsumable) AddReceipt(id);
        // The purchase stays in progress until its delivery has run.
        QueueDelivery(id);
    }

    void ConfirmPendingPurchase(const Product& product) override {
        auto it = std::find(undelivered.begin(), undelivered.end(), product.definition.id);
        if (it != undelivered.end()) undelivered.erase(it);
    }

    const ProductCollection& products() const override { return collection; }

    // Null on other platforms, so callers have to test the result.
    IAppleExtensions* GetAppleExtensions() override { return OnApplePlatform() ? this : nullptr; }

    void RestoreTransactions(std::function<void(bool)> done) override {
        // Receipts for products that the game did not request this time are passed over.
        for (const std::string& id : receipts)
            if (Find(id)) QueueDelivery(id);
        const int gen = generation;
        // Queued behind the deliveries, so `done` hears true after they have run, and also when
        // there was nothing to restore.
        queue.push_back([this, gen, done = std::move(done)] {
            if (ListenerAlive(gen) && done) done(true);
        });
    }

    void Deliver() {
        // Callbacks may queue more (a purchase started from one); those wait for the next frame.
        std::vector<std::function<void()>> batch = std::move(queue);
        queue.clear();
        for (auto& call : batch) {
            // Caught per call, so one failing listener does not keep the rest of the batch from
            // running.
            try {
                call();
            } catch (const std::exception& e) {
                Debug::LogError(std::string("[store] a store listener failed: ") + e.what());
            }
        }
    }
};

// ---- the system -------------------------------------------------------------------------------------

void Purchasing::Initialize(Component& owner, IStoreListener& listener, const ConfigurationBuilder& builder) {
    // Without a service the listener gets no callback at all; the warning is the only sign.
    StoreService* service = StoreService::Current();
    if (!service) {
        Debug::LogWarning("[store] no store service runs; purchasing is unavailable");
        return;
    }
    service->state_->Start(owner, listener, builder);
}

StoreService::StoreService(Engine& engine, StoreConfig config, std::filesystem::path dataDir)
    : engine_(engine), state_(std::make_shared<ServiceState>()) {
    state_->engine = &engine;
    state_->config = std::move(config);
    // An empty data folder leaves the path empty, and receipts then last only as long as the
    // service. The path has to be set before LoadReceipts.
    if (!dataDir.empty()) state_->receiptsPath = dataDir / kReceiptsFile;
    state_->LoadReceipts();
    engine_.AddSystem(this);
    currentService = this;
}

StoreService::~StoreService() {
    // Removed at once, so that no panel without a service behind it stays on screen.
    if (state_->purchase) state_->purchase->panel.CloseNow();
    engine_.RemoveSystem(this);
    // Another service may have become current since; it must stay so.
    if (currentService == this) currentService = nullptr;
}

StoreService* StoreService::Current() { return currentService; }

const StoreConfig& StoreService::config() const { return state_->config; }
// Takes effect piecemeal: failure switches apply from the next purchase step, but prices and
// availability were copied into the products and change only with the next initialisation.
void StoreService::SetConfig(StoreConfig config) { state_->config = std::move(config); }
const std::vector<std::string>& StoreService::receipts() const { return state_->receipts; }

GameObject* StoreService::panel() const { return state_->purchase ? state_->purchase->panel.root() : nullptr; }

const std::string& StoreService::purchaseInProgress() const {
    // Gives the returned reference something lasting to refer to when no purchase is running.
    static const std::string none;
    return state_->purchase ? state_->purchase->id : none;
}

void StoreService::OnFrameUpdate(float) {
    // Counted in unscaled time, so a game paused by its time scale still gets its store. The
    // countdown comes before Deliver, so its outcome reaches the listener in the same frame; a
    // delay of 0 ends at the first update.
    if (state_->initRemaining) {
        *state_->initRemaining -= engine_.time().unscaledDeltaTime;
        if (*state_->initRemaining <= kTimeEpsilon) state_->FinishInit();
    }
    state_->Deliver();
}

}  // namespace engine::store
