// What scene files may set on the kit's components.
#include "platform/kit/kit.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphics.h"

namespace engine {

// KitWheel describes its fields here but, unlike the components, has no entry of its own in
// RegisterKitTypes.
void KitWheel::Reflect(Reflector<KitWheel>& r) {
    r.Field("collider", &KitWheel::collider)
        .Field("model", &KitWheel::model)
        .Field("steer", &KitWheel::steer)
        .Field("drive", &KitWheel::drive);
}

// The quoted names, here and in the functions below, are the ones scene data refers to. A C++
// member can be renamed freely as long as its string stays the same; changing the string cuts off
// scenes that use it.
void CarController::Reflect(Reflector<CarController>& r) {
    r.Field("wheels", &CarController::wheels)
        .Field("enginePower", &CarController::enginePower)
        .Field("maxSpeed", &CarController::maxSpeed)
        .Field("brakePower", &CarController::brakePower)
        .Field("maxSteerAngle", &CarController::maxSteerAngle)
        .Field("coastBrake", &CarController::coastBrake);
}

// A moneyKey other than "Coins" applies only to purchases that go through this store; the fallback
// in SpendFrom uses "Coins" regardless. The last shown amount is left out because Refresh works it
// out from the stored money.
void MoneyStore::Reflect(Reflector<MoneyStore>& r) {
    r.Field("moneyKey", &MoneyStore::moneyKey).Field("moneyText", &MoneyStore::moneyText);
    // Of the store's operations only the redraw is offered by name; Spend and Add are reached from
    // code.
    r.Method("Refresh", &MoneyStore::Refresh);
}

// Each category's lists run in parallel and are indexed by part number: entry 2 of hornPrices,
// hornLocks and hornPriceTexts all belong to horn 2. Inserting an entry in the middle shifts the
// later parts, and ownership already saved under their old numbers then points at different parts.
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
    // ShowWindow takes a bool, while Buy and HideOffer take nothing and work on the part held in
    // carID, itemID and itemType. Those three must therefore be set before the window is shown or
    // Buy is called.
    r.Method("ShowWindow", &ShopWindow::ShowWindow).Method("Buy", &ShopWindow::Buy).Method("HideOffer", &ShopWindow::HideOffer);
}

// Entry L of each price list is the cost of leaving level L, so ten entries, 0 to 9, cover the
// whole climb to level 10.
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
    // Each upgrade has a method without arguments that passes a fixed number to the private
    // Upgrade, so a binding needs to know only the name.
    r.Method("UpgradeEngine", &UpgradeMenu::UpgradeEngine)
        .Method("UpgradeSpeed", &UpgradeMenu::UpgradeSpeed)
        .Method("UpgradeBrake", &UpgradeMenu::UpgradeBrake)
        .Method("Refresh", &UpgradeMenu::Refresh);
}

// Awake passes these three values to the static Run. The moneyKey has to equal the one on the
// scene's MoneyStore, otherwise the starting money lands under a key which that store does not
// show. They matter only until the kit's half of the set-up is marked done.
void FirstRunSetup::Reflect(Reflector<FirstRunSetup>& r) {
    r.Field("startingMoney", &FirstRunSetup::startingMoney)
        .Field("vehicleCount", &FirstRunSetup::vehicleCount)
        .Field("moneyKey", &FirstRunSetup::moneyKey);
}

// The order of horns is the part number saved by the shop, so reordering the list changes the
// sound of horns already chosen. The source may stay empty, since Awake then creates one, and a
// negative carID means the current vehicle.
void KitHorn::Reflect(Reflector<KitHorn>& r) {
    r.Field("horns", &KitHorn::horns)
        .Field("airBrake", &KitHorn::airBrake)
        .Field("source", &KitHorn::source)
        .Field("carID", &KitHorn::carID)
        .Field("useKey", &KitHorn::useKey)
        .Field("volume", &KitHorn::volume);
    r.Method("Horn", &KitHorn::Horn).Method("HornOn", &KitHorn::HornOn).Method("HornOff", &KitHorn::HornOff);
}

// Saved colours are positions in palette, so new colours belong at its end: inserting one at
// position 1 would turn a saved 1 into the new colour and shift those after it.
void ColorLoader::Reflect(Reflector<ColorLoader>& r) {
    r.Field("palette", &ColorLoader::palette).Field("bodies", &ColorLoader::bodies).Field("carID", &ColorLoader::carID);
    r.Method("Apply", &ColorLoader::Apply);
}

