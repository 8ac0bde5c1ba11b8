// The kit's garage pieces: its money store, its shop window for vehicle parts, its upgrade menu
// and its first-run set-up. They keep plain preference keys that the garage's own code shares:
//
//   "Coins"                      the kit's money (MoneyStore::moneyKey); nothing converts it to or
//                                from the game's coin wallet
//   <n> + word + <i>             3 = part i of that category owned on vehicle n (ShopWindow::Buy,
//                                first-run set-up for variant 0 of vehicles 0-9)
//   <n> + word + "ID"            the part chosen in that category on vehicle n (ShopWindow::Buy)
//   "Engine"/"Speed"/"Brake"+<n> upgrade level 0-10 of vehicle n (UpgradeMenu)
//   "TruckLevelNum"              1 after the first-run set-up: the level counter that finishing
//                                level 0 moves on (with "PassedLevels")
//   "FirstRun2"                  3 once both halves of the first-run set-up are done (FirstRunGuard)
//   "FirstRunShowroom", "FirstRunKit"  3 once that half is done
//   "TruckID"                    the current vehicle number, read by the upgrade menu
//
// The words by item type: ring 0 "Ring", horn 1 "Horn", guard 2 "Guard", roof 3 "Roof", exhaust 4
// "Exhaust". Vehicle numbers come first in the part keys, last in the upgrade keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {

class Text;

namespace kit {

constexpr std::int32_t kYes = 3;  // the flag value for owned / done
enum ItemType : int { Ring = 0, Horn = 1, Guard = 2, Roof = 3, Exhaust = 4, ItemTypeCount = 5 };

// "Ring", "Horn", "Guard", "Roof", "Exhaust"; empty for anything else.
std::string_view ItemWord(int type);
// <n> + word + <i>: "0Exhaust2".
std::string OwnedKey(int vehicle, int type, int item);
// <n> + word + "ID": "0ExhaustID".
std::string SelectedKey(int vehicle, int type);
bool IsOwned(int vehicle, int type, int item);
// The chosen part, 0 when nothing is stored.
int Selected(int vehicle, int type);
// The current vehicle, "TruckID".
int CurrentVehicle();

}  // namespace kit

// The first-run set-up has two halves, the showroom's and the kit's, that once shared one guard,
// "FirstRun2": whichever ran first set it and the other skipped its own set-up for good. Now each
// half has its own marker and "FirstRun2" becomes 3 when the second half is done, so it keeps its
// meaning (the whole set-up is done) and a store that already holds it runs neither half again.
class FirstRunGuard {
public:
    static constexpr const char* kDone = "FirstRun2";
    static constexpr const char* kShowroom = "FirstRunShowroom";
    static constexpr const char* kKit = "FirstRunKit";

    // Whether the half under `half` (kShowroom or kKit) still has to run.
    static bool Pending(std::string_view half);
    // Marks the half done, and the whole when the other half is done too.
    static void Done(std::string_view half);
};

// The kit's money on a plain key, with an optional text that shows it as "1,200 $".
class MoneyStore : public Component {
public:
    static void Reflect(Reflector<MoneyStore>& r);

    std::string moneyKey = "Coins";
    Ref<Text> moneyText;

    std::int32_t money() const;
    // Takes `price` off and saves when the money covers it; false (nothing changed) otherwise.
    bool Spend(std::int32_t price);
    void Add(std::int32_t amount);
    // Shows the money now; also every frame in which it changed.
    void Refresh();
    // The first store in the scene, else null; callers fall back to the plain key "Coins".
    static MoneyStore* Find();

    void Start() override;
    void Update() override;

private:
    std::int32_t shown_ = -1;
    bool shownOnce_ = false;
};

// The shop window for vehicle parts: per category a price list, lock signs and price texts, by
// part number. A selection panel sets carID, itemID and itemType, then shows the window; the
// window's buy button calls Buy.
class ShopWindow : public Component {
public:
    static void Reflect(Reflector<ShopWindow>& r);

