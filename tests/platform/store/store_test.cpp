/*
 * Drives the store service through a recording listener and checks which callbacks arrive, on
 * which frame, and what is left on disk. The fixture owns the service; one helper loads a scene
 * holding the listener, asks for products and starts initialisation, another also runs frames
 * until the controller has been handed over. Purchases then go through that controller, and the
 * tests press the confirmation panel's buttons where the store shows one. To succeed, a purchase
 * needs initialisation first, and its result is read after at least one more frame. The last test
 * does without the fixture and parses configuration text directly.
 */
#include "platform/store/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

namespace store = engine::store;
using store::PurchaseFailureReason;
using Strings = std::vector<std::string>;

// A listener that notes what the store tells it, one line per callback.
class Shopper : public engine::Component, public store::IStoreListener {
public:
    Strings heard;
    store::IStoreController* controller = nullptr;
    store::IExtensionProvider* extensions = nullptr;
    // What ProcessPurchase returns. Complete settles the purchase; Pending makes the store deliver
    // the product again after the next initialisation.
    store::PurchaseProcessingResult answer = store::PurchaseProcessingResult::Complete;
    bool inCall = false;  // set while the test is inside a store call

    void OnInitialized(store::IStoreController& c, store::IExtensionProvider& e) override {
        controller = &c;
        extensions = &e;
        Note("initialized");
    }
    void OnInitializeFailed(store::InitializationFailureReason r) override { Note(std::string("init failed ") + store::ToString(r)); }
    store::PurchaseProcessingResult ProcessPurchase(const store::PurchaseEventArgs& e) override {
        Note("purchased " + e.purchasedProduct.definition.id);
        return answer;
    }
    void OnPurchaseFailed(const store::Product& p, PurchaseFailureReason r) override {
        Note("failed " + p.definition.id + " " + store::ToString(r));
    }
    void Note(std::string s) {
        // Callbacks must come on a later frame, not from within the store call that caused them.
        // The line is still recorded after a failure here, so the test's own comparison goes on.
        EXPECT_FALSE(inCall) << "a callback ran inside the call that caused it: " << s;
        heard.push_back(std::move(s));
    }
};

// One consumable on sale, one non-consumable, and one product listed but marked unavailable. Begin
// also asks for "missing", which is left out here, so both ways of being unavailable can be
// tested.
store::StoreConfig Catalogue() {
    store::StoreConfig c;
    c.initDelaySeconds = 0.5f;
    c.catalogue = {{"coins", store::ProductType::Consumable, "Bag of Coins", "", "$0.99", true},
                   {"noads", store::ProductType::NonConsumable, "No Adverts", "", "$1.99", true},
                   {"sold_out", store::ProductType::Consumable, "Sold out", "", "$5", false}};
    return c;
}

class StoreTest : public testing_support::EngineTest {
protected:
    StoreTest() {
        engine::RegisterUiTypes(engine().types());
        engine().types().Register<Shopper>("Shopper");
        dataDir_ = AssetDir() / "data";
        service_ = std::make_unique<store::StoreService>(engine(), Catalogue(), dataDir_);
    }
    ~StoreTest() override { service_.reset(); }

    // Loads a scene whose single object carries a new Shopper, then starts initialisation for the
    // given ids. It runs no frame after that, so the listener has heard nothing yet and its
    // controller is null. Calling it again starts over with another listener; do not use
    // references to the earlier one afterwards.
    Shopper& Begin(const Strings& consumables = {"coins", "sold_out", "missing"}, const Strings& others = {"noads"}) {
        engine().LoadSceneFromText("shop", R"({"objects": [{"id": "s", "name": "Shopper", "components": [{"type": "Shopper"}]}]})",
                                   "scenes/shop.json");
        Shopper& s = *engine().FindObjectOfType<Shopper>();
        auto builder = store::ConfigurationBuilder::Instance(store::StandardPurchasingModule::Instance());
        for (auto& id : consumables) builder.AddProduct(id, store::ProductType::Consumable);
        for (auto& id : others) builder.AddProduct(id, store::ProductType::NonConsumable);
        s.inCall = true;
        store::Purchasing::Initialize(s, s, builder);
        s.inCall = false;
        return s;
    }
    // 40 frames of 1/60 s are 0.67 s, past the 0.5 s delay, so initialisation is over. The record
    // is cleared so that tests see just what their purchases cause. The check is an EXPECT because
    // gtest's fatal ASSERT macros cannot be used in a function that returns a value.
    Shopper& Ready() {
        Shopper& s = Begin();
        Frames(40);
        EXPECT_NE(s.controller, nullptr);
        s.heard.clear();
        return s;
    }
    // Needs a controller, so Ready must have run for this Shopper. inCall is up just around the
    // call, which lets Note catch a callback made from inside InitiatePurchase.
    void Buy(Shopper& s, const std::string& id) {
        s.inCall = true;
        s.controller->InitiatePurchase(id);
        s.inCall = false;
    }
    // Presses one of the confirmation panel's buttons as the pointer would.
    bool Press(const char* which) {
        // A missing panel or button gives false, so callers can assert on it. One frame runs after
        // the click, and the tests run another before they read the record.
        engine::GameObject* panel = service_->panel();
        if (!panel) return false;
        engine::Transform* t = panel->transform().Find(std::string("Box/") + which);
        if (!t) return false;
        t->gameObject().GetComponent<engine::Button>()->Click();
        Frame();
        return true;
    }

