/*
 * Buys products in a small test shop against a simulated store and checks what each purchase
 * grants, records, announces and hides. Each test loads kShop into the fixture's engine, where
 * IAPController talks to service_ and the interstitial to network_, and then runs frames until the
 * store has reported. Purchases start from a button's click or from BuyProduct. Their effects are
 * read from the Grants component, the encrypted PurchaseRecord, the captured log and the rows
 * still active. The purchase record lives in PlayerPrefs and so survives a scene load, which is
 * why the fixture clears the preferences at both ends.
 */
#include "economy/iap_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/ads_controller.h"
#include "economy/ads_types.h"
#include "economy/iap_product_button.h"
#include "economy/purchase_record.h"
#include "economy/reklam_interstitial.h"
#include "economy/shop_types.h"
#include "platform/ads/ads.h"
#include "platform/core/core.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "progress/string_cipher_util.h"
#include "support/engine_fixture.h"

namespace {

namespace store = engine::store;
using Orvane::Controllers::IAPController;
using Orvane::Controllers::PurchaseRecord;
using Strings = std::vector<std::string>;

// Stands in for the wallet: notes each grant bound to a purchase event.
class Grants : public engine::Component {
public:
    // Coin amounts in the order they were granted, so a test sees a double grant as well as a
    // wrong one.
    std::vector<int> got;
    void Give(int coins) { got.push_back(coins); }
    // Makes Give reachable by name, which the "method": "Give" bindings in kShop need; the "arg"
    // there arrives as coins.
    static void Reflect(engine::Reflector<Grants>& r) { r.Method("Give", &Grants::Give); }
};

// A shop: two coin packs bound to grants, the ad-removal product, an extra non-consumable, a
// restore button, a product button (in its own row) per product, and an interstitial.
const char* kShop = R"({"objects": [
  {"id": "iap", "name": "IAP", "components": [{"type": "IAPController", "removeAdsProductId": "noads",
    "restorePurchaseButton": {"ref": "restore", "component": "Button"},
    "productInfos": [
      {"productId": "small", "consumable": true, "onProductPurchased": [{"target": {"ref": "grants", "component": "Grants"}, "method": "Give", "arg": 100}]},
      {"productId": "large", "consumable": true, "onProductPurchased": [{"target": {"ref": "grants", "component": "Grants"}, "method": "Give", "arg": 5000}]},
      {"productId": "extra", "consumable": false}]}]},
  {"id": "grants", "name": "Grants", "components": [{"type": "Grants"}]},
  {"id": "canvas", "name": "Canvas", "rect": {"sizeDelta": [800, 600]}, "components": [{"type": "Canvas"}], "children": [
    {"id": "restore", "name": "Restore", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"}]},
    {"id": "row_small", "name": "Row small", "rect": {}, "children": [
      {"id": "b_small", "name": "Buy small", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"},
        {"type": "IAPProductButton", "productId": "small", "priceText": {"ref": "p_small", "component": "Text"}}]},
      {"id": "p_small", "name": "Price", "rect": {}, "components": [{"type": "Text", "text": "-"}]}]},
    {"id": "row_noads", "name": "Row noads", "rect": {}, "children": [
      {"id": "b_noads", "name": "Buy noads", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"},
        {"type": "IAPProductButton", "productId": "noads", "priceText": {"ref": "p_noads", "component": "Text"}}]},
      {"id": "p_noads", "name": "Price", "rect": {}, "components": [{"type": "Text", "text": "-"}]}]},
    {"id": "row_gone", "name": "Row gone", "rect": {}, "children": [
      {"id": "b_gone", "name": "Buy gone", "rect": {}, "components": [{"type": "Image"}, {"type": "Button"},
        {"type": "IAPProductButton", "productId": "gone"}]}]}]},
  {"id": "ads", "name": "Ads", "components": [{"type": "AdsController", "androidInterstitialAdUnitID": "inter"}]},
  {"id": "inter", "name": "Interstitial", "components": [{"type": "ReklamInterstitial", "removeAdsProductId": "noads"}]}]})";