void SteeringWheel::Reflect(Reflector<SteeringWheel>& r) {
    r.Field("maxSteerAngle", &SteeringWheel::maxSteerAngle).Field("releaseSpeed", &SteeringWheel::releaseSpeed);
}

void CameraManager::Reflect(Reflector<CameraManager>& r) {
    r.Field("cameras", &CameraManager::cameras)
        .Field("current", &CameraManager::current)
        .Field("canChange", &CameraManager::canChange)
        .Method("NextCamera", &CameraManager::NextCamera)
        .Method("ActivateCamera", &CameraManager::ActivateCamera);
}

void TurnSignalFlasher::Reflect(Reflector<TurnSignalFlasher>& r) {
    r.Field("isActive", &TurnSignalFlasher::isActive)
        .Field("target", &TurnSignalFlasher::target)
        .Field("lamps", &TurnSignalFlasher::lamps)
        .Field("pointer", &TurnSignalFlasher::pointer)
        .Field("interval", &TurnSignalFlasher::interval);
}

// The count of times reached is left out as run-time state; only the event is set up by the scene.
void CheckpointMarker::Reflect(Reflector<CheckpointMarker>& r) { r.Field("onReached", &CheckpointMarker::onReached); }

// The failed flag is not offered to scenes, because it records what happened during play.
void CollisionItem::Reflect(Reflector<CollisionItem>& r) {
    r.Field("failsCourse", &CollisionItem::failsCourse).Field("onFailed", &CollisionItem::onFailed);
}

// Only the joint and the event are set up here; whether the trailer is already coupled is run-time
// state.
void TrailerCoupling::Reflect(Reflector<TrailerCoupling>& r) {
    r.Field("joint", &TrailerCoupling::joint).Field("onCoupled", &TrailerCoupling::onCoupled);
}

// With distance 12 and height 5 the camera aims for a spot 12 behind and 5 above its target.
// LateUpdate multiplies damping by the frame time, so 4 at 0.02 s closes 0.08, or 8%, of the
// remaining gap in that frame. OnEnable passes 1 and ignores damping.
void FollowCamera::Reflect(Reflector<FollowCamera>& r) {
    r.Field("target", &FollowCamera::target)
        .Field("distance", &FollowCamera::distance)
        .Field("height", &FollowCamera::height)
        .Field("lookHeight", &FollowCamera::lookHeight)
        .Field("damping", &FollowCamera::damping);
}

void SkidTrail::Reflect(Reflector<SkidTrail>& r) {
    r.Field("width", &SkidTrail::width)
        .Field("minVertexDistance", &SkidTrail::minVertexDistance)
        .Field("maxPoints", &SkidTrail::maxPoints)
        .Field("lift", &SkidTrail::lift);
}

void Road::Reflect(Reflector<Road>& r) { r.Field("materialType", &Road::materialType); }

void RoadMarker::Reflect(Reflector<RoadMarker>& r) { r.Field("road", &RoadMarker::road); }

// A new kit component needs a line here besides its Reflect function. FirstRunGuard is absent
// because it is a plain class of static functions, not a component.
void RegisterKitTypes(TypeRegistry& types) {
    types.Register<CarController>("CarController");
    types.Register<MoneyStore>("MoneyStore");
    types.Register<ShopWindow>("ShopWindow");
    types.Register<UpgradeMenu>("UpgradeMenu");
    types.Register<FirstRunSetup>("FirstRunSetup");
    types.Register<KitHorn>("KitHorn");
    types.Register<ColorLoader>("ColorLoader");
    types.Register<Road>("Road");
    types.Register<RoadMarker>("RoadMarker");
    types.Register<SteeringWheel>("SteeringWheel");
    types.Register<CameraManager>("CameraManager");
    types.Register<TurnSignalFlasher>("TurnSignalFlasher");
    types.Register<CheckpointMarker>("CheckpointMarker");
    types.Register<CollisionItem>("CollisionItem");
    types.Register<TrailerCoupling>("TrailerCoupling");
    types.Register<FollowCamera>("FollowCamera");
    types.Register<SkidTrail>("SkidTrail");
}

}  // namespace engine
