// The title screen's buttons and its store links, the start-up wipe, the finish panels' texts and
// buttons, the button that goes unavailable at the last level, and the pop-up canvas's order and
// time scale.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "progress/player_prefs_util.h"
#include "ui/finish_level.h"
#include "ui/sort_order_canvas.h"
#include "ui/start_screen.h"
#include "ui/store_links.h"
#include "build_paths.h"

namespace {

using namespace interface_testing;
using engine::PlayerPrefs;
using Orvane::UI::StartScreen;
using Orvane::UI::StoreLinks;
using Orvane::Utils::PlayerPrefsUtil;

// ---- title screen ----------------------------------------------------------------------------

class StartScreenTest : public InterfaceTest {
protected:
    // The opener put in place here records every URL it is handed and returns true, so a button
    // press can be checked through opened_ without a browser starting.
    void SetUp() override {
        engine::Application::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        // The scene gives nextLevel a value other than the garage, so a StartScreen that obeyed
        // this field would load the wrong scene in the first test below.
        LoadObjects(R"({"id": "title", "name": "Title", "components": [{"type": "StartScreen", "nextLevel": "Elsewhere"}]})");
        Frame();
    }
    StartScreen& Screen() { return Get<StartScreen>("Title"); }
    // The arguments are pasted into the JSON as they are, without escaping, so they must not hold
    // quotes or backslashes. An empty string is fine and stands for an address that was not filled
    // in.
    void WriteLinks(const std::string& appDetails, const std::string& developerPage) {
        WriteAsset("config/store_links.json", R"({"appDetails": ")" + appDetails + R"(", "startScreenDeveloperPage": ")" +
                                                  developerPage + R"(", "resultScreenDeveloperPage": "https://example.org/r"})");
    }
    std::vector<std::string> opened_;
};

TEST_F(StartScreenTest, NextLevelLoadsTheGarageWhateverTheSceneFieldSays) {
    WriteAsset("scenes/Garage.json", R"({"objects": [{"id": "m", "name": "GarageMarker"}]})");
    WriteAsset("scenes/Elsewhere.json", R"({"objects": [{"id": "m", "name": "ElsewhereMarker"}]})");
    Screen().NextLevel();
    // NextLevel only starts the change: right after the call the old scene is still active, and
    // frames have to run before the new one takes over.
    EXPECT_EQ(engine().activeSceneName(), "interface");
    // The wait ends at any change of scene, not just at the garage, so loading the wrong one fails
    // on the name comparison below instead of running into the limit.
    ASSERT_TRUE(RunUntil([&] { return engine().activeSceneName() != "interface"; }, 2));
    EXPECT_EQ(engine().activeSceneName(), "Garage");
    EXPECT_NE(engine().FindByName("GarageMarker"), nullptr);
}

TEST_F(StartScreenTest, ExitsQuits) {
    Screen().exits();
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(StartScreenTest, StoreButtonsOpenTheirConfiguredAddresses) {
    // The file is written after SetUp has already loaded the title screen, so the test also
    // depends on the addresses being read when a button is pressed.
    WriteLinks("https://store.example/store/apps/details?id=com.example.bus", "https://store.example/store/apps/dev?id=42");
    Screen().RateUs();
    Screen().MoreGames();
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://store.example/store/apps/details?id=com.example.bus",
                                                 "https://store.example/store/apps/dev?id=42"}));
}

TEST_F(StartScreenTest, OnlyHttpsAddressesAreOpenedAndAMissingFileIsReported) {
    // The two entries fail for different reasons: the first has an address with the wrong scheme,
    // the second has its key but an empty value. Each reason has its own error text.
    WriteLinks("http://store.example/store/apps/details?id=x", "");
    Screen().RateUs();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "only https:// links are opened"));
    Screen().MoreGames();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "no address for 'startScreenDeveloperPage'"));

    // The earlier presses have already read the file. The error after its removal shows that a
    // press reads it again and does not fall back on links kept from before.
    std::filesystem::remove(AssetDir() / "config/store_links.json");
    Screen().RateUs();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "store_links.json: cannot be read"));
    // Checked once at the end, this covers all three refused presses, because opened_ is never
    // cleared in between.
    EXPECT_TRUE(opened_.empty());
}

