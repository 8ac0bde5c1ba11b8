// The shop button of one product: clickable only while the store can sell the product, showing
// the store's localized price, and hiding the product's whole row (the button's parent) once the
// purchase record holds it. It looks again when the store reports initialisation and after every
// purchase of its product.
//
// Needs IAPController::Instance() when it starts; without one it stays not interactable.
#pragma once

#include <cstdint>
#include <string>

#include "economy/iap_controller.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Orvane::UI {

class IAPProductButton : public engine::Component {
public:
    std::string productId;
    engine::Ref<engine::Text> priceText;  // may be unset
    // Carried for the scene; the code reads none of them.
    std::int32_t coinPack = 0;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> descriptionText;

    void Start() override;

    static void Reflect(engine::Reflector<IAPProductButton>& r);

private:
    void OnClicked();
    void UpdateButton();
    void SetupButton(const engine::store::Product& product);
    void OnProductPurchased(const Controllers::IAPController::ProductInfo& info);

    engine::Ref<engine::Button> button_;
};

}  // namespace Orvane::UI
