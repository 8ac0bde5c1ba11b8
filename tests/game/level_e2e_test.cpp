// One level from start to finish: a scripted driver takes the bus from the start stop's boarding
// countdown over every point of the route into the end stop's bay; the level finishes with three
// stars, and the saved progress on disk holds the reward, the level and the stars.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "game/waypoint.h"
#include "gameplay_fixture.h"
#include "progress/player_prefs_util.h"
#include "progress/string_cipher_util.h"

namespace {

using namespace gameplay_testing;
using Orvane::Game::Waypoint;
using Orvane::Utils::StringCipherUtil;

class LevelEndToEndTest : public GameplayTest {
protected:
    LevelEndToEndTest()
        : dataDir_(std::filesystem::temp_directory_path() / ("citybus-e2e-" + std::to_string(::getpid()))),
          disk_(dataDir_) {
        std::filesystem::remove_all(dataDir_);
        EXPECT_TRUE(disk_.Load());
        engine::PreferenceStore::SetCurrent(&disk_);
    }
    ~LevelEndToEndTest() override {
        engine::PreferenceStore::SetCurrent(nullptr);
        std::filesystem::remove_all(dataDir_);
    }

    // The decrypted value of an encrypted entry in prefs.json, or "" when it is missing.
    std::string SavedValue(const nlohmann::json& entries, const std::string& logicalKey) {
        const std::string name = *StringCipherUtil::Instance().Encrypt(logicalKey);
        if (!entries.contains(name)) return "";
        return StringCipherUtil::Instance().Decrypt(entries.at(name).at("string").get<std::string>()).value_or("");
    }

    // One frame of a driver who holds the road's centre line and brings the bus to rest with its
    // middle at `stopZ`: speed wanted in proportion to the distance left, at most 8 m/s.
    void DriveTowards(float stopZ) {
        const Vector3 at = Vehicle().transform().position();
        const Vector3 forward = Vehicle().transform().forward();
        const float speed = Vehicle().rigidbody()->velocity().z;
        const float wanted = std::clamp(0.5f * (stopZ - at.z), -1.0f, 8.0f);
        const float steer = std::clamp(-0.4f * at.x - 2.0f * forward.x, -1.0f, 1.0f);
        if (speed > wanted + 0.2f) Driver().Set(0, steer, std::clamp(0.5f * (speed - wanted), 0.0f, 1.0f));
        else Driver().Set(std::clamp(0.4f * (wanted - speed), -1.0f, 1.0f), steer);
    }

    std::filesystem::path dataDir_;
    engine::PreferenceStore disk_;
};

TEST_F(LevelEndToEndTest, AScriptedBusDrivesLevelZeroToThreeStarsAndTheProgressIsSaved) {
    LoadScene("test_route");
    Frame();
    const int balance = Orvane::Controllers::CoinController::Instance()->Coins();
    EXPECT_EQ(balance, 500) << "first start";

    // Boarding: the driver already presses on, the bus does not move.
    Driver().Set(1, 0);
    Board();
    EXPECT_NEAR(Vehicle().transform().position().z, 0, 0.1f);

    const float stopZ = Find("StopB")->transform().position().z;
    ASSERT_TRUE(RunUntil(
        [&] {
            DriveTowards(stopZ);
            return Active("TimerCount");  // the end stop's countdown runs
        },
        60));
    const float parkedAt = engine::Time::time();
    for (Waypoint* w : Find("Path0")->GetComponentsInChildren<Waypoint>()) {
        EXPECT_TRUE(w->IsPassed()) << w->name();
        EXPECT_EQ(w->point->GetComponent<engine::MeshRenderer>()->sharedMaterial()->color(), w->pointColor);
    }

    Driver().Set(0, 0, 1);
    ASSERT_TRUE(RunUntil([&] { return Game().State() == GameState::Finished; }, 4));
    EXPECT_GT(engine::Time::time() - parkedAt, 3.0f);
    EXPECT_TRUE(Active("FinishSuccess") && Active("Star3"));
    EXPECT_FALSE(Active("Star1") || Active("Star2"));
    EXPECT_FALSE(Vehicle().canControl);
    EXPECT_EQ(Orvane::Controllers::CoinController::Instance()->Coins(), balance + 150);
    EXPECT_EQ(Game().Mode(), GameMode::Levels) << "a next level follows";

    ASSERT_TRUE(disk_.Save());
    const auto file = nlohmann::json::parse(ReadSourceFile(dataDir_ / "prefs.json"));
    const auto& entries = file.at("entries");
    EXPECT_EQ(SavedValue(entries, "Game_1_0_Coins"), std::to_string(balance + 150));
    EXPECT_EQ(SavedValue(entries, "Game_1_0_ActiveLevelNum"), "0");
    EXPECT_EQ(SavedValue(entries, "Game_1_0_Stars0"), "3");
    // The logical names themselves are nowhere in the file.
    EXPECT_FALSE(entries.contains("Game_1_0_Coins"));
}

}  // namespace
