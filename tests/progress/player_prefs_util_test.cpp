#include "platform/core/compat.h"
#include "progress/player_prefs_util.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "progress/string_cipher_util.h"

namespace {

using Orvane::Utils::PlayerPrefsUtil;

// Cipher texts under the build's default pass phrase, salt and IV, made with the OpenSSL
// command-line tool as described in string_cipher_util_test.cpp, not with the code under test.
const std::string coinsName = "21-67-34-81-9F-74-BF-D8-7E-62-37-CB-D3-A9-B9-8D";  // "Game_1_0_Coins"
const std::string gameModeName =
    "86-DC-AB-13-16-2B-7F-8B-EE-27-3F-25-FB-C2-6C-72-49-F8-0D-B1-0C-7C-05-1C-05-49-E6-02-B4-F4-76-29";
const std::string activeLevelName =
    "BE-95-29-8B-E9-BF-D9-43-23-F7-00-E5-5F-C6-8A-F4-7B-F0-52-3A-62-12-7E-5F-9F-73-51-DC-0E-09-4F-82";
const std::string stars12Name =  // "Game_1_0_Stars12"
    "D6-33-A5-04-1B-60-0D-55-ED-F5-C7-20-6C-5E-C7-E1-0E-58-5B-1E-60-89-86-9E-05-8D-4A-C8-89-F5-8B-D5";
const std::string fuel3Name =  // "Game_1_0_TruckFuelLeft3"
    "47-E9-47-28-57-1A-19-8B-EC-BD-8A-65-47-DC-87-8B-3C-9C-FE-88-2A-37-84-E2-E7-CA-FB-29-DE-C1-33-28";
const std::string text0 = "32-C5-49-4C-9B-76-DC-48-A0-A6-93-7B-83-15-60-DE";
const std::string text1 = "C2-5D-BC-8C-5B-BE-52-84-F6-0B-0B-97-4B-AF-55-07";
const std::string text2 = "92-1B-D0-42-36-C6-37-9D-C8-86-DB-E3-79-AD-0A-A3";
const std::string text250 = "0F-5C-A9-94-66-FA-3F-B8-B6-42-06-D4-84-46-70-8E";
const std::string textMinus1 = "FD-73-A0-4E-66-D2-B0-DE-D5-07-4E-54-F4-37-82-64";
const std::string text1_5 = "F3-8B-05-7B-30-A1-2A-11-48-DD-9B-AB-1C-28-05-BE";
const std::string textAbc = "90-91-6F-00-CD-98-7C-C5-78-B7-DE-85-24-C2-F6-82";
// "Linie 42" under another pass phrase and salt: its padding check fails under the defaults.
const std::string otherKeyText = "95-A4-44-CB-8C-3F-C9-93-41-C6-EE-B2-14-54-CC-F5";

// Every test gets its own store as the current one, so the facade's shared fallback stays unused.
class PlayerPrefsUtilTest : public ::testing::Test {
protected:
    PlayerPrefsUtilTest() { engine::PreferenceStore::SetCurrent(&store); }
    ~PlayerPrefsUtilTest() override { engine::PreferenceStore::SetCurrent(nullptr); }

    engine::PreferenceStore store;
};

TEST_F(PlayerPrefsUtilTest, EmptyStoreReadsTheDefaultsAndWritesNothing) {
    EXPECT_EQ(PlayerPrefsUtil::Coins(), -1);
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), -1);
    EXPECT_EQ(PlayerPrefsUtil::GameMode(), 0);
    EXPECT_EQ(PlayerPrefsUtil::GetLevelStars(12), 0);
    EXPECT_EQ(PlayerPrefsUtil::GetTruckFuelLeft("3"), 100.f);
    EXPECT_EQ(PlayerPrefsUtil::GetInt("Game_1_0_Anything", 42), 42);
    EXPECT_EQ(PlayerPrefsUtil::GetFloat("Game_1_0_Anything", -2.25f), -2.25f);
    EXPECT_EQ(PlayerPrefsUtil::GetString("Game_1_0_Anything", std::nullopt), std::nullopt);
    EXPECT_EQ(PlayerPrefsUtil::GetString("Game_1_0_Anything", "fallback"), "fallback");
    EXPECT_FALSE(store.dirty());
}