TEST(StoreLinksParse, ReadsAFlatObjectOfStringsAndRejectsAnythingElse) {
    engine::LogCapture log;
    // Once the C++ escapes are resolved, the parser sees the JSON escapes for slash, quote and
    // backslash, with spaces, tabs, CR and LF between the tokens. The last value ends in an
    // escaped backslash directly before its closing quote, which a parser that merely looks for a
    // backslash before a quote would take for an unfinished string.
    std::optional<StoreLinks> links = StoreLinks::Parse(
        " {\n \"appDetails\" : \"https:\\/\\/a.example\\/x?id=\\\"q\\\"\",\t\"extra\": \"kept out\",\r\n"
        " \"resultScreenDeveloperPage\": \"https://r.example\\\\\"}\n",
        "links.json");
    ASSERT_TRUE(links);
    EXPECT_EQ(links->appDetails, "https://a.example/x?id=\"q\"");
    EXPECT_EQ(links->resultScreenDeveloperPage, "https://r.example\\");
    // A key that is absent leaves its field empty and does not fail the parse. The complaint comes
    // later, when a button needs that address.
    EXPECT_EQ(links->startScreenDeveloperPage, "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "links.json: unknown key 'extra' ignored"));
    EXPECT_TRUE(StoreLinks::Parse("{}", "empty.json"));

    // In order: no input, an array, a number as value, text after the object, a trailing comma, an
    // escape outside the accepted ones, a repeated key, an unterminated string, a missing colon,
    // and a raw line break inside a string.
    for (const char* bad : {"", "[]", "{\"appDetails\": 3}", "{\"appDetails\": \"a\"} x", "{\"appDetails\": \"a\",}",
                            "{\"appDetails\": \"a\\n\"}", "{\"appDetails\": \"a\", \"appDetails\": \"b\"}",
                            "{\"appDetails\": \"a", "{\"appDetails\" \"a\"}", "{\"appDetails\": \"a\nb\"}"}) {
        // Without this, the error logged for the previous input would satisfy the check for the
        // current one.
        log.Clear();
        EXPECT_FALSE(StoreLinks::Parse(bad, "bad.json")) << bad;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bad.json: ")) << bad;
    }
}

TEST(StoreLinksConfig, TheShippedAddressesAreStorePagesTheUrlServiceAccepts) {
    engine::LogCapture log;
    std::optional<StoreLinks> links = StoreLinks::Load(CITYBUS_SOURCE_DIR "/assets/config/store_links.json");
    ASSERT_TRUE(links);
    // Even a warning counts here, so a misspelt key in the shipped file fails the test although
    // the parser would merely ignore it.
    EXPECT_EQ(log.entries().size(), 0u);
    const struct {
        // This is a reference into links, which therefore has to outlive the table.
        const std::string& url;
        const char* path;
    } pages[] = {{links->appDetails, "/store/apps/details?id="},
                 {links->startScreenDeveloperPage, "/store/apps/dev?id="},
                 {links->resultScreenDeveloperPage, "/store/apps/dev?id="}};
    for (const auto& page : pages) {
        std::string reason;
        EXPECT_TRUE(engine::Application::IsAcceptableUrl(page.url, &reason)) << page.url << ": " << reason;
        EXPECT_NE(page.url.find(page.path), std::string::npos) << page.url;
    }
}

// ---- start-up wipe ---------------------------------------------------------------------------

class StartupTest : public InterfaceTest {};

TEST_F(StartupTest, ClearPlayerPrefsWipesTheStoreAndSavesItEmpty) {
    // Both passes share this directory. The pass without clearing runs first and leaves its values
    // on disk, so the clearing pass starts from a store that already has content.
    const std::filesystem::path dir = AssetDir() / "data";
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        {
            // This store lives only for the inner block. What the block wrote is judged afterwards
            // through a second store, which knows nothing but the files.
            engine::PreferenceStore disk(dir);
            ASSERT_TRUE(disk.Load());
            engine::PreferenceStore::SetCurrent(&disk);
            PlayerPrefs::SetInt("TruckLevelID", 4);
            PlayerPrefsUtil::SetCoins(900);
            ASSERT_TRUE(PlayerPrefs::Save());
            // No frame is run between this load and the checks, so the wipe has to happen during
            // the load itself.
            LoadObjects(std::string(R"({"id": "s", "name": "Startup", "components": [{"type": "Startup", "clearPlayerPrefs": )") +
                        (clear ? "true" : "false") + "}]}");
            EXPECT_EQ(PlayerPrefs::HasKey("TruckLevelID"), !clear);
            EXPECT_FALSE(disk.dirty()) << "saved at once, not left to the write-behind";
            // The fixture's store must be current again before disk goes out of scope, or the
            // current pointer would refer to a destroyed object.
            engine::PreferenceStore::SetCurrent(&store_);
        }
        engine::PreferenceStore reread(dir);
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.HasKey("TruckLevelID"), !clear);
        // The default for a missing key is 0, so the HasKey check above is what tells a wiped
        // entry from a stored zero.
        EXPECT_EQ(reread.GetInt("TruckLevelID"), clear ? 0 : 4);
    }
}