// The last field of each entry says whether the store sells the product now, and only "gone" is
// false. The 0.2 s delay is 12 frames at 60 a second, so a test can look at the shop both before
// and after initialisation. With confirmAtOnce a purchase finishes within the two frames Press
// runs.
store::StoreConfig Catalogue() {
    store::StoreConfig c;
    c.initDelaySeconds = 0.2f;
    c.confirmAtOnce = true;
    c.catalogue = {{"small", store::ProductType::Consumable, "Small", "", "$0.99", true},
                   {"large", store::ProductType::Consumable, "Large", "", "$9.99", true},
                   {"noads", store::ProductType::NonConsumable, "No adverts", "", "$1.99", true},
                   {"extra", store::ProductType::NonConsumable, "Extra", "", "$3.99", true},
                   {"gone", store::ProductType::Consumable, "Gone", "", "$1", false}};
    return c;
}

class IAPTest : public testing_support::EngineTest {
protected:
    // The types have to be registered before a test loads kShop, which refers to them by name. The
    // store and the advert network also exist before the load, since the scene's controllers turn
    // to them in their first frames.
    IAPTest() {
        engine::PlayerPrefs::DeleteAll();
        engine::RegisterUiTypes(engine().types());
        Orvane::Controllers::RegisterShopTypes(engine().types());
        Orvane::Controllers::RegisterAdsTypes(engine().types());
        engine().types().Register<Grants>("Grants");
        service_ = std::make_unique<store::StoreService>(engine(), Catalogue(), std::filesystem::path());
        engine::ads::AdsConfig ads;
        // With no load delay an advert is ready after a few frames, so tests need not wait for
        // one.
        ads.loadDelaySeconds = 0;
        ads.advertSeconds = 1;
        network_ = std::make_unique<engine::ads::AdNetwork>(engine(), ads);
    }
    // Unloads the shop while the store and the network still exist. This class's members are
    // destroyed before the base class's, so without the empty scene the shop's components could
    // outlive the two services they use. The frame lets the unloading finish before the resets.
    ~IAPTest() override {
        engine().LoadSceneFromText("empty", R"({"objects": []})", "scenes/empty.json");
        Frame();
        network_.reset();
        service_.reset();
        engine::PlayerPrefs::DeleteAll();
    }

    // Runs 20 frames, enough for the 12 of the initialisation delay, whether it succeeds or fails.
    // The reference belongs to the scene just loaded, so take a new one after every load.
    IAPController& Open() {
        engine().LoadSceneFromText("shop", kShop, "scenes/shop.json");
        Frames(20);
        return *IAPController::Instance();
    }
    // Only for objects known to be active: Find passes over inactive ones and the result is
    // dereferenced unchecked.
    engine::GameObject& Obj(const char* name) { return *engine::GameObject::Find(name); }
    engine::Button& ButtonOf(const char* name) { return *Obj(name).GetComponent<engine::Button>(); }
    // Relies on Find returning null for an inactive object, so a hidden row and a row that does
    // not exist look the same. Check a row as shown first if the difference matters.
    bool RowShown(const char* name) { return engine::GameObject::Find(name) != nullptr; }
    // The list belongs to the Grants of the loaded scene, so a new load starts with an empty one.
    std::vector<int>& Granted() { return engine().FindObjectOfType<Grants>()->got; }
    // The store answers in a later frame than the click, hence the frames before a test looks at
    // the result.
    void Press(const char* button) {
        ButtonOf(button).Click();
        Frames(2);
    }

    std::unique_ptr<store::StoreService> service_;
    std::unique_ptr<engine::ads::AdNetwork> network_;
};

TEST_F(IAPTest, ButtonsShowThePriceAndAreClickableOnlyWhileTheStoreSells) {
    // Loaded without Open, which would already run past the initialisation; one frame is well
    // short of 0.2 s.
    engine().LoadSceneFromText("shop", kShop, "scenes/shop.json");
    Frame();
    EXPECT_FALSE(ButtonOf("Buy small").interactable) << "before initialisation";
    Frames(20);
    IAPController& iap = *IAPController::Instance();
    EXPECT_TRUE(iap.IsInitialized());
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "[IAPController] Initializion Successful"));
    EXPECT_TRUE(ButtonOf("Buy small").interactable);
    // Two objects are called "Price", so the search starts from the row instead of the whole
    // scene.
    EXPECT_EQ(engine::GameObject::Find("Row small")->transform().Find("Price")->gameObject().GetComponent<engine::Text>()->text, "$0.99");
    EXPECT_FALSE(ButtonOf("Buy gone").interactable) << "a product the store does not sell now";
    ASSERT_NE(iap.GetProductInformation("large"), nullptr);
    EXPECT_EQ(iap.GetProductInformation("large")->metadata.localizedPriceString, "$9.99");
    EXPECT_EQ(iap.GetProductInformation("unknown"), nullptr);
    // The restore button is for Apple platforms; a restore request elsewhere does nothing.
    EXPECT_FALSE(engine::GameObject::Find("Restore"));
    iap.RestorePurchases();
    Frames(3);
    EXPECT_TRUE(Granted().empty());
}

