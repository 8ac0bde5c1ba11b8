// The store purchasing service: a local stand-in for a phone store, with the calls and the
// callback order a store listener relies on.
//
//   ConfigurationBuilder builder = ConfigurationBuilder::Instance(StandardPurchasingModule::Instance());
//   builder.AddProduct("coins_small", ProductType::Consumable);
//   Purchasing::Initialize(*this, *this, builder);   // owner component, listener, catalogue
//   ... listener.OnInitialized(controller, extensions) or OnInitializeFailed(reason)
//   controller.InitiatePurchase(product);
//   ... the player confirms in the store's panel (Buy / Cancel)
//   ... listener.ProcessPurchase(event) or OnPurchaseFailed(product, reason)
//
// Initialisation is reported after the configured delay. Products the game asks for but the
// catalogue of config/store.json does not sell are in the collection as not available to
// purchase; when none of them is sold, initialisation fails with NoProductsAvailable. A purchase
// opens a confirmation panel over everything (the product's title and price, Buy and Cancel);
// Cancel fails it with UserCancelled, Buy delivers it through ProcessPurchase, unless a failure
// switch of the configuration declines it. The headless configuration confirms at once.
//
// Callbacks never run inside the call that caused them: the service queues them and delivers
// them on the main thread in the frame's update phase (StoreService is an engine system), so a
// listener may start the next purchase from inside one. Timing uses unscaled time.
//
// Like a real store, the service keeps its own receipts: every non-consumable it has delivered is
// recorded in DATA_DIR/store_receipts.json (written atomically) before the listener hears of it.
// Receipts make a second purchase of an owned non-consumable fail (DuplicateTransaction) and are
// what a restore re-delivers. A purchase confirmed while its listener's owner is gone (the scene
// changed under the panel), or answered Pending, is delivered again after the next successful
// initialisation, so a paid product is never lost.
//
// Restoring purchases is an Apple platform feature: the Apple extension exists only there.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace engine::store {

enum class ProductType { Consumable, NonConsumable };

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown,
};
enum class PurchaseProcessingResult { Complete, Pending };

// The enumerator's name ("UserCancelled"), as logs show it.
const char* ToString(InitializationFailureReason reason);
const char* ToString(PurchaseFailureReason reason);
std::optional<InitializationFailureReason> InitializationFailureFromString(std::string_view name);
std::optional<PurchaseFailureReason> PurchaseFailureFromString(std::string_view name);

struct ProductDefinition {
    std::string id;
    ProductType type = ProductType::Consumable;
};

// What the store says about a product, in the player's locale.
struct ProductMetadata {
    std::string localizedPriceString;
    std::string localizedTitle;
    std::string localizedDescription;
};

struct Product {
    ProductDefinition definition;
    ProductMetadata metadata;
    bool availableToPurchase = false;
    // A non-consumable the store has a receipt for.
    bool hasReceipt = false;
};

class ProductCollection {
public:
    // Null when the id is not in the collection.
    const Product* WithID(std::string_view id) const;
    const std::vector<Product>& all() const { return products_; }

private:
    friend struct ServiceState;
    std::vector<Product> products_;
};

class IStoreController {
public:
    virtual ~IStoreController() = default;
    virtual const ProductCollection& products() const = 0;
    // Starts a purchase; the outcome reaches the listener (ProcessPurchase or OnPurchaseFailed).
    virtual void InitiatePurchase(const Product& product) = 0;
    virtual void InitiatePurchase(const std::string& productId) = 0;
    // Completes a purchase the listener left Pending.
    virtual void ConfirmPendingPurchase(const Product& product) = 0;
};

class IAppleExtensions {
public:
    virtual ~IAppleExtensions() = default;
    // Re-delivers every non-consumable with a receipt through ProcessPurchase, then calls `done`
    // with true (all on later frames).
    virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
};

class IExtensionProvider {
public:
    virtual ~IExtensionProvider() = default;
    // Null off Apple platforms.
    virtual IAppleExtensions* GetAppleExtensions() = 0;
};