// ---- finish panels ---------------------------------------------------------------------------

// Three authored levels and one infinite route; the HUD's two finish panels each carry the
// finish component with its buttons and texts.
std::string FinishPanel(const std::string& name) {
    // Ids carry the panel's name and so stay unique with two panels in one scene: "Failed" yields
    // FailedNext, FailedInfinity and so on. The children's names are the same in both panels, so
    // they have to be looked up below their own panel.
    return R"({"id": ")" + name + R"(", "name": ")" + name + R"(", "active": false,
     "components": [{"type": "FinishLevel", "nextLevelButton": {"ref": ")" + name + R"(Next", "component": "Button"},
       "goInifinityButton": {"ref": ")" + name + R"(Infinity", "component": "Button"},
       "levelNumText": {"ref": ")" + name + R"(Heading", "component": "Text"},
       "retryButtonText": {"ref": ")" + name + R"(Retry", "component": "Text"}}],
     "children": [
      {"id": ")" + name + R"(Next", "name": "Next", "rect": {}, "components": [{"type": "Button"}]},
      {"id": ")" + name + R"(Infinity", "name": "Infinity", "rect": {}, "components": [{"type": "Button"}]},
      {"id": ")" + name + R"(Heading", "name": "Heading", "rect": {}, "components": [{"type": "Text"}]},
      {"id": ")" + name + R"(Retry", "name": "Retry", "rect": {}, "components": [{"type": "Text"}]}]})";
}

// The route is deliberately absent from the controller's levels, which makes level 2 the last one
// and means a test has to select the route itself.
const std::string kFinishScene = R"(
  {"id": "hud", "name": "Hud", "components": [{"type": "UIController",
     "finishSuccess": {"ref": "Completed"}, "finishFailed": {"ref": "Failed"}}],
   "children": [)" + FinishPanel("Completed") + "," + FinishPanel("Failed") + R"(]},
  {"id": "L0", "name": "Level0", "components": [{"type": "Level"}]},
  {"id": "L1", "name": "Level1", "components": [{"type": "Level"}]},
  {"id": "L2", "name": "Level2", "components": [{"type": "Level"}]},
  {"id": "R", "name": "Route", "components": [{"type": "Level", "fields": {"type": "Inifinte"}}]},
  {"id": "game", "name": "Game", "components": [{"type": "GameController",
     "levels": [{"ref": "L0", "component": "Level"}, {"ref": "L1", "component": "Level"}, {"ref": "L2", "component": "Level"}]}]})";

class FinishLevelTest : public InterfaceTest {};

