// Around the drive: the pause menu and its keys, the help card, the speed and gear gauges, the
// finish panels' figures and the garage's level select.
#include <gtest/gtest.h>

#include <string>

#include "interface_fixture.h"
#include "platform/input/input.h"
#include "platform/ui/graphics.h"
#include "progress/player_prefs_util.h"
#include "ui/drive_gauges.h"
#include "ui/finish_details.h"
#include "ui/help_card.h"
#include "ui/level_select.h"
#include "ui/pause_menu.h"

namespace {

using namespace interface_testing;
using engine::KeyCode;
using engine::PlayerPrefs;
using Orvane::UI::DriveGauges;
using Orvane::UI::FinishDetails;
using Orvane::UI::HelpCard;
using Orvane::UI::LevelSelect;
using Orvane::UI::PauseMenu;
using Orvane::Utils::PlayerPrefsUtil;

// ---- pause menu and help card -----------------------------------------------------------------

// The HUD's pause menu (with the pausing canvas of the real scene), a help card, a settings
// panel and one blocking panel, both hidden.
const std::string kPauseScene = R"(
  {"id": "hud", "name": "Hud", "components": [
     {"type": "PauseMenu", "panel": {"ref": "pause"}, "settingsPanel": {"ref": "settings"},
      "helpCard": {"ref": "hud", "component": "HelpCard"}, "blockers": [{"ref": "finished"}]},
     {"type": "HelpCard", "card": {"ref": "help"}, "controlsText": {"ref": "controls", "component": "Text"},
      "pausePanel": {"ref": "pause"}}],
   "children": [
     {"id": "pause", "name": "Pause", "active": false, "rect": {}, "components": [
        {"type": "Canvas", "overrideSorting": true},
        {"type": "SortOrderCanvas", "canvas": {"ref": "pause", "component": "Canvas"}}]},
     {"id": "settings", "name": "Settings", "active": false, "rect": {}},
     {"id": "help", "name": "Help", "active": false, "rect": {}, "children": [
        {"id": "controls", "name": "Controls", "rect": {}, "components": [{"type": "Text"}]}]},
     {"id": "finished", "name": "Finished", "active": false, "rect": {}}]})";

class PauseMenuTest : public InterfaceTest {
protected:
    // Stores the value the card itself writes once it has shown, so that it does not open by
    // itself and stop game time in tests about the menu. With helpSeen false the key is left as it
    // is, not cleared, which lets a second call check that the flag is kept.
    void StartScene(bool helpSeen = true) {
        if (helpSeen) PlayerPrefs::SetInt(HelpCard::kShownKey, 3);
        LoadObjects(kPauseScene);
        Frame();
    }
    void Key(KeyCode key) {
        engine::Input::InjectKey(key, true);
        Frame();
        engine::Input::InjectKey(key, false);
        Frame();
    }
    void StartButton() {
        engine::Input::SetGamepadConnected(true);
        engine::Input::InjectGamepadButton(engine::GamepadButton::Start, true);
        Frame();
        Frame();  // held: still one press
        engine::Input::InjectGamepadButton(engine::GamepadButton::Start, false);
        Frame();
    }
    PauseMenu& Menu() { return Get<PauseMenu>("Hud"); }
    HelpCard& Card() { return Get<HelpCard>("Hud"); }
};

TEST_F(PauseMenuTest, EscAndStartOpenAndCloseTheMenuAndGameTimeStandsStillWhileItShows) {
    StartScene();
    ASSERT_FALSE(Menu().IsOpen());
    Key(KeyCode::Escape);
    EXPECT_TRUE(Menu().IsOpen());
    EXPECT_EQ(engine::Time::timeScale(), 0);
    const double gameTime = engine::Time::timeAsDouble();
    // Frames go on while the time scale is 0. Game time is compared for exact equality, since it
    // must not advance at all, and the next Escape shows that input still works in this state.
    Frames(10);
    EXPECT_EQ(engine::Time::timeAsDouble(), gameTime);

    Key(KeyCode::Escape);
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_EQ(engine::Time::timeScale(), 1);

    StartButton();
    EXPECT_TRUE(Menu().IsOpen()) << "a held Start button counts once";
    StartButton();
    EXPECT_FALSE(Menu().IsOpen());
}

