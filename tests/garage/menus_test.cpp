// The result panel, the level loader, the scene menu and the statistics panel on a small fixture
// scene: three authored levels, a result panel and a statistics panel with a 100-point bar.
#include "garage/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "garage/garage_types.h"
#include "platform/core/core.h"
#include "platform/render/quality.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::PlayerPrefs;

// Runs the garage's menu components against one scene that holds three levels, a result panel, a
// scene menu and a statistics panel. Tests write preferences first and then call Open, because the
// components read them when the scene starts. Button methods are called directly, and their effect
// is read from texts, active objects, stored numbers or the name of the active scene. A requested
// scene change takes effect at the end of the frame, so checks before Frame still see the old
// scene.
const char* const kLevelScene = R"({"objects": [
  {"id": "l0", "name": "Level0"}, {"id": "l1", "name": "Level1", "active": false}, {"id": "l2", "name": "Level2"},
  {"id": "loader", "name": "Loader", "components": [{"type": "LevelLoader",
    "Levels": [{"ref": "l0"}, {"ref": "l1"}, {"ref": "l2"}]}]},
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "loadingText", "name": "LoadingText", "rect": {}, "components": [{"type": "Text"}]},
    {"id": "loading", "name": "Loading", "rect": {}, "active": false},
    {"id": "result", "name": "Result", "rect": {}, "components": [{"type": "Success",
      "LoadingTXT": {"ref": "loadingText", "component": "Text"}, "garageName": "Workshop"},
      {"type": "MainMenu", "Loading": {"ref": "loading"}}]},
    {"id": "passed", "name": "Passed", "rect": {}, "components": [{"type": "Text", "text": "?"}]},
    {"id": "failed", "name": "Failed", "rect": {}, "components": [{"type": "Text", "text": "?"}]},
    {"id": "levels", "name": "Levels", "rect": {}, "components": [{"type": "Text", "text": "?"}]},
    {"id": "hits", "name": "Hits", "rect": {}, "components": [{"type": "Text", "text": "?"}]},
    {"id": "money", "name": "Money", "rect": {}, "components": [{"type": "Text", "text": "?"}]},
    {"id": "xpText", "name": "XpText", "rect": {}, "components": [{"type": "Text", "text": "?"}]},
    {"id": "xp", "name": "Xp", "rect": {}, "components": [{"type": "Slider", "maxValue": 100, "value": 40}]},
    {"id": "stats", "name": "Stats", "rect": {}, "components": [{"type": "Statistics",
      "TotalPassed": {"ref": "passed", "component": "Text"}, "TotalFailed": {"ref": "failed", "component": "Text"},
      "PassedLevels": {"ref": "levels", "component": "Text"}, "TotalCollisions": {"ref": "hits", "component": "Text"},
      "TotalScores": {"ref": "money", "component": "Text"}, "levelXpTXT": {"ref": "xpText", "component": "Text"},
      "levelXP": {"ref": "xp", "component": "Slider"}}]}]}]})";

class MenusTest : public testing_support::EngineTest {
protected:
    // Level.json has to exist as an asset because the scene is loaded by name, and a reload finds
    // it in the same way.
    MenusTest() {
        engine::RegisterUiTypes(engine().types());
        citybus::garage::RegisterGarageTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);
        WriteAsset("scenes/Level.json", kLevelScene);
        // Each destination holds a single object named after it, such as "GirisMarker", which
        // proves that the scene's content was loaded and not just its name set.
        for (const char* other : {"Workshop", "Garage", "Giris", "drift"})
            WriteAsset(std::string("scenes/") + other + ".json", std::string(R"({"objects": [{"name": ")") + other + "Marker\"}]}");
        // Addresses are collected instead of being opened; returning true reports the opening as
        // successful.
        engine::Application::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    // The opener captures this fixture and the store is one of its members, so both are withdrawn
    // here. The quit request and the quality level are global and would otherwise carry over into
    // later tests.
    ~MenusTest() override {
        engine::Application::SetUrlOpener(nullptr);
        engine::Application::ResetQuit();
        engine::PreferenceStore::SetCurrent(nullptr);
        engine::QualitySettings::SetQualityLevel(1, true);
    }
    // The load is immediate, and the frame then lets the components start.
    void Open() {
        engine().LoadSceneNow("Level");
        Frame();
    }
    template <class T>
    T& Get(const char* name) {
        return *engine().FindByName(name)->GetComponent<T>();
    }
    // Which of the three levels are active, as "010".
    std::string ActiveLevels() {
        std::string s;
        for (const char* n : {"Level0", "Level1", "Level2"}) {
            GameObject* o = engine().FindByName(n);
            // A level that the search does not find counts as hidden.
            s += o && o->activeSelf() ? '1' : '0';
        }
        return s;
    }
    std::string TextOf(const char* name) { return Get<engine::Text>(name).text; }

