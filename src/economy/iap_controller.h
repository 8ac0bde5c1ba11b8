// The shop's purchases: configures the store's catalogue from the scene (coin packs as
// consumables, the ad-removal product as a non-consumable), initialises the store, starts
// purchases, keeps the purchase record (PurchaseRecord) of non-consumables and announces every
// completed purchase through the static OnProductPurchased.
//
// First wins: the first controller keeps Instance() and a newcomer destroys its own object. It
// lives with its scene (it does not survive loads). What a purchase grants is bound in the scene
// to the product's onProductPurchased event (the wallet's GiveCoinsIAP for a coin pack).
//
// Every purchase of another product also grants the ad-removal product, once: the record then
// holds it and the interstitial adverts stop (ReklamInterstitial reads the record).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/store/store.h"

namespace engine {
class Button;
}

namespace Orvane::Controllers {

class IAPController : public engine::Component, public engine::store::IStoreListener {
public:
    // One product of the shop, filled in the scene.
    struct ProductInfo {
        std::string productId;
        bool consumable = false;
        engine::BoundEvent onProductPurchased;
        static void Reflect(engine::Reflector<ProductInfo>& r);
    };

    IAPController();
    ~IAPController() override;

    // The live controller, or null.
    static IAPController* Instance() { return instance_.get(); }
    // Raised for every purchase handled, the granted ad-removal product included.
    static inline engine::Event<void(const ProductInfo&)> OnProductPurchased;

    std::string removeAdsProductId;
    engine::Ref<engine::Button> restorePurchaseButton;
    std::vector<ProductInfo> productInfos;

    // Raised once initialisation succeeds; subscribers are scoped to their owners.
    engine::Event<void()> OnInitializedSuccessfully;

    bool IsInitialized() const { return storeController_ != nullptr && extensionProvider_ != nullptr; }
    // Starts the purchase when initialised and the product is in the catalogue and available;
    // otherwise nothing.
    void BuyProduct(const std::string& productId);
    // Null before initialisation or for an id the catalogue lacks. Valid until the next frame.
    const engine::store::Product* GetProductInformation(const std::string& productId) const;
    bool IsProductPurchased(const std::string& productId) const;
    // Apple platforms only, once initialised.
    void RestorePurchases();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The store's callbacks.
    void OnInitialized(engine::store::IStoreController& controller, engine::store::IExtensionProvider& extensions) override;
    void OnInitializeFailed(engine::store::InitializationFailureReason reason) override;
    engine::store::PurchaseProcessingResult ProcessPurchase(const engine::store::PurchaseEventArgs& e) override;
    void OnPurchaseFailed(const engine::store::Product& product, engine::store::PurchaseFailureReason reason) override;

    static void Reflect(engine::Reflector<IAPController>& r);

private:
    void ProductPurchased(const std::string& productId, bool consumable);

    static inline engine::Ref<IAPController> instance_;

    // Owned by the store service, which outlives every scene.
    engine::store::IStoreController* storeController_ = nullptr;
    engine::store::IExtensionProvider* extensionProvider_ = nullptr;
};

}  // namespace Orvane::Controllers