TEST_F(PauseMenuTest, AShowingBlockerKeepsTheMenuShut) {
    StartScene();
    // Finished is the panel listed in the menu's blockers. While it shows, the key and a direct
    // Open() are both refused; once it is hidden, Open() works without a frame in between.
    Find("Finished")->SetActive(true);
    Key(KeyCode::Escape);
    Menu().Open();
    EXPECT_FALSE(Menu().IsOpen());
    Find("Finished")->SetActive(false);
    Menu().Open();
    EXPECT_TRUE(Menu().IsOpen());
}

TEST_F(PauseMenuTest, HelpAndSettingsOpenedFromTheMenuCloseFirstAndTheDriveStaysPaused) {
    StartScene();
    Key(KeyCode::Escape);
    Menu().OpenHelp();
    ASSERT_TRUE(Card().IsShown());
    // Escape closes the topmost layer first: here the card over the menu, and later the settings.
    // The time scale stays 0 because the menu still shows; with no menu behind it, closing the
    // card sets the scale back to 1, as the first-run test checks.
    Key(KeyCode::Escape);
    EXPECT_FALSE(Card().IsShown());
    EXPECT_TRUE(Menu().IsOpen());
    EXPECT_EQ(engine::Time::timeScale(), 0) << "closing the card over the menu does not restart the drive";

    Menu().OpenSettings();
    EXPECT_TRUE(Active("Settings"));
    Key(KeyCode::Escape);
    EXPECT_FALSE(Active("Settings"));
    EXPECT_TRUE(Menu().IsOpen());

    // Resume closes whatever the menu opened.
    Menu().OpenHelp();
    Menu().Resume();
    EXPECT_FALSE(Card().IsShown());
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(PauseMenuTest, TheHelpCardShowsByItselfOnlyOnTheFirstRunWithTheControlsOfTheDeviceInUse) {
    StartScene(false);
    EXPECT_TRUE(Card().IsShown());
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(HelpCard::kShownKey), 3);
    EXPECT_NE(TextOf("Controls").find("Esc: pause"), std::string::npos) << TextOf("Controls");
    Card().Close();
    EXPECT_EQ(engine::Time::timeScale(), 1);

    StartScene(false);
    EXPECT_FALSE(Card().IsShown()) << "the flag is kept";

    engine::Input::SetGamepadConnected(true);
    Card().Show();
    EXPECT_NE(TextOf("Controls").find("Start: pause"), std::string::npos) << TextOf("Controls");
    engine::Input::SetGamepadConnected(false);
    EXPECT_EQ(HelpCard::DeviceInUse(), HelpCard::Device::Keyboard);
}

TEST_F(PauseMenuTest, RestartingMidDriveBringsTheBusBackStandingAtItsStart) {
    LoadScene("test_route");
    Frame();
    Driver().Set(1, 0);
    Board();
    // The bus must really be moving before the restart; otherwise a bus that never left would pass
    // the checks below.
    ASSERT_TRUE(RunUntil([&] { return Vehicle().speed() > 15; }, 20));

    GameObject::Create("Menu")->AddComponent<PauseMenu>()->RestartLevel();
    Frame();
    EXPECT_EQ(Game().State(), gameplay_testing::GameState::Starting) << "boarding again";
    EXPECT_NEAR(Vehicle().speed(), 0, 0.5f);
    // Driver() is not set again after the restart, so these frames show whether leftover speed or
    // the earlier setting moves the bus out of its bay.
    Frames(60);
    EXPECT_NEAR(Vehicle().transform().position().z, 0, 0.2f) << "the bus stays in the start bay while it boards";
}

// ---- gauges ---------------------------------------------------------------------------------