TEST_F(IAPTest, ACoinPackGrantsOnceAndBringsTheAdRemovalProductAlongOnce) {
    IAPController& iap = Open();
    Strings announced;
    // The event is a static member and the listener writes to a local by reference, so no purchase
    // may be announced once this test's body has ended.
    IAPController::OnProductPurchased.Add(&iap, [&](const IAPController::ProductInfo& i) {
        announced.push_back(i.productId + (i.consumable ? " consumable" : ""));
    });
    Press("Buy small");
    EXPECT_EQ(Granted(), std::vector<int>{100});
    // The pack is announced before the product it brings along. "noads" has no entry in
    // productInfos, only the removeAdsProductId, and is announced as not consumable.
    EXPECT_EQ(announced, (Strings{"small consumable", "noads"}));
    EXPECT_EQ(PurchaseRecord::Text(), "noads") << "the pack's own id is not recorded";
    EXPECT_TRUE(iap.IsProductPurchased("noads"));
    EXPECT_FALSE(iap.IsProductPurchased("small"));
    EXPECT_FALSE(RowShown("Row noads")) << "the ad-removal row hides once owned";
    EXPECT_TRUE(RowShown("Row small"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "[IAPController] Purchase successful for product id small"));

    // A second pack grants its coins and nothing else.
    iap.BuyProduct("large");
    Frames(2);
    EXPECT_EQ(Granted(), (std::vector<int>{100, 5000}));
    // Two announcements from the first pack and one for "large" make three; a repeated ad-removal
    // grant would make it four.
    EXPECT_EQ(announced.size(), 3u);
    EXPECT_EQ(PurchaseRecord::Text(), "noads");
}

TEST_F(IAPTest, NonConsumablesAreRecordedInOrderEncrypted) {
    IAPController& iap = Open();
    Press("Buy noads");
    EXPECT_EQ(PurchaseRecord::Text(), "noads") << "buying the ad-removal product does not grant it again";
    iap.BuyProduct("extra");
    Frames(2);
    // The literal reads as "noads", a tab and "extra": ids are joined by tabs in the order of
    // purchase.
    EXPECT_EQ(PurchaseRecord::Text(), "noads\textra");
    const std::string stored = engine::PlayerPrefs::GetString("purchased_products");
    EXPECT_EQ(stored.find("noads"), std::string::npos) << "stored encrypted";
    EXPECT_EQ(Orvane::Utils::StringCipherUtil::Instance().Decrypt(stored), "noads\textra");
    EXPECT_EQ(PurchaseRecord::Ids(), (Strings{"noads", "extra"}));

    // A second delivery of a non-consumable (a restore, say) is appended again.
    store::Product extra{{"extra", store::ProductType::NonConsumable}, {}, true, true};
    // Hands the product straight to the controller, bypassing the store. Nothing looks for an
    // earlier entry, so the record can hold an id twice and code reading it must not expect unique
    // ids.
    EXPECT_EQ(iap.ProcessPurchase(store::PurchaseEventArgs{extra}), store::PurchaseProcessingResult::Complete);
    EXPECT_EQ(PurchaseRecord::Text(), "noads\textra\textra");
    EXPECT_TRUE(iap.IsProductPurchased("extra"));
}

TEST_F(IAPTest, AnOwnedProductsRowHidesWhenTheStoreReportsInitialisation) {
    // Written before the load, as an earlier run of the game would have left it.
    PurchaseRecord::SetText("noads");
    engine().LoadSceneFromText("shop", kShop, "scenes/shop.json");
    Frame();
    EXPECT_TRUE(RowShown("Row noads")) << "nothing is known before initialisation";
    Frames(20);
    EXPECT_FALSE(RowShown("Row noads"));
}

