/*
 * Keeps the garage's purchases, upgrade levels and money in PlayerPrefs and shows levels and money
 * in the scene's texts. ShopWindow and UpgradeMenu both pay through SpendFrom, which uses a
 * MoneyStore or, without one, the plain "Coins" key, and they write ownership or a new level only
 * when it returns true. The stored keys are read afresh at every use, and the one amount
 * remembered is the last one shown, so MoneyStore::Update notices changes made elsewhere.
 * FirstRunSetup writes its starting keys in Awake, ahead of the Start methods that display them.
 */
#include "platform/kit/kit_shop.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/ui/graphics.h"

namespace engine {

namespace kit {

std::string_view ItemWord(int type) {
    static constexpr std::array<std::string_view, ItemTypeCount> words{"Ring", "Horn", "Guard", "Roof", "Exhaust"};
    return type >= 0 && type < ItemTypeCount ? words[static_cast<size_t>(type)] : std::string_view{};
}

// The parts are joined without a separator, so the word is what keeps the two numbers apart:
// vehicle 1, part 12 gives "1Ring12" and vehicle 11, part 2 gives "11Ring2". With an unknown type
// the word is empty and both would become "112", so the type must be checked before a key is
// written, as Buy does.
std::string OwnedKey(int vehicle, int type, int item) {
    return Format::Int(vehicle) + std::string(ItemWord(type)) + Format::Int(item);
}

std::string SelectedKey(int vehicle, int type) { return Format::Int(vehicle) + std::string(ItemWord(type)) + "ID"; }

bool IsOwned(int vehicle, int type, int item) { return PlayerPrefs::GetInt(OwnedKey(vehicle, type, item)) == kYes; }

int Selected(int vehicle, int type) { return PlayerPrefs::GetInt(SelectedKey(vehicle, type)); }

int CurrentVehicle() { return PlayerPrefs::GetInt("TruckID"); }

}  // namespace kit

namespace {

void SetText(const Ref<Text>& t, std::string value) {
    if (Text* text = t.get()) text->text = std::move(value);
}

// For example, 50 becomes "50 $" and 1200 becomes "1,200 $"; zero and negative amounts take the
// plain form too.
std::string Money(std::int32_t amount) {
    // The money form shared by the game: plain up to 50, grouped above.
    return (amount > 50 ? Format::Grouped(amount) : Format::Int(amount)) + " $";
}

// A store assigned in the scene wins over the search. The result can still be null, which
// SpendFrom accepts.
MoneyStore* StoreOf(const Ref<MoneyStore>& ref) { return ref ? ref.get() : MoneyStore::Find(); }

// Returns true only when the price has been taken, so callers must hand out the goods after this
// call and not before. The fallback branch repeats the read, compare, write and save of
// MoneyStore::Spend on the default key.
bool SpendFrom(MoneyStore* store, std::int32_t price) {
    if (store) return store->Spend(price);
    const std::int32_t have = PlayerPrefs::GetInt("Coins");
    if (have < price) return false;
    PlayerPrefs::SetInt("Coins", have - price);
    PlayerPrefs::Save();
    return true;
}

// A missing source, a missing clip or a source that is switched off just means silence, so sounds
// stay optional in the scene.
void PlayOn(const Ref<AudioSource>& source, const Ref<AudioClip>& clip) {
    AudioSource* s = source.get();
    if (s && clip && s->isActiveAndEnabled()) s->PlayOneShot(clip);
}

}  // namespace

// ---- FirstRunGuard -------------------------------------------------------------------------------

bool FirstRunGuard::Pending(std::string_view half) {
    return PlayerPrefs::GetInt(kDone) != kit::kYes && PlayerPrefs::GetInt(half) != kit::kYes;
}

void FirstRunGuard::Done(std::string_view half) {
    // The half is written before the test below so that the call finishing the set-up sees both
    // flags. With kShowroom already 3, Done(kKit) stores 3 under kKit, finds both set and stores 3
    // under kDone.
    PlayerPrefs::SetInt(half, kit::kYes);
    if (PlayerPrefs::GetInt(kShowroom) == kit::kYes && PlayerPrefs::GetInt(kKit) == kit::kYes)
        PlayerPrefs::SetInt(kDone, kit::kYes);
}

// ---- MoneyStore ----------------------------------------------------------------------------------

std::int32_t MoneyStore::money() const { return PlayerPrefs::GetInt(moneyKey); }

bool MoneyStore::Spend(std::int32_t price) {
    const std::int32_t have = money();
    // A negative price is refused because subtracting it would raise the money; a price of 0
    // passes and changes no amount.
    if (price < 0 || have < price) return false;
    PlayerPrefs::SetInt(moneyKey, have - price);
    PlayerPrefs::Save();
    Refresh();
    return true;
}

void MoneyStore::Add(std::int32_t amount) {
    PlayerPrefs::SetInt(moneyKey, money() + amount);
    Refresh();
}

void MoneyStore::Refresh() {
    shown_ = money();
    // The initial shown_ of -1 is also a value the key could hold, so this flag, not the number,
    // tells Update whether anything has been displayed yet.
    shownOnce_ = true;
    SetText(moneyText, Money(shown_));
}

MoneyStore* MoneyStore::Find() { return Engine::Get().FindObjectOfType<MoneyStore>(); }

void MoneyStore::Start() { Refresh(); }

void MoneyStore::Update() {
    // One key read a frame; the text is rebuilt only when the money moved.
    if (!shownOnce_ || money() != shown_) Refresh();
}

// ---- ShopWindow ----------------------------------------------------------------------------------

std::vector<std::int32_t>& ShopWindow::Prices(int type) {
    switch (type) {
        case kit::Ring: return ringPrices;
        case kit::Horn: return hornPrices;
        case kit::Guard: return guardPrices;
        case kit::Roof: return roofPrices;
        // Any number outside the enum also lands here, in this switch and the two below, so
        // callers have to check the type themselves.
        default: return exhaustPrices;
    }
}

std::vector<Ref<GameObject>>& ShopWindow::Locks(int type) {
    switch (type) {
        case kit::Ring: return ringLocks;
        case kit::Horn: return hornLocks;
        case kit::Guard: return guardLocks;
        case kit::Roof: return roofLocks;
        default: return exhaustLocks;
    }
}

std::vector<Ref<Text>>& ShopWindow::PriceTexts(int type) {
    switch (type) {
        case kit::Ring: return ringPriceTexts;
        case kit::Horn: return hornPriceTexts;
        case kit::Guard: return guardPriceTexts;
        case kit::Roof: return roofPriceTexts;
        default: return exhaustPriceTexts;
    }
}

void ShopWindow::ShowWindow(bool state) {
    if (state) {
        // The price is filled in before the window appears. A part number outside the list leaves
        // the text as it was; Buy is what rejects such a part.
        const auto& prices = Prices(itemType);
        if (itemID >= 0 && itemID < static_cast<std::int32_t>(prices.size()))
            SetText(itemPriceText, Money(prices[static_cast<size_t>(itemID)]));
    }
    if (GameObject* w = window.get()) w->SetActive(state);
}

void ShopWindow::Play(const Ref<AudioClip>& clip) { PlayOn(soundSource, clip); }

void ShopWindow::Buy() {
    const auto& prices = Prices(itemType);
    // The type needs its own check because Prices answers an unknown one with the exhaust list:
    // type 9, part 0 would otherwise be charged at exhaustPrices[0].
    if (itemType < 0 || itemType >= kit::ItemTypeCount || itemID < 0 || itemID >= static_cast<std::int32_t>(prices.size())) {
        Debug::LogError("ShopWindow on '" + name() + "': no price for part " + Format::Int(itemID) + " of item type " +
                        Format::Int(itemType) + "; nothing bought");
        ShowWindow(false);
        return;
    }
    // With hornPrices {0, 250, 400}, itemType 1 and itemID 2 the price is 400, and a successful
    // purchase on vehicle 0 stores 3 under "0Horn2" and 2 under "0HornID".
    const std::int32_t price = prices[static_cast<size_t>(itemID)];
    if (SpendFrom(StoreOf(money), price)) {
        PlayerPrefs::SetInt(kit::OwnedKey(carID, itemType, itemID), kit::kYes);
        PlayerPrefs::SetInt(kit::SelectedKey(carID, itemType), itemID);
        const auto& locks = Locks(itemType);
        // The lock list is filled separately from the price list and may be shorter, so the index
        // is checked again; a part without a lock sign is still bought.
        if (itemID < static_cast<std::int32_t>(locks.size()))
            if (GameObject* lock = locks[static_cast<size_t>(itemID)].get()) lock->SetActive(false);
        for (const auto& clip : purchaseSounds) Play(clip);
    } else {
        Play(errorSound);
        if (GameObject* offer = offerPanel.get()) offer->SetActive(true);
    }
    ShowWindow(false);
}

void ShopWindow::HideOffer() {
    if (GameObject* offer = offerPanel.get()) offer->SetActive(false);
}

// ---- UpgradeMenu ---------------------------------------------------------------------------------

std::string UpgradeMenu::LevelKey(int which, int vehicle) {
    static constexpr const char* words[] = {"Engine", "Speed", "Brake"};
    // Out-of-range numbers are pulled to the nearest word, which keeps the array access in bounds:
    // 7 reads as 2, "Brake".
    return std::string(words[std::clamp(which, 0, 2)]) + Format::Int(vehicle);
}

int UpgradeMenu::Level(int which, int vehicle) {
    // Clamping on read keeps a stored value outside 0 to 10 from reaching the price lookup or the
    // level text.
    return std::clamp(PlayerPrefs::GetInt(LevelKey(which, vehicle)), 0, kMaxLevel);
}

const std::vector<std::int32_t>& UpgradeMenu::Prices(int which) const {
    return which == 0 ? enginePrices : which == 1 ? speedPrices : brakePrices;
}

std::int32_t UpgradeMenu::Price(int which, int level) const {
    const auto& prices = Prices(which);
    if (prices.empty()) return 0;
    // With three prices, level 1 costs prices[1], while level 5 is clamped to index 2 and costs
    // the last one. The empty list is handled first because its upper bound would be -1.
    return prices[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(prices.size()) - 1))];
}