    engine::PreferenceStore store_;
    std::vector<std::string> opened_;
};

TEST_F(MenusTest, TheLevelLoaderShowsOnlyTheSavedLevelAndTheLastForANumberPastTheEnd) {
    struct Case {
        const char* what;
        int saved;  // -100 = nothing stored
        const char* shown;
    } cases[] = {
        {"nothing stored", -100, "100"}, {"the middle level", 1, "010"},  {"the last level", 2, "001"},
        {"past the end", 3, "001"},      {"far past the end", 40, "001"}, {"a damaged negative number", -2, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store lives for the whole test, so the number of the previous row has to be removed,
        // above all for rows that store nothing.
        PlayerPrefs::DeleteAll();
        if (c.saved != -100) PlayerPrefs::SetInt("TruckLevelID", c.saved);
        Open();
        EXPECT_EQ(ActiveLevels(), c.shown);
    }
    // With no levels at all there is no index to show, and -1 says so.
    EXPECT_EQ(LevelLoader::ShownIndex(0, 0), -1);
}

TEST_F(MenusTest, ContinueOnTheLastLevelCountsPastItAndTheReloadShowsTheLastAgain) {
    // Index 2 is the last of the three levels, so Continue has no next level to move to.
    PlayerPrefs::SetInt("TruckLevelID", 2);
    Open();
    Get<Success>("Result").Continue();
    // Checked before the frame ends, while the old panel still exists.
    EXPECT_EQ(TextOf("LoadingText"), "Loading...");
    EXPECT_EQ(PlayerPrefs::GetInt("TruckLevelID"), 3);
    Frame();  // the reload happens at the end of the frame; the new scene starts on the next
    Frame();
    EXPECT_EQ(engine().activeSceneName(), "Level");
    EXPECT_EQ(TextOf("LoadingText"), "");  // a fresh panel
    // The stored 3 is past the end, so the loader falls back to index 2.
    EXPECT_EQ(ActiveLevels(), "001");

    // The panel is fetched again because the reload replaced the earlier component.
    Get<Success>("Result").Retry();
    Frames(2);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckLevelID"), 3);  // a retry does not count
    EXPECT_EQ(ActiveLevels(), "001");
}

TEST_F(MenusTest, TheResultPanelsSceneButtonsLoadTheirScenes) {
    struct Case {
        const char* what;
        // A pointer to the button's method, so that one loop can press all four buttons.
        void (Success::*press)();
        const char* scene;
        bool showsLoading;
    } cases[] = {
        {"Exit loads the garage field's scene", &Success::Exit, "Workshop", true},
        {"anamenu", &Success::anamenu, "Giris", false},
        {"drift", &Success::drift, "drift", false},
        {"oyungir", &Success::oyungir, "Garage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row left another scene active, so the level scene is loaded again to get
        // the panel back.
        Open();
        (Get<Success>("Result").*c.press)();
        // Read before the frame runs, since the text is gone once the scene has changed.
        EXPECT_EQ(TextOf("LoadingText"), c.showsLoading ? "Loading..." : "");
        Frame();
        EXPECT_EQ(engine().activeSceneName(), c.scene);
        EXPECT_NE(engine().FindByName((std::string(c.scene) + "Marker").c_str()), nullptr);
    }
}

TEST_F(MenusTest, StorePagesOpenFromTheLinksFileAndRefusedAddressesAreLogged) {
    // The two developer pages differ so that the check below can tell which one the result panel's
    // button uses.
    WriteAsset("config/store_links.json", R"({"appDetails": "https://store.example/store/apps/details?id=game",
      "startScreenDeveloperPage": "https://store.example/store/apps/dev?id=title",
      "resultScreenDeveloperPage": "https://store.example/store/apps/dev?id=makers"})");
    Open();
    Get<Success>("Result").oyver();
    Get<Success>("Result").more();
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://store.example/store/apps/details?id=game",
                                                  "https://store.example/store/apps/dev?id=makers"}));

    // The file is replaced without reopening the scene, so the next press must read it again. The
    // address now starts with http instead of https and is refused.
    WriteAsset("config/store_links.json", R"({"appDetails": "http://store.example/store/apps/details?id=game"})");
    Get<Success>("Result").oyver();
    Get<Success>("Result").more();  // no address for it in this file
    // Still the two addresses from before: neither the refused nor the absent one reached the
    // opener.
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "http://store.example"));
}

