// Per-vehicle parts in the garage: item holders on every vehicle model (T_Exhaust, T_Guard,
// T_Horn), each with its variant models, and one selection panel per category
// (T_ExhaustSelection, T_GuardSelection, T_HornSelection) whose buttons choose a variant.
//
// An owned variant is shown, saved as the vehicle's choice and the kit's purchase window closes;
// an unowned one is shown as a preview and the purchase window opens with it. Nothing takes the
// preview back: closing the window without buying leaves it on the model until the garage is
// loaded again, and the saved choice is unchanged (the holder restores it when a model is made).
//
// Saved progress (plain keys, written by these panels and by the kit's shop window):
// <n> + word + <i> = 3 when variant i is owned on vehicle n, <n> + word + "ID" = the chosen
// variant; the words are "Exhaust", "Guard" and "Horn" (engine::kit).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/prefs.h"
#include "platform/core/reflect.h"
#include "platform/kit/kit_shop.h"
#include "platform/core/format.h"
#include "platform/ui/graphics.h"

// The shared shape of the three holders; Type is the kit's item type of the category.
template <int Type>
class ItemHolder : public engine::Component {
public:
    static constexpr int kItemType = Type;

    std::int32_t carID = 0;                           // the vehicle number of the model it sits on
    std::vector<engine::Ref<engine::GameObject>> variants;  // at most one is active

    // Hides every variant, then gives variant `id` (when there is one) the activation `state`.
    void Set(int id, bool state) {
        for (auto& v : variants)
            if (engine::GameObject* o = v.get()) o->SetActive(false);
        if (id >= 0 && id < static_cast<int>(variants.size()))
            if (engine::GameObject* o = variants[static_cast<size_t>(id)].get()) o->SetActive(state);
    }
    // The saved choice, variant 0 when nothing is stored.
    void Start() override { Set(engine::kit::Selected(carID, Type), true); }
};

class T_Exhaust final : public ItemHolder<engine::kit::Exhaust> {
public:
    void SetExhaust(int id, bool state) { Set(id, state); }
    static void Reflect(engine::Reflector<T_Exhaust>& r);
};

class T_Guard final : public ItemHolder<engine::kit::Guard> {
public:
    void SetGuard(int id, bool state) { Set(id, state); }
    static void Reflect(engine::Reflector<T_Guard>& r);
};

class T_Horn final : public ItemHolder<engine::kit::Horn> {
public:
    void SetHorn(int id, bool state) { Set(id, state); }
    static void Reflect(engine::Reflector<T_Horn>& r);
};

// The shared shape of the three panels. The holder is found by type among active objects: the
// one on the model the showroom shows.
template <class Holder>
class SelectionPanel : public engine::Component {
public:
    engine::Ref<Holder> holder;            // the holder last found
    engine::Ref<engine::ShopWindow> tShop;  // found by type at start

    // Shows every lock sign of the category, then hides those of variants owned on the vehicle
    // whose holder is found now.
    void UpdateLocks() {
        holder = engine::Engine::Get().FindObjectOfType<Holder>();
        engine::ShopWindow* shop = tShop.get();
        Holder* h = holder.get();
        if (!shop || !h) return;
        const int count = static_cast<int>(shop->Prices(Holder::kItemType).size());
        auto& locks = shop->Locks(Holder::kItemType);
        for (int i = 0; i < count && i < static_cast<int>(locks.size()); ++i)
            if (engine::GameObject* lock = locks[static_cast<size_t>(i)].get())
                lock->SetActive(!engine::kit::IsOwned(h->carID, Holder::kItemType, i));
    }

    void Select(int id) {
        // Ownership is tested on the vehicle of the holder kept from the last look; with none
        // kept yet, on the one found now.
        Holder* kept = holder.get();
        holder = engine::Engine::Get().FindObjectOfType<Holder>();
        if (!kept) kept = holder.get();
        Holder* h = holder.get();
        if (!kept || !h) return;
        const bool owned = engine::kit::IsOwned(kept->carID, Holder::kItemType, id);
        h->Set(id, true);
        engine::ShopWindow* shop = tShop.get();
        if (owned) {
            engine::PlayerPrefs::SetInt(engine::kit::SelectedKey(h->carID, Holder::kItemType), id);
            if (shop) shop->ShowWindow(false);
            return;
        }
        if (!shop) return;
        shop->carID = h->carID;
        shop->itemID = id;
        shop->itemType = Holder::kItemType;
        shop->ShowWindow(true);
    }

    // Prices every variant's text of the category (no currency sign), then the locks.
    void Start() override {
        tShop = engine::Engine::Get().FindObjectOfType<engine::ShopWindow>();
        if (engine::ShopWindow* shop = tShop.get()) {
            const auto& prices = shop->Prices(Holder::kItemType);
            auto& texts = shop->PriceTexts(Holder::kItemType);
            for (size_t i = 0; i < texts.size() && i < prices.size(); ++i)
                if (engine::Text* t = texts[i].get()) t->text = engine::Format::Int(prices[i]);
        }
        UpdateLocks();
    }
};

class T_ExhaustSelection final : public SelectionPanel<T_Exhaust> {
public:
    void SelectExhaust(int id) { Select(id); }
    static void Reflect(engine::Reflector<T_ExhaustSelection>& r);
};

class T_GuardSelection final : public SelectionPanel<T_Guard> {
public:
    void SelectGuard(int id) { Select(id); }
    static void Reflect(engine::Reflector<T_GuardSelection>& r);
};

class T_HornSelection final : public SelectionPanel<T_Horn> {
public:
    void SelectHorn(int id) { Select(id); }
    static void Reflect(engine::Reflector<T_HornSelection>& r);
};