    std::filesystem::path dataDir_;
    std::unique_ptr<store::StoreService> service_;
};

TEST_F(StoreTest, InitialisationIsReportedAfterTheDelayWithTheCataloguesMetadata) {
    Shopper& s = Begin();
    Frames(25);  // 0.42 s
    EXPECT_TRUE(s.heard.empty());
    Frames(10);
    ASSERT_EQ(s.heard, Strings{"initialized"});
    const store::ProductCollection& products = s.controller->products();
    // Four: coins, sold_out and missing from the consumables, noads from the others. A product the
    // catalogue lacks still enters the collection, marked as not available, while an id that was
    // not asked for is not found at all.
    ASSERT_EQ(products.all().size(), 4u);
    const store::Product* coins = products.WithID("coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_TRUE(coins->availableToPurchase);
    EXPECT_EQ(coins->metadata.localizedPriceString, "$0.99");
    EXPECT_EQ(coins->metadata.localizedTitle, "Bag of Coins");
    EXPECT_FALSE(products.WithID("sold_out")->availableToPurchase);
    EXPECT_FALSE(products.WithID("missing")->availableToPurchase) << "a product the catalogue does not sell";
    EXPECT_EQ(products.WithID("nothing"), nullptr);
    // Restoring is an Apple platform feature.
    EXPECT_EQ(s.extensions->GetAppleExtensions(), nullptr);
}

TEST_F(StoreTest, InitialisationFails) {
    struct Case {
        const char* name;
        std::optional<store::InitializationFailureReason> fail;
        Strings consumables;
        const char* heard;
    } cases[] = {
        {"the failure switch", store::InitializationFailureReason::PurchasingUnavailable, {"coins"}, "init failed PurchasingUnavailable"},
        {"nothing the game asks for is sold", std::nullopt, {"unknown1", "unknown2"}, "init failed NoProductsAvailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::StoreConfig config = Catalogue();
        config.failInitialization = c.fail;
        service_->SetConfig(config);
        // The empty second list matters: Begin's default would ask for noads, which the catalogue
        // sells, and the second case needs nothing on sale.
        Shopper& s = Begin(c.consumables, {});
        Frames(40);
        EXPECT_EQ(s.heard, Strings{c.heard});
        EXPECT_EQ(s.controller, nullptr);
    }
}

TEST_F(StoreTest, ThePanelAsksThePlayerAndTheAnswerArrivesOnALaterFrame) {
    Shopper& s = Ready();
    Buy(s, "coins");
    ASSERT_NE(service_->panel(), nullptr);
    // The title and the price as the catalogue gives them.
    auto texts = service_->panel()->GetComponentsInChildren<engine::Text>(true);
    Strings shown;
    for (auto* t : texts) shown.push_back(t->text);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Bag of Coins"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "$0.99"), shown.end());

    // coins is still waiting on its panel, so this request is refused. The refusal leaves the open
    // panel alone: the press that follows buys coins.
    Buy(s, "noads");  // one purchase at a time
    Frame();
    EXPECT_EQ(s.heard, Strings{"failed noads ExistingPurchasePending"});
    ASSERT_TRUE(Press("Buy"));
    Frame();
    EXPECT_EQ(s.heard, (Strings{"failed noads ExistingPurchasePending", "purchased coins"}));
    EXPECT_EQ(service_->panel(), nullptr);
    EXPECT_EQ(service_->purchaseInProgress(), "");

    s.heard.clear();
    Buy(s, "coins");
    ASSERT_TRUE(Press("Cancel"));
    Frame();
    EXPECT_EQ(s.heard, Strings{"failed coins UserCancelled"});
    EXPECT_TRUE(service_->receipts().empty()) << "consumables leave no receipt";
}

TEST_F(StoreTest, PurchasesThatFail) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, PurchaseFailureReason>> switches;
        const char* id;
        bool panel;  // the player is asked first
        const char* heard;
    } cases[] = {
        {"not sold", {}, "missing", false, "failed missing ProductUnavailable"},
        {"not available", {}, "sold_out", false, "failed sold_out ProductUnavailable"},
        {"not in the collection", {}, "nothing", false, "failed nothing ProductUnavailable"},
        {"declined after the player confirms", {{"coins", PurchaseFailureReason::PaymentDeclined}}, "coins", true,
         "failed coins PaymentDeclined"},
        {"every product declined", {{"*", PurchaseFailureReason::PaymentDeclined}}, "noads", true, "failed noads PaymentDeclined"},
        {"switched unavailable", {{"coins", PurchaseFailureReason::ProductUnavailable}}, "coins", false,
         "failed coins ProductUnavailable"},
        {"another product's switch", {{"noads", PurchaseFailureReason::PaymentDeclined}}, "coins", true, "purchased coins"},
    };
    // One initialisation serves the whole table. SetConfig replaces the configuration in place, so
    // a case's switches apply without starting over.
    Shopper& s = Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::StoreConfig config = Catalogue();
        config.failPurchases = c.switches;
        service_->SetConfig(config);
        s.heard.clear();
        Buy(s, c.id);
        // Checked before a frame runs, so the panel has to open within the call itself.
        // ProductUnavailable is settled without asking, while PaymentDeclined comes after the
        // player has pressed Buy.
        EXPECT_EQ(service_->panel() != nullptr, c.panel);
        if (c.panel) {
            EXPECT_TRUE(Press("Buy"));
        }
        Frame();
        EXPECT_EQ(s.heard, Strings{c.heard});
        EXPECT_TRUE(service_->receipts().empty());
    }
}

