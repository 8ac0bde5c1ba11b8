// Garage → shop → a coin pack bought through the store's confirmation panel → back to the garage,
// pressing the scenes' own buttons, with the committed scenes and a data dir of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "economy/coin_controller.h"
#include "economy/iap_controller.h"
#include "economy/iap_product_button.h"
#include "economy/purchase_record.h"
#include "platform/core/core.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "progress/player_prefs_util.h"
#include "tools/content_support.h"

namespace {

using Orvane::Controllers::CoinController;
namespace fs = std::filesystem;

class ShopJourney : public ::testing::Test {
protected:
    ShopJourney() : dataDir_(fs::temp_directory_path() / ("citybus-shop-" + std::to_string(::getpid()))) {
        fs::remove_all(dataDir_);
        game_ = std::make_unique<citybus::content::HeadlessGame>(dataDir_.string());
    }
    ~ShopJourney() override {
        game_.reset();
        fs::remove_all(dataDir_);
    }

    engine::Engine& engine() { return game_->engine(); }
    void Frames(int n) { engine().RunFrames(n, 1.0f / 60.0f); }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) Frames(1);
        return done();
    }
    void Press(engine::GameObject* o) {
        ASSERT_NE(o, nullptr);
        auto* b = o->GetComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << o->name();
        ASSERT_TRUE(b->IsInteractable()) << o->name();
        b->Click();
    }
    engine::GameObject* PackButton(const std::string& productId) {
        for (auto* b : engine().FindObjectsOfType<Orvane::UI::IAPProductButton>())
            if (b->productId == productId) return &b->gameObject();
        return nullptr;
    }

    fs::path dataDir_;
    std::unique_ptr<citybus::content::HeadlessGame> game_;
};

TEST_F(ShopJourney, BuyAPackFromTheGarageAndComeBack) {
    game_->Load("Garage");
    Frames(3);
    ASSERT_NE(CoinController::Instance(), nullptr);
    const int before = CoinController::Instance()->Coins();
    EXPECT_EQ(before, 500);

    Press(engine::GameObject::Find("SHOP"));
    ASSERT_TRUE(RunUntil([&] { return engine().activeSceneName() == "Shop"; }));
    // The headless store confirms at once; this journey goes through the panel as a player does.
    engine::store::StoreService* store = engine::store::StoreService::Current();
    ASSERT_NE(store, nullptr);
    engine::store::StoreConfig config = store->config();
    config.confirmAtOnce = false;
    store->SetConfig(config);
    // Buttons start clickable in the scene file; the product buttons turn them off until the store
    // has reported its catalogue.
    ASSERT_TRUE(RunUntil([&] {
        auto* iap = Orvane::Controllers::IAPController::Instance();
        return iap && iap->IsInitialized();
    }));
    EXPECT_FALSE(engine::GameObject::Find("RESTORE PURCHASES")) << "restore is for Apple platforms";

    Press(PackButton("citybus.coins.small"));
    Frames(1);
    ASSERT_NE(store->panel(), nullptr) << "the store asks the player first";
    Press(&store->panel()->transform().Find("Box/Buy")->gameObject());
    Frames(2);
    EXPECT_EQ(store->panel(), nullptr);
    EXPECT_EQ(CoinController::Instance()->Coins(), before + 2500);
    EXPECT_EQ(Orvane::Utils::PlayerPrefsUtil::Coins(), before + 2500);
    // The flying coins land and the counter follows them to the new balance.
    Frames(240);
    auto* counter = engine::GameObject::Find("500 $");  // the counter's object keeps its first caption as its name
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetComponent<engine::Text>()->text, "3,000 $");
    // Any purchase brings the ad-removal product.
    EXPECT_TRUE(Orvane::Controllers::PurchaseRecord::Contains("citybus.removeads"));

    Press(engine::GameObject::Find("BACK"));
    ASSERT_TRUE(RunUntil([&] { return engine().activeSceneName() == "Garage"; }));
    Frames(2);
    EXPECT_EQ(CoinController::Instance()->Coins(), before + 2500);

    // Saved: a fresh start reads the same balance from disk.
    game_.reset();
    game_ = std::make_unique<citybus::content::HeadlessGame>(dataDir_.string());
    EXPECT_EQ(Orvane::Utils::PlayerPrefsUtil::Coins(), before + 2500);
    EXPECT_TRUE(Orvane::Controllers::PurchaseRecord::Contains("citybus.removeads"));
}

}  // namespace