    std::vector<std::int32_t> ringPrices, hornPrices, guardPrices, roofPrices, exhaustPrices;
    std::vector<Ref<GameObject>> ringLocks, hornLocks, guardLocks, roofLocks, exhaustLocks;
    std::vector<Ref<Text>> ringPriceTexts, hornPriceTexts, guardPriceTexts, roofPriceTexts, exhaustPriceTexts;

    std::int32_t carID = 0;     // vehicle number
    std::int32_t itemID = 0;    // part number within the category
    std::int32_t itemType = 0;  // kit::ItemType

    Ref<GameObject> window;      // the purchase window
    Ref<Text> itemPriceText;     // the price of the offered part in the window, "250 $"
    Ref<GameObject> offerPanel;  // shown when the money does not cover the price
    Ref<MoneyStore> money;       // left empty: the scene's first store, else the key "Coins"
    Ref<AudioSource> soundSource;
    std::vector<Ref<AudioClip>> purchaseSounds;  // all played on a purchase
    Ref<AudioClip> errorSound;

    std::vector<std::int32_t>& Prices(int type);
    std::vector<Ref<GameObject>>& Locks(int type);
    std::vector<Ref<Text>>& PriceTexts(int type);

    // Shows or hides the purchase window; shown, it prices the offered part.
    void ShowWindow(bool state);
    // Buys the offered part when the money covers its price: pays, saves the money, marks the part
    // owned and chosen, hides its lock sign and plays the purchase sounds. Otherwise plays the
    // error sound and shows the offer panel. Either way the window closes. A part number outside
    // the category's price list is logged and buys nothing.
    void Buy();
    void HideOffer();

private:
    void Play(const Ref<AudioClip>& clip);
};

// Engine, top speed and brake upgrades of the current vehicle ("TruckID"), levels 0-10, bought
// with the kit's money. The price of going from level L to L + 1 is prices[L]; a list shorter than
// ten entries repeats its last price (and an empty one makes upgrades free).
class UpgradeMenu : public Component {
public:
    static void Reflect(Reflector<UpgradeMenu>& r);
    static constexpr int kMaxLevel = 10;

    std::vector<std::int32_t> enginePrices, speedPrices, brakePrices;
    Ref<Text> engineLevelText, speedLevelText, brakeLevelText;  // "3 / 10"
    Ref<Text> enginePriceText, speedPriceText, brakePriceText;  // "400 $", or "MAX"
    Ref<MoneyStore> money;
    Ref<GameObject> offerPanel;
    Ref<AudioSource> soundSource;
    Ref<AudioClip> purchaseSound, errorSound;

    void UpgradeEngine();
    void UpgradeSpeed();
    void UpgradeBrake();
    // Shows the current vehicle's levels and next prices (also at start and after every buy).
    void Refresh();

    // "Engine" + n and its twins.
    static std::string LevelKey(int which, int vehicle);
    static int Level(int which, int vehicle);
    // 0 = engine, 1 = speed, 2 = brake.
    std::int32_t Price(int which, int level) const;

    void Start() override;

private:
    void Upgrade(int which);
    const std::vector<std::int32_t>& Prices(int which) const;
};

// The kit's half of the first-run set-up (see FirstRunGuard): variant 0 of every part category
// owned on vehicles 0 to vehicleCount - 1, the kit's starting money, and "TruckLevelNum" = 1 so
// that finishing level 0 counts as the first passed level.
class FirstRunSetup : public Component {
public:
    static void Reflect(Reflector<FirstRunSetup>& r);

    std::int32_t startingMoney = 1500;
    std::int32_t vehicleCount = 10;
    std::string moneyKey = "Coins";

    // The set-up itself, guarded: does nothing once done.
    static void Run(std::int32_t startingMoney = 1500, std::int32_t vehicleCount = 10, const std::string& moneyKey = "Coins");

    void Awake() override;
};

}  // namespace engine