TEST_F(FinishLevelTest, TextsAndButtonsFollowTheRouteTypeTheStateAndTheMode) {
    const struct {
        const char* name;
        bool infinite;  // an infinite route, else authored level `level`
        // Counted from 0, while the heading counts from 1: level 1 reads "Level 2 Failed!".
        int level;
        bool finish;  // finished, else timed out
        const char* heading;
        const char* retry;
        // Next is checked by whether it can be pressed, Infinity by whether its object is active.
        // With three levels, finishing level 2 leaves no next one, so the two swap roles.
        bool nextUsable, infinityShown;
    } cases[] = {
        {"first level completed", false, 0, true, "Level 1 Completed!", "Try Again", true, false},
        {"second level failed", false, 1, false, "Level 2 Failed!", "Try Again", true, false},
        // The finish switches to Infinite before the panel shows.
        {"last level completed", false, 2, true, "Level 3 Completed!", "Try Again", false, true},
        {"route done", true, 0, true, "You've Done!", "Close", false, true},
        {"route failed", true, 0, false, "You Failed!", "Close", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Finishing can change the stored mode and progress, so each case starts from an empty
        // store and then sets its own values before the scene loads.
        store_.DeleteAll();
        PlayerPrefsUtil::SetGameMode(c.infinite ? 1 : 0);
        PlayerPrefsUtil::SetActiveLevel(c.level);
        LoadObjects(kFinishScene);
        Frame();
        // An infinite case keeps level at 0, and the route, being outside the levels list, is
        // reached only through this assignment.
        if (c.infinite) Game().selectedLevel = &Get<Level>("Route");
        ASSERT_EQ(Game().ActiveLevelNum(), c.infinite ? 0 : c.level);

        if (c.finish) Game().FinishGame();
        else Game().TimeFailed();
        engine::Transform& panel = Find(c.finish ? "Completed" : "Failed")->transform();
        ASSERT_TRUE(panel.gameObject().activeSelf());
        EXPECT_EQ(panel.Find("Heading")->gameObject().GetComponent<engine::Text>()->text, c.heading);
        EXPECT_EQ(panel.Find("Retry")->gameObject().GetComponent<engine::Text>()->text, c.retry);
        EXPECT_EQ(panel.Find("Next")->gameObject().GetComponent<engine::Button>()->interactable, c.nextUsable);
        EXPECT_EQ(panel.Find("Infinity")->gameObject().activeSelf(), c.infinityShown);
    }
}

TEST_F(FinishLevelTest, MissingReferencesAndAMissingControllerChangeNothing) {
    LoadObjects(R"({"id": "p", "name": "Panel", "components": [{"type": "FinishLevel"}]})");
    Frame();
    // This time the text is wired but there is still no controller to ask for a level, so the
    // authored string has to survive.
    LoadObjects(R"({"id": "p", "name": "Panel", "components": [{"type": "FinishLevel",
        "levelNumText": {"ref": "t", "component": "Text"}}], "children": [
        {"id": "t", "name": "Heading", "rect": {}, "components": [{"type": "Text", "text": "as authored"}]}]})");
    Frame();
    EXPECT_EQ(Get<engine::Text>("Heading").text, "as authored");
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

// ---- the last level's button -----------------------------------------------------------------

class DisableButtonTest : public InterfaceTest {};

