/*
 * Connects the scene's product list to the store and turns finished purchases into recorded,
 * announced grants. Start hands over the catalogue, and OnInitialized later supplies the two store
 * pointers that buying, product lookup and restoring all wait for. A purchase comes back through
 * ProcessPurchase, where ProductPurchased writes the record and raises the events before
 * preferences are saved and the store gets its answer. IsProductPurchased reads only the record,
 * so it works before the store is ready.
 */
#include "economy/iap_controller.h"

#include "economy/purchase_record.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/ui/ui.h"

namespace Orvane::Controllers {

namespace store = engine::store;

namespace {

bool OnApplePlatform() {
    const engine::RuntimePlatform p = engine::Application::platform();
    return p == engine::RuntimePlatform::IPhonePlayer || p == engine::RuntimePlatform::OSXPlayer;
}

}  // namespace

IAPController::IAPController() = default;
IAPController::~IAPController() = default;

void IAPController::ProductInfo::Reflect(engine::Reflector<ProductInfo>& r) {
    r.Field("productId", &ProductInfo::productId)
        .Field("consumable", &ProductInfo::consumable)
        .Field("onProductPurchased", &ProductInfo::onProductPurchased);
}

void IAPController::Reflect(engine::Reflector<IAPController>& r) {
    r.Field("removeAdsProductId", &IAPController::removeAdsProductId)
        .Field("restorePurchaseButton", &IAPController::restorePurchaseButton)
        .Field("productInfos", &IAPController::productInfos)
        .Method("BuyProduct", &IAPController::BuyProduct)
        .Method("RestorePurchases", &IAPController::RestorePurchases);
}

void IAPController::Awake() {
    if (instance_) {
        // Deferred: the newcomer gets no Start, so it never configures the store.
        engine::Destroy(&gameObject());
        return;
    }
    instance_ = this;
}

// A rejected newcomer is destroyed too, so the comparison keeps its OnDestroy from clearing the
// first controller's instance.
void IAPController::OnDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void IAPController::Start() {
    if (engine::Button* restore = restorePurchaseButton.get()) {
        restore->gameObject().SetActive(OnApplePlatform());
        // The listener holds a Ref instead of a bare pointer, so a click after this controller is
        // gone does nothing.
        restore->onClick.AddListener([self = engine::Ref<IAPController>(this)] {
            if (IAPController* c = self.get()) c->RestorePurchases();
        });
    }
    store::ConfigurationBuilder builder = store::ConfigurationBuilder::Instance(store::StandardPurchasingModule::Instance());
    for (const ProductInfo& info : productInfos)
        builder.AddProduct(info.productId, info.consumable ? store::ProductType::Consumable : store::ProductType::NonConsumable);
    if (!removeAdsProductId.empty()) builder.AddProduct(removeAdsProductId, store::ProductType::NonConsumable);
    store::Purchasing::Initialize(*this, *this, builder);
}

void IAPController::OnInitialized(store::IStoreController& controller, store::IExtensionProvider& extensions) {
    engine::Debug::Log("[IAPController] Initializion Successful");
    // Both pointers are set before the event is raised, because listeners such as IAPProductButton
    // check IsInitialized inside their handlers.
    storeController_ = &controller;
    extensionProvider_ = &extensions;
    OnInitializedSuccessfully.Raise();
}

// Both pointers stay null after a failure, so BuyProduct and RestorePurchases keep returning early
// and product lookups give null.
void IAPController::OnInitializeFailed(store::InitializationFailureReason reason) {
    engine::Debug::LogError(std::string("[IAPController] Initializion Failed: ") + store::ToString(reason));
}

store::PurchaseProcessingResult IAPController::ProcessPurchase(const store::PurchaseEventArgs& e) {
    const store::Product& product = e.purchasedProduct;
    engine::Debug::Log("[IAPController] Purchase successful for product id " + product.definition.id);
    ProductPurchased(product.definition.id, product.definition.type == store::ProductType::Consumable);
    // Complete tells the store never to deliver this purchase again, so what it granted (the
    // record, the coins its binding paid in) is on disk first rather than up to a second later.
    if (!engine::PlayerPrefs::Save())
        engine::Debug::LogError("[IAPController] the purchase of " + product.definition.id + " is not on disk yet; saving is tried again at the end of a later frame");
    return store::PurchaseProcessingResult::Complete;
}

void IAPController::OnPurchaseFailed(const store::Product& product, store::PurchaseFailureReason reason) {
    engine::Debug::LogError("[IAPController] Purchase Failed: productId: " + product.definition.id +
                            ", reason: " + store::ToString(reason));
}

// Records a non-consumable first, then raises the static event, then the scene's binding, so
// listeners that read the record already find the purchase in it. Ids are joined by tabs: with "a"
// recorded, buying "b" leaves "a\tb". Consumables are never recorded and can be bought again.
void IAPController::ProductPurchased(const std::string& productId, bool consumable) {
    if (!consumable) {
        std::string text = PurchaseRecord::Text();
        if (!text.empty()) {
            text += '\t';
            PurchaseRecord::SetText(text);
        }
        text += productId;
        PurchaseRecord::SetText(text);
    }
    // Listeners get an empty binding in this temporary; the scene's own binding runs in the loop
    // below, for the first entry with a matching id only.
    OnProductPurchased.Raise(ProductInfo{productId, consumable, {}});
    for (const ProductInfo& info : productInfos) {
        if (info.productId != productId) continue;
        info.onProductPurchased.Invoke();
        break;
    }
    // Buying a coin pack with an empty record therefore announces two products: the pack, then the
    // ad removal as a non-consumable. The recursion goes one level deep, since the inner call's id
    // equals removeAdsProductId. A second pack finds the id recorded and grants only itself.
    if (productId != removeAdsProductId && !removeAdsProductId.empty() && !PurchaseRecord::Contains(removeAdsProductId))
        ProductPurchased(removeAdsProductId, false);
}

void IAPController::BuyProduct(const std::string& productId) {
    if (!IsInitialized()) return;
    const store::Product* product = storeController_->products().WithID(productId);
    if (product && product->availableToPurchase) storeController_->InitiatePurchase(*product);
}

const store::Product* IAPController::GetProductInformation(const std::string& productId) const {
    if (!IsInitialized()) return nullptr;
    return storeController_->products().WithID(productId);
}

bool IAPController::IsProductPurchased(const std::string& productId) const { return PurchaseRecord::Contains(productId); }

void IAPController::RestorePurchases() {
    if (!IsInitialized() || !OnApplePlatform()) return;
    if (store::IAppleExtensions* apple = extensionProvider_->GetAppleExtensions()) apple->RestoreTransactions([](bool) {});
}

}  // namespace Orvane::Controllers
