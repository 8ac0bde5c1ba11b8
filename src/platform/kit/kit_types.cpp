// What scene files may set on the kit's components.
#include "platform/kit/kit.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphics.h"

namespace engine {

void KitWheel::Reflect(Reflector<KitWheel>& r) {
    r.Field("collider", &KitWheel::collider)
        .Field("model", &KitWheel::model)
        .Field("steer", &KitWheel::steer)
        .Field("drive", &KitWheel::drive);
}

void CarController::Reflect(Reflector<CarController>& r) {
    r.Field("wheels", &CarController::wheels)
        .Field("enginePower", &CarController::enginePower)
        .Field("maxSpeed", &CarController::maxSpeed)
        .Field("brakePower", &CarController::brakePower)
        .Field("maxSteerAngle", &CarController::maxSteerAngle)
        .Field("coastBrake", &CarController::coastBrake);
}

void MoneyStore::Reflect(Reflector<MoneyStore>& r) {
    r.Field("moneyKey", &MoneyStore::moneyKey).Field("moneyText", &MoneyStore::moneyText);
    r.Method("Refresh", &MoneyStore::Refresh);
}

void ShopWindow::Reflect(Reflector<ShopWindow>& r) {
    r.Field("ringPrices", &ShopWindow::ringPrices)
        .Field("hornPrices", &ShopWindow::hornPrices)
        .Field("guardPrices", &ShopWindow::guardPrices)
        .Field("roofPrices", &ShopWindow::roofPrices)
        .Field("exhaustPrices", &ShopWindow::exhaustPrices)
        .Field("ringLocks", &ShopWindow::ringLocks)
        .Field("hornLocks", &ShopWindow::hornLocks)
        .Field("guardLocks", &ShopWindow::guardLocks)
        .Field("roofLocks", &ShopWindow::roofLocks)
        .Field("exhaustLocks", &ShopWindow::exhaustLocks)
        .Field("ringPriceTexts", &ShopWindow::ringPriceTexts)
        .Field("hornPriceTexts", &ShopWindow::hornPriceTexts)
        .Field("guardPriceTexts", &ShopWindow::guardPriceTexts)
        .Field("roofPriceTexts", &ShopWindow::roofPriceTexts)
        .Field("exhaustPriceTexts", &ShopWindow::exhaustPriceTexts)
        .Field("carID", &ShopWindow::carID)
        .Field("itemID", &ShopWindow::itemID)
        .Field("itemType", &ShopWindow::itemType)
        .Field("window", &ShopWindow::window)
        .Field("itemPriceText", &ShopWindow::itemPriceText)
        .Field("offerPanel", &ShopWindow::offerPanel)
        .Field("money", &ShopWindow::money)
        .Field("soundSource", &ShopWindow::soundSource)
        .Field("purchaseSounds", &ShopWindow::purchaseSounds)
        .Field("errorSound", &ShopWindow::errorSound);
    r.Method("ShowWindow", &ShopWindow::ShowWindow).Method("Buy", &ShopWindow::Buy).Method("HideOffer", &ShopWindow::HideOffer);
}

void UpgradeMenu::Reflect(Reflector<UpgradeMenu>& r) {
    r.Field("enginePrices", &UpgradeMenu::enginePrices)
        .Field("speedPrices", &UpgradeMenu::speedPrices)
        .Field("brakePrices", &UpgradeMenu::brakePrices)
        .Field("engineLevelText", &UpgradeMenu::engineLevelText)
        .Field("speedLevelText", &UpgradeMenu::speedLevelText)
        .Field("brakeLevelText", &UpgradeMenu::brakeLevelText)
        .Field("enginePriceText", &UpgradeMenu::enginePriceText)
        .Field("speedPriceText", &UpgradeMenu::speedPriceText)
        .Field("brakePriceText", &UpgradeMenu::brakePriceText)
        .Field("money", &UpgradeMenu::money)
        .Field("offerPanel", &UpgradeMenu::offerPanel)
        .Field("soundSource", &UpgradeMenu::soundSource)
        .Field("purchaseSound", &UpgradeMenu::purchaseSound)
        .Field("errorSound", &UpgradeMenu::errorSound);
    r.Method("UpgradeEngine", &UpgradeMenu::UpgradeEngine)
        .Method("UpgradeSpeed", &UpgradeMenu::UpgradeSpeed)
        .Method("UpgradeBrake", &UpgradeMenu::UpgradeBrake)
        .Method("Refresh", &UpgradeMenu::Refresh);
}

void FirstRunSetup::Reflect(Reflector<FirstRunSetup>& r) {
    r.Field("startingMoney", &FirstRunSetup::startingMoney)
        .Field("vehicleCount", &FirstRunSetup::vehicleCount)
        .Field("moneyKey", &FirstRunSetup::moneyKey);
}

void KitHorn::Reflect(Reflector<KitHorn>& r) {
    r.Field("horns", &KitHorn::horns)
        .Field("source", &KitHorn::source)
        .Field("carID", &KitHorn::carID)
        .Field("useKey", &KitHorn::useKey)
        .Field("volume", &KitHorn::volume);
    r.Method("Horn", &KitHorn::Horn);
}

void ColorLoader::Reflect(Reflector<ColorLoader>& r) {
    r.Field("palette", &ColorLoader::palette).Field("bodies", &ColorLoader::bodies).Field("carID", &ColorLoader::carID);
    r.Method("Apply", &ColorLoader::Apply);
}

void RegisterKitTypes(TypeRegistry& types) {
    types.Register<CarController>("CarController");
    types.Register<MoneyStore>("MoneyStore");
    types.Register<ShopWindow>("ShopWindow");
    types.Register<UpgradeMenu>("UpgradeMenu");
    types.Register<FirstRunSetup>("FirstRunSetup");
    types.Register<KitHorn>("KitHorn");
    types.Register<ColorLoader>("ColorLoader");
}

}  // namespace engine