TEST_F(StoreTest, APurchaseBeforeInitialisationIsUnavailable) {
    // Copies the pointer out, since Begin loads another scene and the first Shopper may go with
    // it. The new listener has no controller of its own yet.
    store::IStoreController* controller = Ready().controller;
    Shopper& again = Begin();  // a new scene's listener, not yet initialised
    controller->InitiatePurchase("coins");
    Frame();
    EXPECT_EQ(again.heard.front(), "failed coins PurchasingUnavailable");
}

TEST_F(StoreTest, NonConsumablesAreReceiptedOnDiskAndCannotBeBoughtTwice) {
    Shopper& s = Ready();
    Buy(s, "noads");
    ASSERT_TRUE(Press("Buy"));
    Frame();
    EXPECT_EQ(s.heard, Strings{"purchased noads"});
    EXPECT_EQ(service_->receipts(), Strings{"noads"});
    EXPECT_TRUE(s.controller->products().WithID("noads")->hasReceipt);

    // A later run of the store knows the receipt.
    service_.reset();
    service_ = std::make_unique<store::StoreService>(engine(), Catalogue(), dataDir_);
    EXPECT_EQ(service_->receipts(), Strings{"noads"});
    Shopper& next = Ready();
    EXPECT_TRUE(next.controller->products().WithID("noads")->hasReceipt);
    Buy(next, "noads");
    // An owned non-consumable is refused before the player is asked; the reason follows on the
    // next frame.
    EXPECT_EQ(service_->panel(), nullptr);
    Frame();
    EXPECT_EQ(next.heard, Strings{"failed noads DuplicateTransaction"});
    EXPECT_FALSE(std::filesystem::exists(dataDir_ / "store_receipts.json.tmp"));
}