TEST_F(MenusTest, KaliteleDropsTheQualityWithoutStoringIt) {
    Open();
    // Starts from a higher level, so that reaching 0 is a visible change.
    engine::QualitySettings::SetQualityLevel(2, true);
    Get<Success>("Result").kalitele();
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(engine::QualitySettings::activeAntiAliasing(), 0);  // the expensive change applied
    // The preference stays absent, so the lower quality is not remembered as the player's choice.
    EXPECT_FALSE(PlayerPrefs::HasKey("Quality"));
}

TEST_F(MenusTest, MainMenuShowsLoadingThenSwitchesAndExitQuits) {
    Open();
    Get<MainMenu>("Result").LoadLevel("Giris");
    EXPECT_TRUE(engine().FindByName("Loading")->activeSelf());
    EXPECT_EQ(engine().activeSceneName(), "Level");  // switches at the end of the frame
    Frame();
    EXPECT_EQ(engine().activeSceneName(), "Giris");
    EXPECT_FALSE(engine::Application::quitRequested());
    // Built without a scene object or a Loading reference, which shows that Exit needs neither.
    MainMenu quitter;
    quitter.Exit();
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(MenusTest, StatisticsShowTheTotalsAndTheBarCapsTheExperience) {
    struct Case {
        const char* what;
        // Only exactly -1 means absent; the -5 in the last row is really stored, to test a
        // negative experience.
        int passed, failed, levels, hits, coins, xp;  // -1 = absent
        const char *passedText, *moneyText, *xpText;
        float bar;
    } cases[] = {
        {"all absent", -1, -1, -1, -1, -1, -1, "0", "0 $", "0", 0},
        {"some play", 12, 3, 4, 7, 1200, 55, "12", "1200 $", "55", 55},
        {"experience above the maximum", 1, 0, 1, 0, 60, 250, "1", "60 $", "100", 100},
        {"a negative experience", 1, 0, 1, 0, 0, -5, "1", "0 $", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteAll();
        auto put = [](const char* key, int v) {
            if (v != -1) PlayerPrefs::SetInt(key, v);
        };
        put("TotalPassed", c.passed);
        put("TotalFailed", c.failed);
        put("PassedLevels", c.levels);
        put("TotalCollisions", c.hits);
        put("Coins", c.coins);
        put("LevelXP", c.xp);
        // Opened after the totals are written, because the panel fills its texts as the scene
        // starts.
        Open();
        EXPECT_EQ(TextOf("Passed"), c.passedText);
        EXPECT_EQ(TextOf("Failed"), c.failed < 0 ? "0" : std::to_string(c.failed));
        EXPECT_EQ(TextOf("Levels"), c.levels < 0 ? "0" : std::to_string(c.levels));
        EXPECT_EQ(TextOf("Hits"), c.hits < 0 ? "0" : std::to_string(c.hits));
        EXPECT_EQ(TextOf("Money"), c.moneyText);
        // The text is limited together with the bar: 250 against the slider's maximum of 100 shows
        // "100", and -5 shows "0".
        EXPECT_EQ(TextOf("XpText"), c.xpText);
        // The slider is authored at 40, so the 0 expected with no stored experience proves that
        // the panel overwrites it.
        EXPECT_FLOAT_EQ(Get<engine::Slider>("Xp").value(), c.bar);
    }
    // LoadState reads again: a total written while the panel is open shows on the next refresh.
    PlayerPrefs::SetInt("TotalPassed", 9);
    Get<Statistics>("Stats").LoadState();
    EXPECT_EQ(TextOf("Passed"), "9");
}

}  // namespace
