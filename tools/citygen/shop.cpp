// The shop scene "Shop": coin packs and the ad-removal product sold through the store, the coin
// counter with its flying coins, a restore button (shown on Apple platforms only) and the way
// back to the garage.
#include <string>

#include "citygen/content.h"
#include "citygen/hud.h"
#include "citygen/scene_kit.h"
#include "citygen/ui_kit.h"

namespace citygen {

namespace {

const Rgba kPanel{0.08, 0.10, 0.14, 0.88};
const Rgba kCard{0.13, 0.16, 0.22, 0.95};
const Rgba kGold{1, 0.80, 0.15};
const Rgba kGrey{0.35, 0.38, 0.42};

struct Pack {
    const char* key;
    const char* productId;
    int coins;
    const char* amount;
    const char* title;
};

// Amounts are the grants bound to each pack's purchase; ids are the catalogue's.
const Pack kPacks[] = {
    {"small", kCoinsSmallProductId, 2500, "2,500", "BAG OF COINS"},
    {"medium", kCoinsMediumProductId, 10000, "10,000", "CHEST OF COINS"},
    {"large", kCoinsLargeProductId, 40000, "40,000", "VAULT OF COINS"},
};

UiObj Label(const std::string& id, const std::string& text, double ax, double ay, double x, double y, double w, double h, int size,
            Rgba colour = {1, 1, 1}, const std::string& align = "MiddleCenter") {
    UiObj l = Box(id, text, ax, ay, x, y, w, h);
    l.Add(TextC(text, size, align, colour));
    return l;
}

// One product's card: its row object, which the product button hides once the product is owned.
UiObj Card(const std::string& key, const std::string& productId, double x, const std::string& big, Rgba bigColour,
           const std::string& title, const std::string& line, int coinPack) {
    const std::string id = "shop_card_" + key;
    UiObj card = Box(id, "Card " + key, 0.5, 0.5, x, 10, 270, 380);
    card.Add(ImageC(kCard, false));
    card.Child(Label(id + "_amount", big, 0.5, 1, 0, -40, 250, 90, 52, bigColour));
    card.Child(Label(id + "_title", title, 0.5, 1, 0, -150, 250, 40, 26));
    card.Child(Label(id + "_line", line, 0.5, 1, 0, -200, 250, 60, 18, {0.75, 0.78, 0.85}));
    UiObj buy = ButtonObj(id + "_buy", "BUY", 0.5, 0, 0, 30, 220, 70, {}, kGreen);
    // The caption shows the store's price once it is known.
    buy.Add(Json{{"type", "IAPProductButton"},
                 {"productId", productId},
                 {"priceText", Ref(id + "_buy_label", "Text")},
                 {"coinPack", coinPack}});
    card.Child(buy);
    return card;
}

}  // namespace

Json ShopScene() {
    Json objects = Json::array();
    objects.push_back(AdsControllerObject());
    objects.push_back(Obj("main_camera", "Main Camera").Tag("MainCamera").Pos({0, 2, -10}).Add(Camera(55, 0)).Add(AudioListener()).Build());

    Json productInfos = Json::array();
    for (const Pack& p : kPacks)
        productInfos.push_back(Json{{"productId", p.productId},
                                    {"consumable", true},
                                    {"onProductPurchased", Json::array({Binding("shop", "CoinController", "GiveCoinsIAP", p.coins)})}});

    UiObj ui = CanvasRoot("shop", "Shop UI", 1);
    ui.Add(Json{{"type", "IAPController"},
                {"removeAdsProductId", kRemoveAdsProductId},
                {"restorePurchaseButton", Ref("shop_restore", "Button")},
                {"productInfos", productInfos}});
    ui.Add(Json{{"type", "ShopScreen"}});
    ui.Add(Json{{"type", "CoinController"},
                {"animateFrom", Ref("shop_coin_source", "RectTransform")},
                {"animateTo", Ref("shop_coin_icon", "RectTransform")},
                {"animationContainer", Ref("shop_coins", "RectTransform")},
                {"coinPrefab", Ref("shop_coin", "RectTransform")},
                {"audioSource", Ref("shop", "AudioSource")},
                {"coinClip", Asset(kCoinSound)},
                {"coinsText", Ref("shop_coins_text", "Text")},
                {"animationDuration", Num(0.8)}});
    ui.Add(Json{{"type", "AudioSource"}, {"playOnAwake", false}});

    UiObj backdrop = FullScreen("shop_backdrop", "Backdrop");
    backdrop.Add(ImageC({0.05, 0.06, 0.09, 1}, false));
    ui.Child(backdrop);
    ui.Child(Label("shop_title", "SHOP", 0.5, 1, 0, -24, 600, 70, 52, kGold));

    UiObj cards = FullScreen("shop_cards", "Cards");
    double x = -450;
    for (const Pack& p : kPacks) {
        cards.Child(Card(p.key, p.productId, x, p.amount, kGold, p.title, "coins for vehicles, fuel and repairs", p.coins));
        x += 300;
    }
    cards.Child(Card("noads", kRemoveAdsProductId, x, "NO ADS", {0.55, 0.85, 1}, "NO ADVERTS",
                     "no more full-screen adverts, for good (free with any coin pack)", 0));
    // Where the flying coins of a pack set off: a coin-sized spot over the packs.
    UiObj source = Box("shop_coin_source", "Coin Source", 0.5, 0.5, -150, 10, 36, 36);
    cards.Child(source);
    ui.Child(cards);

    ui.Child(ButtonObj("shop_back", "BACK", 0, 0, 30, 30, 220, 64, {Binding("shop", "ShopScreen", "BackToGarage")}, kGrey, true));
    ui.Child(ButtonObj("shop_restore", "RESTORE PURCHASES", 1, 0, -30, 30, 320, 64, {}, kGrey));

    // Drawn last, so the flying coins pass over the cards.
    UiObj coins = Box("shop_coins", "Coins", 1, 1, -16, -16, 220, 52);
    coins.Add(ImageC(kPanel, false));
    UiObj icon = Box("shop_coin_icon", "Coin Icon", 0, 0.5, 8, 0, 36, 36);
    icon.Add(ImageC(kGold, false));
    coins.Child(icon);
    coins.Child(Label("shop_coins_text", "500 $", 1, 0.5, -12, 0, 160, 52, 28, kGold, "MiddleRight"));
    UiObj coin = Box("shop_coin", "Coin", 0.5, 0.5, 0, 0, 36, 36);
    coin.Active(false).Add(ImageC(kGold, false));
    coins.Child(coin);
    ui.Child(coins);

    objects.push_back(ui.Build());
    return Json{{"name", "Shop: coin packs and the ad-removal product"}, {"objects", objects}};
}

}  // namespace citygen