// The price is looked up with the level before the purchase: at level 3 it charges prices[3] and
// stores 4. At the top level it returns before any payment, sound or offer panel.
void UpgradeMenu::Upgrade(int which) {
    const int vehicle = kit::CurrentVehicle();
    const int level = Level(which, vehicle);
    if (level >= kMaxLevel) return;
    if (SpendFrom(StoreOf(money), Price(which, level))) {
        PlayerPrefs::SetInt(LevelKey(which, vehicle), level + 1);
        PlayOn(soundSource, purchaseSound);
    } else {
        PlayOn(soundSource, errorSound);
        if (GameObject* offer = offerPanel.get()) offer->SetActive(true);
    }
    Refresh();
}

void UpgradeMenu::UpgradeEngine() { Upgrade(0); }
void UpgradeMenu::UpgradeSpeed() { Upgrade(1); }
void UpgradeMenu::UpgradeBrake() { Upgrade(2); }

void UpgradeMenu::Refresh() {
    const int vehicle = kit::CurrentVehicle();
    // Both arrays follow the numbering used by LevelKey and Prices (engine, speed, brake), so
    // their order must change together with those.
    const Ref<Text>* levels[] = {&engineLevelText, &speedLevelText, &brakeLevelText};
    const Ref<Text>* prices[] = {&enginePriceText, &speedPriceText, &brakePriceText};
    for (int which = 0; which < 3; ++which) {
        const int level = Level(which, vehicle);
        SetText(*levels[which], Format::Int(level) + " / " + Format::Int(kMaxLevel));
        SetText(*prices[which], level >= kMaxLevel ? "MAX" : Money(Price(which, level)));
    }
}