// Entry names and values are the cipher texts of the logical key and of the value's text,
// stored as strings; keys and number texts are built exactly as described.
TEST_F(PlayerPrefsUtilTest, WritesStoreTheCipherTextsOfKeyAndValue) {
    struct Case {
        const char* what;
        std::function<void()> write;
        std::string entryName;
        std::string entryValue;
    };
    const Case cases[] = {
        {"Coins 250", [] { PlayerPrefsUtil::SetCoins(250); }, coinsName, text250},
        {"Coins -5 clamps to 0", [] { PlayerPrefsUtil::SetCoins(-5); }, coinsName, text0},
        {"ActiveLevel -5 clamps to 0", [] { PlayerPrefsUtil::SetActiveLevel(-5); }, activeLevelName, text0},
        {"GameMode 1", [] { PlayerPrefsUtil::SetGameMode(1); }, gameModeName, text1},
        {"GameMode -1 is not clamped", [] { PlayerPrefsUtil::SetGameMode(-1); }, gameModeName, textMinus1},
        {"stars of level 12", [] { PlayerPrefsUtil::SetLevelStars(12, 2); }, stars12Name, text2},
        {"fuel of vehicle 3", [] { PlayerPrefsUtil::SetTruckFuelLeft("3", 1.5f); }, fuel3Name, text1_5},
        {"SetString", [] { PlayerPrefsUtil::SetString("Game_1_0_Coins", "abc"); }, coinsName, textAbc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.DeleteAll();
        c.write();
        EXPECT_EQ(store.FindString(c.entryName), c.entryValue);
    }
}

TEST_F(PlayerPrefsUtilTest, WritingTheSameValueAgainChangesNothing) {
    PlayerPrefsUtil::SetCoins(250);
    PlayerPrefsUtil::SetLevelStars(12, 3);
    ASSERT_TRUE(store.Save());  // in memory: clears dirty
    PlayerPrefsUtil::SetCoins(250);
    PlayerPrefsUtil::SetLevelStars(12, 3);
    EXPECT_FALSE(store.dirty());
}

TEST_F(PlayerPrefsUtilTest, ValuesReadBackAsWritten) {
    for (std::int32_t v : {0, 1, 499, std::numeric_limits<std::int32_t>::max()}) {
        PlayerPrefsUtil::SetCoins(v);
        EXPECT_EQ(PlayerPrefsUtil::Coins(), v);
        PlayerPrefsUtil::SetActiveLevel(v);
        EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), v);
    }
    for (std::int32_t v : {0, 2, 7, -3, std::numeric_limits<std::int32_t>::min()}) {
        PlayerPrefsUtil::SetGameMode(v);
        EXPECT_EQ(PlayerPrefsUtil::GameMode(), v);
        PlayerPrefsUtil::SetInt("Game_1_0_X", v);
        EXPECT_EQ(PlayerPrefsUtil::GetInt("Game_1_0_X", 99), v);
    }
    // Bit-exact, including values whose shortest text needs an exponent.
    for (float v : {0.1f, -0.0f, 1e-20f, 3.4028235e38f, 12345.678f, std::numeric_limits<float>::denorm_min()}) {
        PlayerPrefsUtil::SetTruckFuelLeft("7", v);
        EXPECT_EQ(engine::compat::BitCast<std::uint32_t>(PlayerPrefsUtil::GetTruckFuelLeft("7")), engine::compat::BitCast<std::uint32_t>(v))
            << v;
    }
    PlayerPrefsUtil::SetLevelStars(0, 3);
    EXPECT_EQ(PlayerPrefsUtil::GetLevelStars(0), 3);
    EXPECT_EQ(PlayerPrefsUtil::GetLevelStars(1), 0);
    for (std::string v : {std::string("Grüße, 5 €"), std::string(""), std::string(16, 'x')}) {
        PlayerPrefsUtil::SetString("Game_1_0_Text", v);
        // A stored empty text is not a missing one: the default does not come back.
        EXPECT_EQ(PlayerPrefsUtil::GetString("Game_1_0_Text", "default"), v);
    }
}