struct PurchaseEventArgs {
    const Product& purchasedProduct;
};

class IStoreListener {
public:
    virtual ~IStoreListener() = default;
    // The references stay valid for the rest of the service's life.
    virtual void OnInitialized(IStoreController& controller, IExtensionProvider& extensions) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& e) = 0;
    virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
};

// The only purchasing module there is; ConfigurationBuilder takes it as the real services do.
class StandardPurchasingModule {
public:
    static StandardPurchasingModule& Instance();

private:
    StandardPurchasingModule() = default;
};

class ConfigurationBuilder {
public:
    static ConfigurationBuilder Instance(StandardPurchasingModule& module);
    // A second definition of an id replaces the first one's type.
    ConfigurationBuilder& AddProduct(const std::string& id, ProductType type);
    const std::vector<ProductDefinition>& products() const { return products_; }

private:
    ConfigurationBuilder() = default;
    std::vector<ProductDefinition> products_;
};

class Purchasing {
public:
    // Starts initialisation with the running service. The listener is called while `owner` lives;
    // a later Initialize replaces this one (its pending callbacks are dropped). Without a running
    // service, OnInitializeFailed(PurchasingUnavailable) is never raised: nothing happens, with a
    // warning.
    static void Initialize(Component& owner, IStoreListener& listener, const ConfigurationBuilder& builder);
};

// One product the store sells, from config/store.json.
struct CatalogueEntry {
    std::string id;
    ProductType type = ProductType::Consumable;
    std::string title;
    std::string description;
    std::string price;  // the localized price text, shown as written
    bool available = true;
};

// How the stand-in behaves; read from config/store.json.
struct StoreConfig {
    std::vector<CatalogueEntry> catalogue;
    // Seconds from Initialize to its outcome.
    float initDelaySeconds = 1;
    // Skip the confirmation panel and buy at once (headless runs, where nobody clicks).
    bool confirmAtOnce = false;
    // Fail every initialisation with this reason.
    std::optional<InitializationFailureReason> failInitialization;
    // Fail purchases of a product id ("*": of every product) with a reason. ProductUnavailable and
    // PurchasingUnavailable fail before the panel opens, the others once the player confirms.
    std::vector<std::pair<std::string, PurchaseFailureReason>> failPurchases;
};

// Reads the configuration file. With `headless`, the file's "headless" object overrides the
// top-level values. A missing or unreadable file, or a bad value, is logged with the file and the
// key, and the default is used for it (an empty catalogue sells nothing).
StoreConfig LoadStoreConfig(const std::string& path, bool headless);
StoreConfig ParseStoreConfig(const std::string& text, const std::string& origin, bool headless);

struct ServiceState;

// The store itself: the catalogue, the receipts, the panel and the callback queue. Owned by its
// creator, which adds it to the engine (done here) and keeps it until before the engine goes; the
// newest service is the one Purchasing uses.
class StoreService : public EngineSystem {
public:
    static constexpr const char* kReceiptsFile = "store_receipts.json";

    // `dataDir` empty: receipts are kept in memory only.
    StoreService(Engine& engine, StoreConfig config, std::filesystem::path dataDir);
    ~StoreService() override;
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    static StoreService* Current();

    const StoreConfig& config() const;
    // Applies to initialisations and purchases started afterwards.
    void SetConfig(StoreConfig config);

    // Non-consumable ids with a receipt, in the order first bought.
    const std::vector<std::string>& receipts() const;
    // The confirmation panel's root while a purchase waits for the player, else null; its
    // buttons are the children named "Buy" and "Cancel".
    GameObject* panel() const;
    // The id of the purchase in progress (waiting for the player or for delivery), else empty.
    const std::string& purchaseInProgress() const;

    void OnFrameUpdate(float deltaTime) override;

private:
    friend class Purchasing;
    Engine& engine_;
    std::shared_ptr<ServiceState> state_;
};

}  // namespace engine::store
