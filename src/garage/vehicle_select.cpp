/*
 * Drives the garage showroom from a single index, ID, which picks the template, the price and the
 * ownership key. Browsing changes ID, stores it, then refreshes the model, the buttons and the
 * price. Buying and the advert reward both write the ownership key and switch the buttons through
 * ShowOwned; customizing and driving check that key first. Models are cached in vehiclesDict, so
 * at most one is meant to be active at a time. Notices share one panel and one timer, and choosing
 * an owned vehicle hands over to a coroutine that follows the scene load.
 */
#include "garage/vehicle_select.h"

#include <cmath>

#include "economy/ads_controller.h"
#include "economy/coin_controller.h"
#include "game/game_controller.h"
#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/kit/kit_shop.h"
#include "platform/ui/graphics.h"
#include "progress/player_prefs_util.h"

namespace {

constexpr std::int32_t kYes = 3;  // the flag value for owned / done

// Builds the ownership key from the vehicle number: 2 gives "Truck2". The number is the index into
// vehicles and Values, so reordering those lists in the scene would move saved ownership to other
// vehicles.
std::string OwnedKey(std::int32_t id) { return "Truck" + engine::Format::Int(id); }

// Accepts an empty reference and does nothing, which lets the callers below switch optional scene
// objects without checking each one.
void SetActive(const engine::Ref<engine::GameObject>& o, bool active) {
    if (engine::GameObject* g = o.get()) g->SetActive(active);
}

}  // namespace

void VehicleSelect::Reflect(engine::Reflector<VehicleSelect>& r) {
    r.Field("vehicles", &VehicleSelect::vehicles)
        .Field("point", &VehicleSelect::point)
        .Field("Values", &VehicleSelect::Values)
        .Field("Lock", &VehicleSelect::Lock)
        .Field("Shop", &VehicleSelect::Shop)
        .Field("Buy", &VehicleSelect::Buy)
        .Field("Free", &VehicleSelect::Free)
        .Field("ID", &VehicleSelect::ID)
        .Field("vehiclePriceText", &VehicleSelect::vehiclePriceText)
        .Field("Loading", &VehicleSelect::Loading)
        .Field("LoadingImage", &VehicleSelect::LoadingImage)
        .Field("LoadingText", &VehicleSelect::LoadingText)
        .Field("mainMenu", &VehicleSelect::mainMenu)
        .Field("customizeMenu", &VehicleSelect::customizeMenu)
        .Field("selectButtons", &VehicleSelect::selectButtons)
        .Field("levelName", &VehicleSelect::levelName)
        .Field("ShopText", &VehicleSelect::ShopText)
        .Field("noticeSeconds", &VehicleSelect::noticeSeconds);
    r.Method("NextCar", &VehicleSelect::NextCar)
        .Method("PrevCar", &VehicleSelect::PrevCar)
        .Method("SelectCar", &VehicleSelect::SelectCar)
        .Method("BuyCar", &VehicleSelect::BuyCar)
        .Method("FreeCar", &VehicleSelect::FreeCar)
        .Method("buyFromShop", &VehicleSelect::buyFromShop)
        .Method("CloseShop", &VehicleSelect::CloseShop)
        .Method("OpenCustomizeMenu", &VehicleSelect::OpenCustomizeMenu)
        .Method("GoToCustomize", &VehicleSelect::GoToCustomize);
}

void VehicleSelect::Start() {
    // The showroom's half of the first-run set-up; the kit does the other half, and "FirstRun2"
    // becomes 3 when both are done, whichever ran first.
    if (engine::FirstRunGuard::Pending(engine::FirstRunGuard::kShowroom)) {
        // Vehicle 0 is granted here because SelectCar refuses a vehicle that is not owned; a new
        // player thus has one to drive.
        engine::PlayerPrefs::SetInt(OwnedKey(0), kYes);
        Orvane::Utils::PlayerPrefsUtil::SetActiveLevel(0);
        Orvane::Utils::PlayerPrefsUtil::SetGameMode(
            static_cast<std::int32_t>(Orvane::Game::GameController::GameMode::Levels));
        // Marked done after the three writes, so a run interrupted before this point finds the
        // set-up still pending and repeats it. Repeating is harmless, as the writes store fixed
        // values.
        engine::FirstRunGuard::Done(engine::FirstRunGuard::kShowroom);
    }
    ID = 0;
    // ID has just been set to 0, and the cache is filled directly; ShowVehicle is needed once
    // there may be other models to hide.
    CreateModel(0);
    ShowPrice();
    ShowOwnership();
}