TEST_F(IAPTest, FailuresAreLoggedAndChangeNothing) {
    // An empty initFailure means that initialisation succeeds; purchaseFailures pairs a product id
    // with the reason its purchase fails.
    struct Case {
        const char* name;
        std::optional<store::InitializationFailureReason> initFailure;
        std::vector<std::pair<std::string, store::PurchaseFailureReason>> purchaseFailures;
        const char* error;
    } cases[] = {
        {"initialisation", store::InitializationFailureReason::PurchasingUnavailable, {},
         "[IAPController] Initializion Failed: PurchasingUnavailable"},
        {"payment", std::nullopt, {{"small", store::PurchaseFailureReason::PaymentDeclined}},
         "[IAPController] Purchase Failed: productId: small, reason: PaymentDeclined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because the error count below must cover this case alone.
        log_.Clear();
        store::StoreConfig config = Catalogue();
        config.failInitialization = c.initFailure;
        config.failPurchases = c.purchaseFailures;
        // Set before Open, since the controller of the newly loaded scene initialises against the
        // configuration in place at that time.
        service_->SetConfig(config);
        IAPController& iap = Open();
        EXPECT_EQ(iap.IsInitialized(), !c.initFailure);
        EXPECT_EQ(ButtonOf("Buy small").interactable, !c.initFailure) << "not clickable while uninitialised";
        Press("Buy small");
        if (c.initFailure) iap.BuyProduct("small");  // ignored without initialisation
        Frames(2);
        EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, c.error));
        // Exactly one error per case: the failed initialisation or the declined payment. The
        // BuyProduct call ignored in the first case must therefore not log an error of its own.
        EXPECT_EQ(log_.Count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(Granted().empty());
        EXPECT_EQ(PurchaseRecord::Text(), "");
    }
}

TEST_F(IAPTest, TheFirstControllerWins) {
    IAPController& first = Open();
    // The copy carries a second IAPController. The Ref turns null once the copy is destroyed,
    // where a plain pointer would dangle. CoinController does the reverse and lets the newest one
    // win.
    engine::Ref<engine::GameObject> second = engine::Instantiate(Obj("IAP"));
    Frame();
    EXPECT_EQ(IAPController::Instance(), &first);
    EXPECT_EQ(second.get(), nullptr) << "the newcomer destroys its own object";
}

TEST_F(IAPTest, TheAdRemovalPurchaseEndsInterstitialsForGoodButNotRewardedAdverts) {
    Open();
    auto* inter = engine().FindObjectOfType<ReklamInterstitial>();
    ASSERT_NE(inter->reklamObjesi(), nullptr);
    EXPECT_TRUE(inter->reklamObjesi()->IsLoaded());
    inter->ReklamAc(true);
    Frame();
    ASSERT_NE(network_->showing(), nullptr) << "interstitials show before the purchase";
    network_->CloseShowing();
    Frames(3);  // the next one loads
    // Makes sure an advert is ready, so that nothing showing after the purchase is due to the
    // purchase and not to an advert still loading.
    ASSERT_TRUE(inter->reklamObjesi()->IsLoaded());

    Press("Buy noads");
    inter->ReklamAc(true);
    Frames(3);
    EXPECT_EQ(network_->showing(), nullptr);

    // The next start: the record is read again and nothing loads.
    engine().LoadSceneFromText("empty", R"({"objects": []})", "scenes/empty.json");
    Frame();
    Open();
    // Looked up again because the earlier component went with its scene. This time it has no
    // advert object at all, whereas before the purchase it had one.
    inter = engine().FindObjectOfType<ReklamInterstitial>();
    EXPECT_EQ(inter->reklamObjesi(), nullptr);
    inter->ReklamAc(true);
    Frames(3);
    EXPECT_EQ(network_->showing(), nullptr);
    // Rewarded adverts stay: the player asks for those.
    EXPECT_TRUE(Orvane::Controllers::AdsController::Instance()->IsCarRewardedAdLoaded());
}

}  // namespace