TEST(DriveGaugesRules, GearAndEngineMarkerFollowTheEngineTheSpeedAndThePedal) {
    // The inputs are engine running, speed and pedal. A stopped engine gives N even at 20. With
    // the engine running, clear motion decides: 30 with the pedal at -1 is still D, and -3 is R.
    // Near standstill, as at 0.2, the sign of the pedal decides, and with neither speed nor pedal
    // the gear is D.
    const struct {
        bool running;
        float kmh, throttle;
        const char* gear;
    } gears[] = {
        {false, 20, 1, "N"},   {true, 0, 0, "D"},    {true, 30, -1, "D"},  // braking forwards is still D
        {true, -3, 0, "R"},    {true, 0.2f, -1, "R"}, {true, 0.2f, 1, "D"},
    };
    for (const auto& g : gears)
        EXPECT_EQ(DriveGauges::Gear(g.running, g.kmh, g.throttle), g.gear) << g.running << " " << g.kmh << " " << g.throttle;

    // The arguments are running, starting and fuel. Empty fuel outranks the rest: the last case
    // reports it even while the engine still runs. A running engine with fuel has an empty marker.
    EXPECT_EQ(DriveGauges::EngineMarker(true, false, 30), "");
    EXPECT_EQ(DriveGauges::EngineMarker(false, false, 30), "ENGINE OFF");
    EXPECT_EQ(DriveGauges::EngineMarker(false, true, 30), "ENGINE STARTING");
    EXPECT_EQ(DriveGauges::EngineMarker(false, false, 0), "OUT OF FUEL");
    EXPECT_EQ(DriveGauges::EngineMarker(true, false, 0), "OUT OF FUEL");
}

// ---- finish figures -------------------------------------------------------------------------

std::string Figures(const std::string& id) {
    // The id doubles as the object's name and as the prefix of its four texts, so two panels fit
    // in one scene without clashing: Done gives DoneTime, DoneBest, DoneCoins and DoneReason as
    // names. The reason text starts as "-", and the panel starts hidden.
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "active": false, "rect": {}, "components": [
        {"type": "FinishDetails", "timeText": {"ref": ")" + id + R"(T", "component": "Text"},
         "bestTimeText": {"ref": ")" + id + R"(B", "component": "Text"},
         "coinsText": {"ref": ")" + id + R"(C", "component": "Text"},
         "reasonText": {"ref": ")" + id + R"(R", "component": "Text"}}], "children": [
        {"id": ")" + id + R"(T", "name": ")" + id + R"(Time", "rect": {}, "components": [{"type": "Text"}]},
        {"id": ")" + id + R"(B", "name": ")" + id + R"(Best", "rect": {}, "components": [{"type": "Text"}]},
        {"id": ")" + id + R"(C", "name": ")" + id + R"(Coins", "rect": {}, "components": [{"type": "Text"}]},
        {"id": ")" + id + R"(R", "name": ")" + id + R"(Reason", "rect": {}, "components": [{"type": "Text", "text": "-"}]}]})";
}

// The expected figures come from these limits: 2:00 and 120 coins for Level0, 1:30 and 40 coins
// for Route. Route is left out of the controller's levels, so the test selects it by hand.
const std::string kFiguresScene = R"(
  {"id": "hud", "name": "Hud", "components": [{"type": "UIController",
     "finishSuccess": {"ref": "Done"}, "finishFailed": {"ref": "Failed"}}],
   "children": [)" + Figures("Done") + "," + Figures("Failed") + R"(]},
  {"id": "L0", "name": "Level0", "components": [{"type": "Level", "minutes": 2, "seconds": 0, "coins": 120}]},
  {"id": "R", "name": "Route", "components": [{"type": "Level", "fields": {"type": "Inifinte"}, "minutes": 1, "seconds": 30,
     "coins": 40}]},
  {"id": "game", "name": "Game", "components": [{"type": "GameController", "levels": [{"ref": "L0", "component": "Level"}]}]})";

class FinishDetailsTest : public InterfaceTest {
protected:
    // Takes the time left on the clock, not the time driven, which the panel works out as the
    // level's limit less this.
    void Finish(float minutesLeft, float secondsLeft) {
        Game().minutes = minutesLeft;
        Game().seconds = secondsLeft;
        Game().FinishGame();
        Frame();
    }
};