// What a tampered or foreign entry under the coins key reads as.
// A damaged entry reads as missing: the default comes back, one error names the logical key (not
// the cipher text of its name), the entry is dropped so later reads say nothing more, and nothing
// escapes to the caller, which would otherwise stop on every start.
TEST_F(PlayerPrefsUtilTest, DamagedStoredTextsReadAsTheDefaultWithOneError) {
    struct Case {
        const char* what;
        std::function<void()> store;
        std::int32_t coins;
        const char* logged;  // null: a good entry, nothing logged
    };
    auto put = [this](std::string value) { return [this, value] { store.SetString(coinsName, value); }; };
    std::string lower = text250;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const Case cases[] = {
        {"lower-case hexadecimal", put(lower), 250, nullptr},
        {"encrypted \"abc\"", put(textAbc), -1, "does not hold a whole number"},
        {"an empty text", put(""), -1, "is empty"},
        {"an int entry under the encrypted name", [this] { store.SetInt(coinsName, 5); }, -1, "not a string"},
        {"a piece that is not hexadecimal", put("0F-5C-ZZ"), -1, "cannot be decrypted"},
        {"a piece above 255", put("0F-5C-100"), -1, "cannot be decrypted"},
        {"not a whole block", put(text250.substr(0, 44)), -1, "cannot be decrypted"},
        {"written under another key", put(otherKeyText), -1, "cannot be decrypted"},
        {"a megabyte of one piece", put(std::string(1 << 20, 'A')), -1, "cannot be decrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.DeleteAll();
        c.store();
        engine::LogCapture log;
        EXPECT_EQ(PlayerPrefsUtil::Coins(), c.coins);
        EXPECT_EQ(PlayerPrefsUtil::GetInt(PlayerPrefsUtil::PP_Coins(), 7), c.logged ? 7 : c.coins);
        if (!c.logged) {
            EXPECT_TRUE(log.entries().empty());
            continue;
        }
        ASSERT_EQ(log.Count(engine::LogLevel::Error), 1);
        const std::string& line = log.entries()[0].message;
        EXPECT_NE(line.find("\"Game_1_0_Coins\""), std::string::npos) << line;
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
        EXPECT_LT(line.size(), 400u) << "a long stored text is quoted, not dumped";
        EXPECT_FALSE(store.HasKey(coinsName));
        EXPECT_TRUE(store.dirty());
    }
}

// The saved file shows neither a logical key nor a clear value: every name and value written
// through PlayerPrefsUtil is upper-case hexadecimal pairs joined by "-".
TEST(PlayerPrefsUtilFileTest, SavedFileHoldsOnlyCipherTexts) {
    const auto dir = std::filesystem::temp_directory_path() / ("citybus-ppu-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        engine::PreferenceStore store(dir);
        engine::PreferenceStore::SetCurrent(&store);
        PlayerPrefsUtil::SetCoins(600);
        PlayerPrefsUtil::SetActiveLevel(4);
        PlayerPrefsUtil::SetGameMode(1);
        PlayerPrefsUtil::SetLevelStars(4, 3);
        PlayerPrefsUtil::SetTruckFuelLeft("2", 37.5f);
        PlayerPrefsUtil::SetString("Game_1_0_Note", "Game_1_0_Coins");
        ASSERT_TRUE(store.Save());
        engine::PreferenceStore::SetCurrent(nullptr);
    }
    std::ifstream in(dir / "prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string contents = text.str();
    EXPECT_EQ(contents.find("Game_1_0"), std::string::npos);
    EXPECT_EQ(contents.find("Coins"), std::string::npos);

    const auto entries = nlohmann::json::parse(contents).at("entries");
    EXPECT_EQ(entries.size(), 6u);
    const std::regex cipherText("[0-9A-F]{2}(-[0-9A-F]{2})*");
    for (const auto& [name, entry] : entries.items()) {
        EXPECT_TRUE(std::regex_match(name, cipherText)) << name;
        ASSERT_TRUE(entry.contains("string")) << name;
        EXPECT_TRUE(std::regex_match(entry.at("string").get<std::string>(), cipherText)) << name;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