// Only the exact value 3 counts as owned; another number under the key reads as not owned.
bool VehicleSelect::IsOwned() const { return engine::PlayerPrefs::GetInt(OwnedKey(ID)) == kYes; }

void VehicleSelect::ShowOwned() {
    SetActive(Lock, false);
    SetActive(Buy, false);
    SetActive(Free, false);
    SetActive(customizeMenu, true);
}

// Sets the buttons for the vehicle in ID from its saved key. Call it after ID changes; the owned
// and not-owned branches set the same four objects, so nothing is left over from the vehicle shown
// before.
void VehicleSelect::ShowOwnership() {
    if (IsOwned()) {
        ShowOwned();
        return;
    }
    SetActive(Lock, true);
    SetActive(Buy, true);
    // Decided now: an advert that loads later shows the button only on the next browse.
    auto* ads = Orvane::Controllers::AdsController::Instance();
    SetActive(Free, ads && ads->IsCarRewardedAdLoaded());
    SetActive(customizeMenu, false);
}

void VehicleSelect::ShowPrice() {
    engine::Text* text = vehiclePriceText.get();
    if (!text) return;
    // Values is filled separately from vehicles and may be shorter. In that case the text keeps
    // its former content and the error names the missing entry.
    if (ID < 0 || ID >= static_cast<std::int32_t>(Values.size())) {
        engine::Debug::LogError("VehicleSelect on '" + name() + "': no price for vehicle " + engine::Format::Int(ID) +
                                " (Values needs an entry per vehicle)");
        return;
    }
    text->text = engine::Format::Int(Values[ID]) + " $";
}

// Instantiates the template at the display spot and records the copy under its number, replacing
// an earlier entry. Returns null when the spot is missing, the number is out of range or the
// template reference is empty; the last two are also logged.
engine::GameObject* VehicleSelect::CreateModel(std::int32_t id) {
    engine::Transform* spot = point.get();
    if (!spot) return nullptr;
    engine::GameObject* source = id >= 0 && id < static_cast<std::int32_t>(vehicles.size()) ? vehicles[id].get() : nullptr;
    if (!source) {
        engine::Debug::LogError("VehicleSelect on '" + name() + "': no template for vehicle " + engine::Format::Int(id));
        return nullptr;
    }
    engine::GameObject* model = engine::Instantiate(*source, spot->position(), spot->rotation());
    vehiclesDict[id] = model;
    return model;
}

// Hides all cached models first, then shows the one for ID, creating it on its first visit. A
// cached reference whose object is gone tests false, so the model is made again and its entry
// overwritten.
void VehicleSelect::ShowVehicle() {
    for (auto& [id, model] : vehiclesDict)
        if (engine::GameObject* m = model.get()) m->SetActive(false);
    auto it = vehiclesDict.find(ID);
    if (it != vehiclesDict.end() && it->second) {
        engine::GameObject* m = it->second.get();
        // A cached model keeps the pose it had when hidden, so it is put back on the spot before
        // it becomes visible.
        if (engine::Transform* spot = point.get()) m->transform().SetPositionAndRotation(spot->position(), spot->rotation());
        m->SetActive(true);
        return;
    }
    CreateModel(ID);
}

void VehicleSelect::NextCar() {
    // The size is cast to signed before 1 is subtracted: an empty list gives -1 and the method
    // returns, where an unsigned size would wrap to a huge number. With 4 vehicles, ID 3 is the
    // last and stays.
    if (ID >= static_cast<std::int32_t>(vehicles.size()) - 1) return;
    ++ID;
    // A notice on screen refers to the vehicle being left, so it goes before the next one appears.
    CloseShop();
    engine::PlayerPrefs::SetInt("TruckID", ID);
    ShowVehicle();
    ShowOwnership();
    ShowPrice();
}

void VehicleSelect::PrevCar() {
    if (ID <= 0) return;
    --ID;
    CloseShop();
    // Browsing stores the number even for a vehicle not owned; ownership is checked in SelectCar,
    // not here.
    engine::PlayerPrefs::SetInt("TruckID", ID);
    ShowVehicle();
    ShowOwnership();
    ShowPrice();
}

