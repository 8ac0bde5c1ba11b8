/*
 * Keeps one shop button in step with the store and the purchase record. Start, the store's
 * initialisation event and purchases of this product all lead to UpdateButton, which sets
 * clickability and passes a sellable product to SetupButton for the price or for hiding the row.
 */
#include "economy/iap_product_button.h"

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace Orvane::UI {

using Controllers::IAPController;

void IAPProductButton::Reflect(engine::Reflector<IAPProductButton>& r) {
    r.Field("productId", &IAPProductButton::productId)
        .Field("priceText", &IAPProductButton::priceText)
        .Field("coinPack", &IAPProductButton::coinPack)
        .Field("titleText", &IAPProductButton::titleText)
        .Field("descriptionText", &IAPProductButton::descriptionText);
}

void IAPProductButton::Start() {
    button_ = GetComponent<engine::Button>();
    if (engine::Button* b = button_.get())
        b->onClick.AddListener([self = engine::Ref<IAPProductButton>(this)] {
            if (IAPProductButton* me = self.get()) me->OnClicked();
        });
    // The store may already be initialised when this button starts, and that event would then not
    // come again, so the state is worked out once here.
    UpdateButton();
    // Owner-scoped: a button gone with its scene is never called again.
    if (IAPController* iap = IAPController::Instance()) iap->OnInitializedSuccessfully.Add(this, [this] { UpdateButton(); });
    IAPController::OnProductPurchased.Add(this, [this](const IAPController::ProductInfo& info) { OnProductPurchased(info); });
}

void IAPProductButton::OnClicked() {
    if (IAPController* iap = IAPController::Instance()) iap->BuyProduct(productId);
}

void IAPProductButton::UpdateButton() {
    engine::Button* b = button_.get();
    if (!b) return;
    IAPController* iap = IAPController::Instance();
    const engine::store::Product* product = iap && iap->IsInitialized() ? iap->GetProductInformation(productId) : nullptr;
    if (product && product->availableToPurchase) {
        b->interactable = true;
        SetupButton(*product);
    } else {
        // Only clickability changes here; the price text and the row's visibility stay as they
        // were.
        b->interactable = false;
    }
}

void IAPProductButton::SetupButton(const engine::store::Product& product) {
    engine::GameObject& own = button_->gameObject();
    // Instance() is used unchecked because UpdateButton gets a product only from a live
    // controller.
    if (IAPController::Instance()->IsProductPurchased(productId)) {
        if (engine::GameObject* row = own.parent()) row->SetActive(false);
        return;
    }
    own.SetActive(true);
    if (engine::Text* t = priceText.get()) t->text = product.metadata.localizedPriceString;
}

// A coin pack that also grants ad removal raises a second event with that id, so the ad-removal
// button updates as well.
void IAPProductButton::OnProductPurchased(const IAPController::ProductInfo& info) {
    if (info.productId == productId) UpdateButton();
}

}  // namespace Orvane::UI