void UpgradeMenu::Start() { Refresh(); }

// ---- FirstRunSetup -------------------------------------------------------------------------------

void FirstRunSetup::Run(std::int32_t startingMoney, std::int32_t vehicleCount, const std::string& moneyKey) {
    // Without this guard every start would put the money back to startingMoney and the level
    // counter back to 1.
    if (!FirstRunGuard::Pending(FirstRunGuard::kKit)) return;
    // With the defaults this writes 10 x 5 = 50 ownership keys, from "0Ring0" to "9Exhaust0". No
    // "ID" keys are needed, since an unset choice already reads as part 0.
    for (int n = 0; n < vehicleCount; ++n)
        for (int type = 0; type < kit::ItemTypeCount; ++type) PlayerPrefs::SetInt(kit::OwnedKey(n, type, 0), kit::kYes);
    PlayerPrefs::SetInt(moneyKey, startingMoney);
    // Level play moves the counter on when the level finished is the one just below it, so
    // finishing level 0 ("TruckLevelID" 0) counts as the first passed level once this holds 1.
    PlayerPrefs::SetInt("TruckLevelNum", 1);
    // Marked last, so the half counts as done only after all its values have been written.
    FirstRunGuard::Done(FirstRunGuard::kKit);
}

// Awake, not Start: the selection panels read ownership in their Start, and on a fresh install
// variant 0 must be owned by then.
void FirstRunSetup::Awake() { Run(startingMoney, vehicleCount, moneyKey); }

}  // namespace engine