void VehicleSelect::SelectCar() {
    if (!IsOwned()) {
        ShowNotice(kLockedText);
        return;
    }
    engine::PlayerPrefs::SetInt("TruckID", ID);
    SetActive(Loading, true);
    StartCoroutine(LoadLevel());
}

void VehicleSelect::BuyCar() {
    if (ID < 0 || ID >= static_cast<std::int32_t>(Values.size())) {
        engine::Debug::LogError("VehicleSelect on '" + name() + "': vehicle " + engine::Format::Int(ID) +
                                " has no price and cannot be bought");
        return;
    }
    auto* wallet = Orvane::Controllers::CoinController::Instance();
    if (!wallet) return;
    const std::int32_t price = Values[ID];
    // With a price of 500, a balance of 500 passes because 500 > 500 is false, while 499 shows the
    // notice and changes nothing.
    if (price > wallet->Coins()) {
        ShowNotice(kNotEnoughCoinsText);
        return;
    }
    engine::PlayerPrefs::SetInt(OwnedKey(ID), kYes);
    // The charge is made by giving a negative amount: a price of 500 calls GiveCoins(-500).
    wallet->GiveCoins(-price);
    CloseShop();
    ShowOwned();
}

void VehicleSelect::ShowNotice(const char* text) {
    if (engine::Text* t = ShopText.get()) t->text = text;
    SetActive(Shop, true);
    // Each showing gets the full time.
    if (closeShop_) StopCoroutine(*closeShop_);
    closeShop_ = StartCoroutine(CloseShopLater(noticeSeconds));
}

// Stops the pending timer as well as hiding the panel; otherwise an old timer could close a notice
// opened later. Works equally when no notice is open.
void VehicleSelect::CloseShop() {
    if (closeShop_) StopCoroutine(*closeShop_);
    closeShop_.reset();
    SetActive(Shop, false);
}

engine::Routine VehicleSelect::CloseShopLater(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // Clears the handle itself instead of calling CloseShop, which would ask to stop the very
    // coroutine that is running here.
    closeShop_.reset();
    SetActive(Shop, false);
}

void VehicleSelect::FreeCar() {
    auto* ads = Orvane::Controllers::AdsController::Instance();
    if (!ads) return;
    // Scoped to this component: the advert controller outlives the garage.
    ads->ShowCarRewardedAd(*this, [this](const engine::ads::Reward&) {
        engine::PlayerPrefs::SetInt(OwnedKey(ID), kYes);  // the vehicle shown when the reward arrives
        ShowOwned();
    });
}

void VehicleSelect::buyFromShop() {
    SetActive(Loading, true);
    engine::Engine::Get().LoadSceneAsync("Shop");
}

void VehicleSelect::OpenCustomizeMenu() {
    if (!IsOwned()) return;
    SetActive(mainMenu, false);
    SetActive(customizeMenu, true);
    SetActive(selectButtons, false);
}

void VehicleSelect::GoToCustomize(engine::GameObject* target) {
    if (!IsOwned() || !target) return;
    target->SetActive(false);
}

std::string VehicleSelect::ProgressText(float progress) {
    // A progress such as 0.3f is a hair above 0.3 in binary; rounding that hair up would show 31 %.
    const double percent = static_cast<double>(progress) * 100.0;
    // Taking off 0.0001 before rounding up absorbs the binary error: 0.3f gives about 30.0000012,
    // then 29.9999012, and shows "30 %". A real fraction still rounds up, as 44.4 becomes 45, and
    // 0 stays "0 %".
    return engine::Format::Int(static_cast<long long>(std::ceil(percent - 1e-4))) + " %";
}

// Polls the load once per frame and copies its progress to the bar and the text, either of which
// may be missing.
engine::Routine VehicleSelect::LoadLevel() {
    std::shared_ptr<engine::AsyncOperation> op = engine::Engine::Get().LoadSceneAsync(levelName);
    for (;;) {
        // A load that succeeds replaces this scene, and this routine with it, before it reports done;
        // done seen here means the scene could not be loaded (the engine has logged why).
        if (op->isDone) {
            SetActive(Loading, false);
            co_return;
        }
        if (engine::Image* bar = LoadingImage.get()) bar->SetFillAmount(op->progress);
        if (engine::Text* text = LoadingText.get()) text->text = ProgressText(op->progress);
        // Hands control back to the engine between polls; without this wait the loop would never
        // let the frame finish.
        co_await engine::WaitForEndOfFrame{};
    }
}