TEST_F(DisableButtonTest, TheButtonGoesUnavailableAtTheLastOfTenLevelsAndStaysSo) {
    std::string levels, refs;
    for (int i = 0; i < 10; ++i) {
        const std::string id = "L" + std::to_string(i);
        // The comma after each level is always wanted because the game object follows. The
        // reference list below ends its array, so there the comma goes before every entry but the
        // first.
        levels += R"({"id": ")" + id + R"(", "name": "Level)" + std::to_string(i) + R"(", "components": [{"type": "Level"}]},)";
        refs += std::string(i ? "," : "") + R"({"ref": ")" + id + R"(", "component": "Level"})";
    }
    LoadObjects(levels + R"({"id": "game", "name": "Game", "components": [{"type": "GameController", "levels": [)" + refs +
                R"(]}]},
      {"id": "b", "name": "NextButton", "active": false,
       "components": [{"type": "Button"}, {"type": "DisableButtonWhenLevelsComplete"}]})");
    Frame();
    GameObject* object = Find("NextButton");
    engine::Button& button = Get<engine::Button>("NextButton");
    // Switching off and on makes the component's enabling run on every call, even when the button
    // is already showing. The result is read straight after, with no frame in between.
    auto showWith = [&](std::int32_t truckLevel) {
        PlayerPrefs::SetInt("TruckLevelID", truckLevel);
        object->SetActive(false);
        object->SetActive(true);
        return button.interactable;
    };
    // Levels count from 0, so with ten of them 8 is the ninth, which still has a successor, and 9
    // is the last.
    EXPECT_TRUE(showWith(8));
    EXPECT_FALSE(showWith(9));
    EXPECT_FALSE(showWith(8)) << "never made interactable again";

    // A damaged entry at the top of the integer range is past the last level, not before the first.
    button.interactable = true;
    // The flag had to be set back first, since a leftover false would pass this check by itself.
    // Adding one to this value overflows, so a comparison written that way could go wrong here.
    EXPECT_FALSE(showWith(INT32_MAX));
}

// ---- pop-up canvas ---------------------------------------------------------------------------

class SortOrderCanvasTest : public InterfaceTest {
protected:
    void SetUp() override {
        LoadObjects(R"({"id": "c", "name": "PopupCanvas", "rect": {}, "components": [{"type": "Canvas", "sortingOrder": 1}],
          "children": [{"id": "p", "name": "Popup", "active": false, "rect": {},
            "components": [{"type": "SortOrderCanvas", "canvas": {"ref": "c", "component": "Canvas"}}]}]})");
        Frame();
    }
    engine::Canvas& Canvas() { return Get<engine::Canvas>("PopupCanvas"); }
};

TEST_F(SortOrderCanvasTest, ShowingPausesTheGameAndHidingResumesAtOneWhateverTheScaleWas) {
    // A scale other than 1 tells resuming at a fixed 1 apart from restoring the scale that was
    // found.
    engine::Time::SetTimeScale(0.25f);
    GameObject* popup = Find("Popup");
    popup->SetActive(true);
    EXPECT_EQ(Canvas().sortingOrder, 3);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    const double gameTime = engine::Time::timeAsDouble();
    Frames(30);
    EXPECT_EQ(engine::Time::timeAsDouble(), gameTime) << "game time stands still while the pop-up shows";

    popup->SetActive(false);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    // The order was recorded before the first frame, after the first enabling had raised it.
    EXPECT_EQ(Get<Orvane::UI::SortOrderCanvas>("Popup").PreviousSortingOrder(), 3);
    // The canvas does not go back to the scene's order of 1 when the pop-up hides.
    EXPECT_EQ(Canvas().sortingOrder, 3);
    Frames(6);
    EXPECT_GT(engine::Time::timeAsDouble(), gameTime);

    // Destroyed while showing, it puts the scale back too.
    popup->SetActive(true);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    // Immediate destruction lets the scale be checked without running a frame. The popup pointer
    // must not be used after this.
    engine::DestroyImmediate(popup);
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(SortOrderCanvasTest, OrderAndScalesAreTheScenes) {
    auto& popup = Get<Orvane::UI::SortOrderCanvas>("Popup");
    // These are set while the pop-up is still inactive, so they are in place when it is enabled.
    // All differ from the values in the test above, and both scales are exact in binary, so plain
    // equality works.
    popup.sortingOrder = 7;
    popup.enableTimeScale = 0.5f;
    popup.disableTimeScale = 0.75f;
    Find("Popup")->SetActive(true);
    EXPECT_EQ(Canvas().sortingOrder, 7);
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);
    Find("Popup")->SetActive(false);
    EXPECT_EQ(engine::Time::timeScale(), 0.75f);
}

}  // namespace