TEST_F(StoreTest, AReceiptsFileThatIsNotOneIsSetAside) {
    std::filesystem::create_directories(dataDir_);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the new service looks for it.
    std::ofstream(dataDir_ / store::StoreService::kReceiptsFile) << "{not json";
    service_.reset();
    service_ = std::make_unique<store::StoreService>(engine(), Catalogue(), dataDir_);
    EXPECT_TRUE(service_->receipts().empty());
    EXPECT_TRUE(std::filesystem::exists(dataDir_ / "store_receipts.json.corrupt"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "moved aside"));
}

// Two ways for a paid product to stay undelivered: no listener is there when the player confirms,
// or the listener answers Pending. In both, the store holds on to the purchase and hands it to the
// next listener, after that one's OnInitialized.
TEST_F(StoreTest, APaidProductIsDeliveredAgainAfterTheNextInitialisation) {
    struct Case {
        const char* name;
        bool leaveScene;  // the scene goes while the panel is open
    } cases[] = {{"the listener's scene went", true}, {"the listener left it pending", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shopper& s = Ready();
        Buy(s, "coins");
        if (c.leaveScene) {
            // The new scene has no objects, hence no Shopper, yet the panel outlives the switch
            // and can still be pressed. s is not touched after this.
            engine().LoadSceneFromText("other", R"({"objects": []})", "scenes/other.json");
        } else {
            s.answer = store::PurchaseProcessingResult::Pending;
        }
        ASSERT_TRUE(Press("Buy"));
        Frame();
        Shopper& next = Begin();
        Frames(40);
        EXPECT_EQ(next.heard, (Strings{"initialized", "purchased coins"}));
        Frames(40);
        EXPECT_EQ(next.heard.size(), 2u) << "delivered once";
    }
}

TEST(StoreConfigTest, ValuesHeadlessOverridesAndBadEntries) {
    engine::LogCapture log;
    const std::string text = R"({
        "initDelaySeconds": 2, "confirmAtOnce": false, "failInitialization": "AppNotKnown",
        "failPurchases": {"a": "PaymentDeclined"},
        "catalogue": [{"id": "a", "type": "Consumable", "title": "A", "price": "1 €"},
                      {"id": "b", "type": "Gift"}, {"type": "Consumable"},
                      {"id": "c", "type": "NonConsumable", "available": false, "colour": "red"}],
        "surprise": 1,
        "headless": {"initDelaySeconds": 0, "confirmAtOnce": true, "failInitialization": null}})";
    store::StoreConfig windowed = store::ParseStoreConfig(text, "store.json", false);
    EXPECT_EQ(windowed.initDelaySeconds, 2);
    EXPECT_FALSE(windowed.confirmAtOnce);
    EXPECT_EQ(windowed.failInitialization, store::InitializationFailureReason::AppNotKnown);
    ASSERT_EQ(windowed.failPurchases.size(), 1u);
    EXPECT_EQ(windowed.failPurchases[0].second, PurchaseFailureReason::PaymentDeclined);
    ASSERT_EQ(windowed.catalogue.size(), 2u) << "entries without an id or a known type are left out";
    EXPECT_EQ(windowed.catalogue[0].price, "1 €");
    // Index 1 of the result is entry c, the fourth in the text. The log messages below count by
    // the text instead, hence catalogue[1] for b and catalogue[3] for c.
    EXPECT_FALSE(windowed.catalogue[1].available);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "catalogue[1].type"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "'surprise'"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "catalogue[3].colour"));

    // The headless block is laid over the same base values; its null clears failInitialization
    // instead of being ignored.
    store::StoreConfig headless = store::ParseStoreConfig(text, "store.json", true);
    EXPECT_EQ(headless.initDelaySeconds, 0);
    EXPECT_TRUE(headless.confirmAtOnce);
    EXPECT_FALSE(headless.failInitialization.has_value());

    // A negative delay, an unknown reason, a number for a boolean and a document that is not an
    // object: each is logged as one error and leaves the defaults, a delay of 1 s among them.
    for (const char* bad : {R"({"initDelaySeconds": -1})", R"({"failPurchases": {"a": "Maybe"}})", R"({"confirmAtOnce": 1})", "[]"}) {
        SCOPED_TRACE(bad);
        log.Clear();
        store::StoreConfig c = store::ParseStoreConfig(bad, "store.json", false);
        EXPECT_EQ(c.initDelaySeconds, 1);
        EXPECT_TRUE(c.failPurchases.empty());
        EXPECT_FALSE(c.confirmAtOnce);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    }
}

}  // namespace
