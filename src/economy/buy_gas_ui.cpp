/*
 * Runs the panel that sells a repair and a full tank for coins or for a watched advert. Check
 * reads the active vehicle, the wallet and the advert controller, and sets buttons, bars and texts
 * from them. The paid and the free route meet in Repair and Refuel, which change the vehicle and
 * switch off that service's two buttons. Only the paid route then goes on to AfterPayment, because
 * only there has the balance changed.
 */
#include "economy/buy_gas_ui.h"

#include "economy/ads_controller.h"
#include "economy/buy_gas_vehicle.h"
#include "economy/coin_controller.h"
#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"

namespace Orvane::UI {

namespace {

constexpr float kFillSeconds = 1.8f;

// A reference with nothing behind it is skipped, so a panel that lacks one widget still updates
// the others.
void SetInteractable(const engine::Ref<engine::Button>& button, bool value) {
    if (engine::Button* b = button.get()) b->interactable = value;
}

void SetFill(const engine::Ref<engine::Image>& image, float value) {
    if (engine::Image* i = image.get()) i->SetFillAmount(value);
}

void AnimateFull(const engine::Ref<engine::Image>& image) {
    if (engine::Image* i = image.get())
        engine::Tween::FillAmount(*i, 1, kFillSeconds).SetEase(engine::Tween::Ease::InOutBounce);
}

}  // namespace

void BuyGasUI::Reflect(engine::Reflector<BuyGasUI>& r) {
    r.Field("damageCoins", &BuyGasUI::damageCoins)
        .Field("fuelCoins", &BuyGasUI::fuelCoins)
        .Field("garageScene", &BuyGasUI::garageScene)
        .Field("coinsText", &BuyGasUI::coinsText)
        .Field("damageCoinsText", &BuyGasUI::damageCoinsText)
        .Field("fuelCoinsText", &BuyGasUI::fuelCoinsText)
        .Field("damageFillImage", &BuyGasUI::damageFillImage)
        .Field("fuelFillImage", &BuyGasUI::fuelFillImage)
        .Field("damageButton", &BuyGasUI::damageButton)
        .Field("fuelButton", &BuyGasUI::fuelButton)
        .Field("freeDamageButton", &BuyGasUI::freeDamageButton)
        .Field("freeFuelButton", &BuyGasUI::freeFuelButton);
    r.Method("FullDamage", &BuyGasUI::FullDamage)
        .Method("FullFuel", &BuyGasUI::FullFuel)
        .Method("FreeDamage", &BuyGasUI::FreeDamage)
        .Method("FreeFuel", &BuyGasUI::FreeFuel)
        .Method("GoToGarage", &BuyGasUI::GoToGarage);
}

// Both run when the panel first appears. Check only reads the game's state and overwrites the
// widgets, so a second pass does no harm.
void BuyGasUI::OnEnable() { Check(); }
void BuyGasUI::Start() { Check(); }

void BuyGasUI::Check() {
    engine::Component* v = BuyGasVehicle::Active();
    auto* wallet = Controllers::CoinController::Instance();
    auto* ads = Controllers::AdsController::Instance();
    // With no vehicle there is nothing to service: all four buttons go off, the bars keep their
    // last fill, and the prices and balance are still written.
    if (!v) {
        SetInteractable(damageButton, false);
        SetInteractable(fuelButton, false);
        SetInteractable(freeDamageButton, false);
        SetInteractable(freeFuelButton, false);
        SetTexts();
        return;
    }
    const bool repaired = BuyGasVehicle::IsRepaired(*v);
    const float fuel = BuyGasVehicle::CurrentFuel(*v);
    const float capacity = BuyGasVehicle::TankCapacity(*v);
    // False for a full tank and also for 0 of 0, so both fuel buttons are then off.
    const bool needsFuel = fuel < capacity;
    // The comparison is strict: at a price of 300 a balance of 301 enables the button and 300 does
    // not. Without a wallet the paid buttons stay off, while the free ones do not depend on it.
    SetInteractable(damageButton, !repaired && wallet && damageCoins < wallet->Coins());
    SetInteractable(fuelButton, needsFuel && wallet && fuelCoins < wallet->Coins());
    // The damage bar has just two positions, full when repaired and half for any damage, whereas
    // the fuel bar below is proportional: 30 of 120 shows 0.25.
    SetFill(damageFillImage, repaired ? 1.0f : 0.5f);
    SetFill(fuelFillImage, fuel / capacity);  // an empty 0 / 0 tank reads as 0
    SetInteractable(freeDamageButton, !repaired && ads && ads->IsDamageRewardedAdLoaded());
    SetInteractable(freeFuelButton, needsFuel && ads && ads->IsFuelRewardedAdLoaded());
    SetTexts();
}

// After a payment the balance shown and the other paid service's button follow the wallet, as
// the HUD's counter does; the bars keep their animation.
void BuyGasUI::AfterPayment() {
    auto* wallet = Controllers::CoinController::Instance();
    // Only a button that is still on is tested again, so this can switch one off but never on, and
    // the service just bought stays off. With 500 coins, a repair at 300 and fuel at 250, both
    // start enabled; after the repair 200 are left, 250 < 200 fails and the fuel button goes off.
    if (engine::Button* b = damageButton.get(); b && b->interactable)
        b->interactable = wallet && damageCoins < wallet->Coins();
    if (engine::Button* b = fuelButton.get(); b && b->interactable)
        b->interactable = wallet && fuelCoins < wallet->Coins();
    SetTexts();
}

void BuyGasUI::SetTexts() {
    // Without a wallet the balance text keeps what it showed; the two prices do not need one.
    if (engine::Text* t = coinsText.get())
        if (auto* wallet = Controllers::CoinController::Instance())
            t->text = Controllers::CoinController::FormatCoins(wallet->Coins());
    if (engine::Text* t = damageCoinsText.get()) t->text = engine::Format::Int(damageCoins) + " $";
    if (engine::Text* t = fuelCoinsText.get()) t->text = engine::Format::Int(fuelCoins) + " $";
}

void BuyGasUI::Repair() {
    AnimateFull(damageFillImage);
    // The vehicle is looked up again rather than remembered from Check, because an advert's reward
    // can arrive much later. If there is none by then, only the widgets change.
    if (engine::Component* v = BuyGasVehicle::Active()) BuyGasVehicle::RepairNow(*v);
    SetInteractable(damageButton, false);
    SetInteractable(freeDamageButton, false);
    SetFill(damageFillImage, 1);
}

void BuyGasUI::Refuel() {
    AnimateFull(fuelFillImage);
    if (engine::Component* v = BuyGasVehicle::Active()) BuyGasVehicle::Refuel(*v);
    SetInteractable(fuelButton, false);
    SetInteractable(freeFuelButton, false);
    SetFill(fuelFillImage, 1);
}

void BuyGasUI::FullDamage() {
    auto* wallet = Controllers::CoinController::Instance();
    if (!wallet) return;
    // The price is passed as a negative gift, so 300 becomes -300. AfterPayment must come last: it
    // reads the reduced balance and the button states that Repair leaves.
    wallet->GiveCoins(-damageCoins);
    Repair();
    AfterPayment();
}

void BuyGasUI::FullFuel() {
    auto* wallet = Controllers::CoinController::Instance();
    if (!wallet) return;
    wallet->GiveCoins(-fuelCoins);
    Refuel();
    AfterPayment();
}

void BuyGasUI::FreeDamage() {
    // Scoped to this panel: the advert controller outlives the driving scene.
    if (auto* ads = Controllers::AdsController::Instance())
        ads->ShowDamageRewardedAd(*this, [this](const engine::ads::Reward&) { Repair(); });
}

void BuyGasUI::FreeFuel() {
    // The reward's amount is ignored, as the service is the same whatever it says. If the advert
    // is not loaded, the request ends without any change to the panel.
    if (auto* ads = Controllers::AdsController::Instance())
        ads->ShowFuelRewardedAd(*this, [this](const engine::ads::Reward&) { Refuel(); });
}

void BuyGasUI::GoToGarage() { engine::Engine::Get().LoadScene(garageScene); }

}  // namespace Orvane::UI