TEST_F(FinishDetailsTest, TheCompletedPanelShowsTimeTakenBestTimeAndCoins) {
    LoadObjects(kFiguresScene);
    Frame();
    // 1:30 left of a 2:00 limit makes 0:30 taken; with nothing stored yet, that is also the new
    // best.
    Finish(1, 30);
    EXPECT_EQ(TextOf("DoneTime"), "0:30");
    EXPECT_EQ(TextOf("DoneBest"), "0:30  NEW BEST!");
    EXPECT_EQ(TextOf("DoneCoins"), "+120 $");

    // A slower run: the best stays the earlier one.
    Hud().ShowFinishSuccess(false);
    Game().SetMode(gameplay_testing::GameMode::Levels);
    // 50.5 seconds left of 120 makes 69.5 taken, shown as 1:09 because the fraction is dropped. It
    // is slower than 0:30, so the best stays and loses its NEW BEST! mark.
    Finish(0, 50.5f);
    EXPECT_EQ(TextOf("DoneTime"), "1:09");
    EXPECT_EQ(TextOf("DoneBest"), "0:30");

    // A route of mode Infinite has no best time.
    Hud().ShowFinishSuccess(false);
    Game().selectedLevel = &Get<Level>("Route");
    Finish(1, 0);
    EXPECT_EQ(TextOf("DoneTime"), "0:30");
    EXPECT_EQ(TextOf("DoneBest"), "-");
    EXPECT_EQ(TextOf("DoneCoins"), "+40 $");
}

TEST_F(FinishDetailsTest, TheFailedPanelSaysWhyAndPaysNothing) {
    LoadObjects(kFiguresScene);
    Frame();
    Game().TimeFailed();
    Frame();
    EXPECT_EQ(TextOf("FailedTime"), "2:00");
    EXPECT_EQ(TextOf("FailedBest"), "-") << "never finished";
    EXPECT_EQ(TextOf("FailedCoins"), "+0 $");
    EXPECT_NE(TextOf("FailedReason").find("Time is up"), std::string::npos);
}

TEST(FinishDetailsFormat, MinutesAndWholeSeconds) {
    EXPECT_EQ(FinishDetails::FormatTime(0), "0:00");
    // Rounding down keeps 59.99 from showing as 1:00. Seconds are padded to two digits, 754 is 12
    // × 60 + 34, and a negative time shows as zero.
    EXPECT_EQ(FinishDetails::FormatTime(59.99f), "0:59");
    EXPECT_EQ(FinishDetails::FormatTime(61), "1:01");
    EXPECT_EQ(FinishDetails::FormatTime(754), "12:34");
    EXPECT_EQ(FinishDetails::FormatTime(-3), "0:00");
}

// ---- level select ---------------------------------------------------------------------------

// With locks, each row also has a PLAY button and a lock mark.
std::string LevelRows(int count, bool withLocks = false) {
    // Two lists grow side by side: rows holds the LevelSelect entries with their references,
    // objects the things they refer to. The index n ties them together through ids such as row0,
    // best0 and s0a, so a change to an id has to be made in both.
    std::string rows, objects;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i) rows += ",", objects += ",";
        rows += R"({"row": {"ref": "row)" + n + R"("}, "bestTimeText": {"ref": "best)" + n + R"(", "component": "Text"},
                   "stars": [{"ref": "s)" + n + R"(a", "component": "Image"}, {"ref": "s)" + n + R"(b", "component": "Image"},
                             {"ref": "s)" + n + R"(c", "component": "Image"}], "minutes": 3, "seconds": 0)";
        rows += withLocks ? R"(, "play": {"ref": "play)" + n + R"("}, "locked": {"ref": "lock)" + n + R"("}})" : "}";
        objects += R"({"id": "row)" + n + R"(", "name": "Row)" + n + R"(", "rect": {}, "children": [
            {"id": "best)" + n + R"(", "name": "Best)" + n + R"(", "rect": {}, "components": [{"type": "Text"}]},
            {"id": "s)" + n + R"(a", "name": "Star)" + n + R"(a", "rect": {}, "components": [{"type": "Image"}]},
            {"id": "s)" + n + R"(b", "name": "Star)" + n + R"(b", "rect": {}, "components": [{"type": "Image"}]},
            {"id": "s)" + n + R"(c", "name": "Star)" + n + R"(c", "rect": {}, "components": [{"type": "Image"}]})";
        // PLAY starts visible and the lock hidden, so for an unreached level both have to be
        // switched by LevelSelect.
        if (withLocks)
            objects += R"(, {"id": "play)" + n + R"(", "name": "Play)" + n + R"(", "rect": {}},
                {"id": "lock)" + n + R"(", "name": "Lock)" + n + R"(", "rect": {}, "active": false})";
        objects += "]}";
    }
    return R"({"id": "select", "name": "Select", "rect": {}, "components": [{"type": "LevelSelect", "rows": [)" + rows +
           R"(], "panel": {"ref": "panel"}}], "children": [{"id": "panel", "name": "Panel", "rect": {}, "children": [)" + objects +
           "]}]}";
}

