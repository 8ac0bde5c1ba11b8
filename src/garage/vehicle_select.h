// The garage's showroom: one vehicle at a time on a display spot, browsed without wrap-around,
// bought with coins or unlocked by a rewarded advert, opened for customization once owned, and
// finally chosen, which loads the driving scene behind a progress bar. It also does the game's
// first-run set-up of saved progress.
//
// Saved progress (plain preference keys): "FirstRunShowroom" = 3 once its half of the first-run
// set-up is done, "FirstRun2" = 3 once the kit's half is done too (engine::FirstRunGuard); "Truck<n>" = 3
// once vehicle n is owned; "TruckID" = the current vehicle, written when the player browses or
// selects, never at start (ID always starts at 0).
//
// Models are made from their templates the first time they are shown and kept, hidden, until the
// garage goes. Every scene reference may be missing; an operation that meets a missing one skips
// that step.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class VehicleSelect : public engine::Component {
public:
    // Scene fields, in the scene file's order.
    std::vector<engine::Ref<engine::GameObject>> vehicles;  // one showroom template per vehicle number
    engine::Ref<engine::Transform> point;                   // where the shown vehicle stands
    std::vector<std::int32_t> Values;                       // price in coins per vehicle number
    engine::Ref<engine::GameObject> Lock;                   // shown while the vehicle is not owned
    // A notice over the showroom: shown when the player cannot afford the vehicle or tries to
    // drive one not owned, with the reason in ShopText. It closes on a tap (CloseShop), when the
    // player browses, and after noticeSeconds.
    engine::Ref<engine::GameObject> Shop;
    engine::Ref<engine::GameObject> Buy;
    engine::Ref<engine::GameObject> Free;  // unlock by a rewarded advert
    std::int32_t ID = 0;                   // the vehicle shown
    engine::Ref<engine::Text> vehiclePriceText;
    engine::Ref<engine::GameObject> Loading;
    engine::Ref<engine::Image> LoadingImage;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::GameObject> mainMenu;
    engine::Ref<engine::GameObject> customizeMenu;
    engine::Ref<engine::GameObject> selectButtons;
    std::string levelName = "Day_Scene";
    engine::Ref<engine::Text> ShopText;
    float noticeSeconds = 3;
    // The models made so far, by vehicle number; not a scene field.
    std::map<std::int32_t, engine::Ref<engine::GameObject>> vehiclesDict;

    void NextCar();
    void PrevCar();
    // Owned vehicles only: stores "TruckID" and loads levelName behind the loading panel. A
    // vehicle not owned shows the notice with kLockedText instead.
    void SelectCar();
    // Equal balance and price is enough; a price above the balance opens the shop panel instead.
    void BuyCar();
    // Unlocks the vehicle shown when the reward arrives, if a car advert is loaded now.
    void FreeCar();
    void buyFromShop();
    void CloseShop();

    static constexpr const char* kNotEnoughCoinsText = "NOT ENOUGH COINS - EARN THEM ON THE ROAD";
    static constexpr const char* kLockedText = "LOCKED - BUY THIS VEHICLE TO DRIVE IT";
    void OpenCustomizeMenu();
    void GoToCustomize(engine::GameObject* target);

    // The loading text for a progress of 0…1: the percentage rounded up, then " %" (0.444 → "45 %").
    static std::string ProgressText(float progress);

    void Start() override;

    static void Reflect(engine::Reflector<VehicleSelect>& r);

private:
    bool IsOwned() const;
    void ShowOwnership();
    void ShowOwned();
    void ShowPrice();
    void ShowVehicle();
    engine::GameObject* CreateModel(std::int32_t id);
    engine::Routine LoadLevel();
    void ShowNotice(const char* text);
    engine::Routine CloseShopLater(float seconds);

    std::optional<engine::Coroutine> closeShop_;
};
