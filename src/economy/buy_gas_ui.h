// The fuel-and-repair panel of the driving scene: fill the tank or repair the vehicle for coins or
// for a rewarded advert, or leave for the garage.
//
// Button states and texts are worked out when the panel starts and each time it is enabled, and
// after each paid service (the balance text and the paid buttons follow the wallet then); they do
// not follow other changes: an advert that loads while the panel is open does not enable its free
// button.
// Prices are compared strictly: a balance equal to the price does not allow the purchase.
//
// With no active player vehicle every service button is disabled; without a wallet the paid ones
// are. A reward that arrives once the panel is gone does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace Orvane::UI {

class BuyGasUI : public engine::Component {
public:
    // Scene fields, in the scene file's order.
    std::int32_t damageCoins = 50;  // price of a repair
    std::int32_t fuelCoins = 50;    // price of a full tank
    std::string garageScene = "Garage";
    engine::Ref<engine::Text> coinsText;
    engine::Ref<engine::Text> damageCoinsText;
    engine::Ref<engine::Text> fuelCoinsText;
    engine::Ref<engine::Image> damageFillImage;  // two states: 1 repaired, 0.5 damaged
    engine::Ref<engine::Image> fuelFillImage;
    engine::Ref<engine::Button> damageButton;
    engine::Ref<engine::Button> fuelButton;
    engine::Ref<engine::Button> freeDamageButton;
    engine::Ref<engine::Button> freeFuelButton;

    // Pays without checking the balance again: the button's interactable state guards it.
    void FullDamage();
    void FullFuel();
    // The same service without payment, once the advert's reward arrives; nothing when no advert
    // is loaded.
    void FreeDamage();
    void FreeFuel();
    // Loads garageScene (at the end of the frame, not asynchronously).
    void GoToGarage();

    void OnEnable() override;
    void Start() override;

    static void Reflect(engine::Reflector<BuyGasUI>& r);

private:
    void Check();
    void AfterPayment();
    void SetTexts();
    void Repair();
    void Refuel();
};

}  // namespace Orvane::UI