class LevelSelectTest : public InterfaceTest {};

TEST_F(LevelSelectTest, ReachedLevelsOfferPlayAndTheOthersHideOrShowTheirLock) {
    // A level counts as reached if it is the stored active one or lower, or at most one above a
    // level with stars. Active 2 gives 2 + 1 = 3; stars on index 3 give 3 + 2 = 5, though the
    // active level is 0; stars on index 4 would give 6 but stop at the 5 levels there are.
    const struct {
        const char* name;
        int activeLevel;  // -1: nothing stored
        int starsOn;      // a level with stars, -1 for none
        int reached;
    } cases[] = {
        {"first run", -1, -1, 1},
        {"playing the third", 2, -1, 3},
        {"went back to the first after finishing the fourth", 0, 3, 5},
        {"all done", 4, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_.DeleteAll();
        if (c.activeLevel >= 0) PlayerPrefsUtil::SetActiveLevel(c.activeLevel);
        if (c.starsOn >= 0) PlayerPrefsUtil::SetLevelStars(c.starsOn, 2);
        EXPECT_EQ(LevelSelect::ReachedCount(5), c.reached);
        // Rows without a lock mark hide when unreached; with one, in the second load, every row
        // stays and shows either PLAY or the lock.
        LoadObjects(LevelRows(5));
        Frame();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Active("Row" + std::to_string(i)), i < c.reached) << i;
        LoadObjects(LevelRows(5, true));
        Frame();
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_TRUE(Active("Row" + n)) << i;
            EXPECT_EQ(Active("Play" + n), i < c.reached) << i;
            EXPECT_EQ(Active("Lock" + n), i >= c.reached) << i;
        }
    }

    // Stars light as many marks; the best time is the limit less the most time left.
    store_.DeleteAll();
    PlayerPrefsUtil::SetActiveLevel(1);
    PlayerPrefsUtil::SetLevelStars(0, 2);
    // The two keys hold the most time left on level 0: 1:15.5 is 75.5 seconds, and the rows' limit
    // of 3:00 is 180. 180 less 75.5 is 104.5, shown as 1:44. Level 1 has no stored time and shows
    // a dash.
    PlayerPrefs::SetFloat("TruckMinutes0", 1);
    PlayerPrefs::SetFloat("TruckSeconds0", 15.5f);
    LoadObjects(LevelRows(5));
    Frame();
    const LevelSelect& select = Get<LevelSelect>("Select");
    EXPECT_EQ(Get<engine::Image>("Star0a").color, select.litColor);
    EXPECT_EQ(Get<engine::Image>("Star0b").color, select.litColor);
    EXPECT_EQ(Get<engine::Image>("Star0c").color, select.unlitColor);
    EXPECT_EQ(Get<engine::Image>("Star1a").color, select.unlitColor);
    EXPECT_EQ(TextOf("Best0"), "1:44");
    EXPECT_EQ(TextOf("Best1"), "-");
}

TEST_F(LevelSelectTest, PlayingALevelSavesItForTheDriveAndAnUnreachedOneIsRefused) {
    // The stored values start different from what PlayLevel(1) leaves, so each check below shows a
    // write. Active level 3 also makes levels 0 to 3 reached, which level 1 needs to be accepted.
    PlayerPrefsUtil::SetActiveLevel(3);
    PlayerPrefsUtil::SetGameMode(1);
    PlayerPrefs::SetInt("TruckLevelID", 3);
    LoadObjects(LevelRows(5));
    Frame();
    LevelSelect& select = Get<LevelSelect>("Select");
    select.Open();
    select.PlayLevel(1);
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckLevelID"), 1);
    EXPECT_EQ(PlayerPrefsUtil::GameMode(), 0);
    EXPECT_FALSE(Active("Panel"));

    // Index 4 is the fifth level. The active level is now 1, which leaves two levels reached, so
    // the call is refused: the active level stays 1 and one error is logged.
    select.PlayLevel(4);
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 1) << "level 5 has not been reached";
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 1);
}

}  // namespace
