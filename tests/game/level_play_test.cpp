// Level play on the route scene: loading the saved level, boarding, the time limit and its texts,
// failing, finishing with stars and best times, the next level, restart and return to start.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gameplay_fixture.h"
#include "progress/player_prefs_util.h"

namespace {

using namespace gameplay_testing;
using engine::PlayerPrefs;
using Orvane::Utils::PlayerPrefsUtil;

const char* const kStartMessage =
    "In order to pass this level,\nYou have to follow the path and\nbring up the passenger in time.\nGood luck.";

class LevelPlayTest : public GameplayTest {
protected:
    void SetUp() override { LoadScene("test_route"); }

    GameObject* Bus() { return engine().FindWithTag("Player"); }
    Vector3 PositionOf(const std::string& name) { return Find(name)->transform().position(); }
    // The bus settles on its springs, so its height differs from the spawn point's a little.
    void ExpectAt(const std::string& spawn) {
        const Vector3 at = Vehicle().transform().position();
        const Vector3 want = PositionOf(spawn);
        EXPECT_NEAR(at.x, want.x, 0.05f) << spawn;
        EXPECT_NEAR(at.z, want.z, 0.05f) << spawn;
        EXPECT_NEAR(at.y, want.y, 0.3f) << spawn;
    }
    int Coins() { return Orvane::Controllers::CoinController::Instance()->Coins(); }
    void SetTimeLeft(float minutes, float seconds) {
        Game().minutes = minutes;
        Game().seconds = seconds;
    }
};

TEST_F(LevelPlayTest, FirstStartWithNothingSavedBoardsLevelZeroAtItsStartStop) {
    Frame();
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 0) << "0 is stored";
    EXPECT_EQ(Game().ActiveLevelNum(), 0);
    EXPECT_EQ(Game().selectedLevel.get(), &Get<Level>("Level0"));
    EXPECT_EQ(Game().State(), GameState::Starting);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Player is null"));
    ASSERT_NE(Bus(), nullptr);
    ExpectAt("Spawn0");
    EXPECT_FALSE(Vehicle().canControl);
    EXPECT_FALSE(Vehicle().engineRunning || Vehicle().engineStarting()) << "the engine is left as it was";
    EXPECT_EQ(Game().minutes, 2.f);
    EXPECT_EQ(Game().seconds, 0.f);
    // Shown over the panels the HUD's own start-up hid in the same frame.
    EXPECT_TRUE(Active("TimerCount"));
    EXPECT_FALSE(Active("TimeDown"));
    EXPECT_TRUE(Active("StopA") && Active("StopB") && Active("Path0"));
    EXPECT_FALSE(Active("Path1"));

    // The bus stands in the start bay; while the level boards its sensors are ignored.
    Frames(60);
    EXPECT_FALSE(Get<BusStop>("StopA").IsTriggered());
    EXPECT_FALSE(Game().timeLimit);

    Board();
    EXPECT_TRUE(Vehicle().canControl);
    EXPECT_TRUE(Vehicle().engineStarting()) << "the normal start-up";
    EXPECT_TRUE(Active("InfoBox"));
    EXPECT_EQ(TextOf("InfoText"), kStartMessage);
    EXPECT_TRUE(Active("TimeDown"));
    EXPECT_FALSE(Find("StopA")->activeSelf());
    EXPECT_TRUE(Active("StopB"));
    EXPECT_EQ(engine().FindGameObjectsWithTag("Player").size(), 1u);
}

// 2:00 wraps to 1:59 on the first frame of play without a new display; each minute then lasts
// 59 seconds plus its wrapping frame, and the frame that takes the last seconds to zero fails the
// level: 118 s and a few frames. How few depends on whether a span of 59 s ends exactly on a
// frame: with 1/64 s frames (exact in binary) both do, and the two wraps are all that is added;
// with 1/60 s frames the float residue leaves a sliver of each span for one frame more.
TEST_F(LevelPlayTest, ALimitOfTwoMinutesRunsOutAfter118SecondsAndAFewFrames) {
    struct Case {
        float dt;
        int framesPerSecond;
        int fewestExtra, mostExtra;
    };
    const Case cases[] = {{1.0f / 64, 64, 2, 2}, {kDt, 60, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerSecond);
        store_.DeleteAll();
        SetUp();
        Frame();
        Board();
        engine().Frame(c.dt);
        EXPECT_EQ(Game().minutes, 1.f);
        EXPECT_EQ(Game().seconds, 59.f);
        EXPECT_EQ(TextOf("Timer"), "");

        int frames = 1;
        while (Game().State() == GameState::Started && frames < 130 * c.framesPerSecond) {
            engine().Frame(c.dt);
            ++frames;
            if (frames == 2) {
                EXPECT_EQ(TextOf("Timer"), "01:58");
            }
        }
        EXPECT_GE(frames, 118 * c.framesPerSecond + c.fewestExtra);
        EXPECT_LE(frames, 118 * c.framesPerSecond + c.mostExtra);
        EXPECT_EQ(Game().State(), GameState::Failed);
        EXPECT_EQ(TextOf("Timer"), "00:00");
        EXPECT_EQ(PlayerPrefs::GetInt("TotalFailed"), 1);
        EXPECT_TRUE(Active("FinishFailed"));
        EXPECT_TRUE(Active("Pause"));
        EXPECT_FALSE(Vehicle().canControl);
        EXPECT_TRUE(Vehicle().rigidbody()->isKinematic());
    }
}

TEST_F(LevelPlayTest, TheRemainingTimeReadsMinutesAndWholeSecondsInTwoDigits) {
    Frame();
    Board();
    struct Case {
        float minutes, seconds;  // before the frame
        const char* text;
    };
    const Case cases[] = {
        {9, 5.5f + kDt, "09:05"},
        {10, 12.2f + kDt, "10:12"},
        {0, 30, "00:29"},
        // A frame that takes the seconds just below zero shows 00, not "0-1".
        {3, 0.01f, "03:00"},
    };
    for (const Case& c : cases) {
        SetTimeLeft(c.minutes, c.seconds);
        Frame();
        EXPECT_EQ(TextOf("Timer"), c.text);
    }
}

TEST_F(LevelPlayTest, StarsFollowTheShareOfTimeLeftWithEachEdgeInTheUpperBand) {
    Frame();
    Board();
    const int balance = Coins();
    struct Case {
        float minutes, seconds;  // of a 2:00 limit
        const char* share;
        int stars;  // 0: none awarded
    };
    const Case cases[] = {
        {1, 30, "75", 3}, {1, 12, "60", 3}, {1, 0, "50", 2}, {0, 48, "40", 2}, {0, 12, "10", 1}, {0, 0, "0", 0},
    };
    int paid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        // All three on, so that a display left alone shows.
        Hud().ShowFinishSuccess1Star(true);
        Hud().ShowFinishSuccess2Star(true);
        Hud().ShowFinishSuccess3Star(true);
        const int storedBefore = PlayerPrefsUtil::GetLevelStars(0);
        SetTimeLeft(c.minutes, c.seconds);
        Game().FinishGame();
        paid += 150;

        EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, std::string("Passed Time Percentage: ") + c.share));
        EXPECT_EQ(Active("Star1"), c.stars == 1 || c.stars == 0);
        EXPECT_EQ(Active("Star2"), c.stars == 2 || c.stars == 0);
        EXPECT_EQ(Active("Star3"), c.stars == 3 || c.stars == 0);
        EXPECT_EQ(PlayerPrefsUtil::GetLevelStars(0), c.stars ? c.stars : storedBefore);
        EXPECT_EQ(PlayerPrefs::GetInt("Star0"), c.stars ? c.stars : storedBefore);
        EXPECT_EQ(Game().State(), GameState::Finished);
        EXPECT_TRUE(Active("FinishSuccess") && Active("Pause"));
        EXPECT_FALSE(Vehicle().canControl);
        EXPECT_FALSE(Vehicle().rigidbody()->isKinematic()) << "it only stops obeying";
        EXPECT_EQ(Coins(), balance + paid);
        log_.Clear();
    }
    EXPECT_EQ(Game().Mode(), GameMode::Levels) << "level 0 is not the last";
}

TEST_F(LevelPlayTest, TheBestTimeLeftIsKeptByMinutesFirstThenSeconds) {
    PlayerPrefs::SetInt("TruckLevelID", 3);
    PlayerPrefs::SetInt("TruckLevelNum", 4);
    Frame();
    Board();
    struct Case {
        float minutes, seconds;
        float bestMinutes, bestSeconds;
    };
    const Case cases[] = {
        {1, 30, 1, 30},  // nothing stored yet
        {1, 20, 1, 30},  // less left: unchanged
        {0, 55, 1, 30},
        {1, 41, 1, 41},  // same minutes, more seconds: only the seconds
        {1, 41, 1, 41},
    };
    int finishes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + ":" + std::to_string(c.seconds));
        SetTimeLeft(c.minutes, c.seconds);
        Game().FinishGame();
        ++finishes;
        EXPECT_EQ(PlayerPrefs::GetFloat("TruckMinutes3"), c.bestMinutes);
        EXPECT_EQ(PlayerPrefs::GetFloat("TruckSeconds3"), c.bestSeconds);
        EXPECT_EQ(PlayerPrefs::GetInt("TotalPassed"), finishes);
    }
    // The first finish found "TruckLevelID" + 1 equal to "TruckLevelNum"; the later ones no longer.
    EXPECT_EQ(PlayerPrefs::GetInt("TruckLevelNum"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("PassedLevels"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("TruckMinutes0"));
}

TEST_F(LevelPlayTest, NextLevelLoadsTheNextUntilTheLastFinishSwitchesToInfinite) {
    Frame();
    Board();
    GameObject* bus = Bus();
    SetTimeLeft(1, 30);
    Game().FinishGame();
    EXPECT_EQ(Game().Mode(), GameMode::Levels);

    Game().NextLevel();
    EXPECT_FALSE(Active("FinishSuccess") || Active("Pause") || Active("TimeDown"));
    EXPECT_EQ(Game().ActiveLevelNum(), 1);
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckLevelID"), 1);
    EXPECT_EQ(Game().selectedLevel.get(), &Get<Level>("Level1"));
    EXPECT_EQ(Bus(), bus) << "moved, not created again";
    ExpectAt("Spawn1");
    EXPECT_TRUE(Active("Path1"));
    EXPECT_FALSE(Active("Path0"));
    EXPECT_TRUE(Active("TimerCount")) << "boarding at stop B";

    Board();
    EXPECT_FALSE(Find("StopB")->activeSelf());
    SetTimeLeft(1, 0);
    Game().FinishGame();
    EXPECT_EQ(Game().Mode(), GameMode::Infinite);
    EXPECT_EQ(PlayerPrefsUtil::GameMode(), 1);
    EXPECT_EQ(PlayerPrefsUtil::GetLevelStars(1), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("Star1"), 2);

    // Past the last level: the panels go, the level and its number stay.
    Game().NextLevel();
    EXPECT_FALSE(Active("FinishSuccess") || Active("Pause"));
    EXPECT_EQ(Game().ActiveLevelNum(), 1);
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("TruckLevelID"), 1);
    EXPECT_EQ(Game().State(), GameState::Finished);
}

TEST_F(LevelPlayTest, RestartAfterATimeOutBoardsTheSameLevelAgain) {
    Frame();
    Board();
    GameObject* bus = Bus();
    Vehicle().transform().SetPosition({0, 0, 30});
    SetTimeLeft(0, 0.01f);
    Frame();
    ASSERT_EQ(Game().State(), GameState::Failed);

    Game().RestartGame();
    EXPECT_FALSE(Active("FinishFailed") || Active("Pause") || Active("TimeDown"));
    EXPECT_EQ(Game().State(), GameState::Starting);
    EXPECT_EQ(Game().ActiveLevelNum(), 0);
    EXPECT_EQ(Bus(), bus);
    EXPECT_FALSE(Vehicle().rigidbody()->isKinematic());
    EXPECT_FALSE(Vehicle().canControl);
    Frame();
    ExpectAt("Spawn0");
    EXPECT_EQ(Game().minutes, 2.f);
    EXPECT_TRUE(Active("StopA") && Active("TimerCount"));
    Board();
    EXPECT_EQ(PlayerPrefs::GetInt("TotalFailed"), 1);
}

TEST_F(LevelPlayTest, GoToStartFreezesTheBusAtTheStartAndGivesItBackAfterATenthOfASecond) {
    struct Case {
        GameMode mode;
        GameState state;
        const char* target;
    };
    const Case cases[] = {
        {GameMode::Levels, GameState::Started, "Spawn0"},
        {GameMode::Infinite, GameState::Starting, "DefaultSpawn"},
        {GameMode::Infinite, GameState::Started, "Spawn0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.mode == GameMode::Levels ? " in Levels" : " in Infinite"));
        store_.DeleteAll();  // the mode assigned below is stored, and the start-up would read it
        SetUp();
        Frame();
        Board();
        Vehicle().transform().SetPosition({3, 0, 30});
        Frame();
        Game().SetMode(c.mode);
        Game().SetState(c.state);
        const float timeLeft = Game().seconds;

        Game().GoToStart();
        EXPECT_TRUE(Vehicle().rigidbody()->isKinematic());
        EXPECT_FALSE(Vehicle().canControl);
        EXPECT_FALSE(Vehicle().engineRunning || Vehicle().engineStarting());
        Frames(5);
        ExpectAt(c.target);
        EXPECT_TRUE(Vehicle().rigidbody()->isKinematic());
        Frames(2);
        EXPECT_FALSE(Vehicle().rigidbody()->isKinematic());
        EXPECT_TRUE(Vehicle().canControl);
        EXPECT_TRUE(Vehicle().engineStarting());
        EXPECT_EQ(Game().State(), c.state);
        if (c.state == GameState::Started) {
            EXPECT_LT(Game().seconds, timeLeft) << "the limit kept running";
        }
    }
}

TEST_F(LevelPlayTest, MissingSavedContentFallsBackToTheLastLevelAndVehicleZero) {
    PlayerPrefsUtil::SetActiveLevel(5);
    PlayerPrefs::SetInt("TruckID", 7);
    Frame();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "saved level 5 is not below the number of levels (2)"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "vehicle 7 has no template; using vehicle 0"));
    EXPECT_EQ(Game().ActiveLevelNum(), 1);
    EXPECT_EQ(Game().selectedLevel.get(), &Get<Level>("Level1"));
    EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), 5) << "the saved index is left alone";
    ExpectAt("Spawn1");
    Board();
}

// A "Player" object without a vehicle controller: the package's active vehicle takes its place.
TEST_F(LevelPlayTest, APlayerWithoutVehicleControllerIsReplacedByTheActiveVehicle) {
    GameObject* stranger = GameObject::Create("Stranger");
    stranger->SetTag("Player");
    stranger->transform().SetPosition({-5, 0, 30});
    GameObject* bus = engine::Instantiate(*engine().assets().LoadPrefab("prefabs/test_bus.json"), Vector3{5, 0, 30},
                                          engine::Quaternion::identity());
    bus->SetTag("Untagged");
    Frame();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Car controller is null!"));
    EXPECT_FALSE(log_.Contains(engine::LogLevel::Info, "Player is null"));
    EXPECT_EQ(&Vehicle().gameObject(), bus);
    EXPECT_EQ(stranger->transform().position().z, 0.f);
    ExpectAt("Spawn0");
    EXPECT_FALSE(Vehicle().canControl);
    Board();
    EXPECT_TRUE(Vehicle().canControl);
}

// The boarding countdown outlives the controller that started it when a newer one takes over (the
// newest wins, destroying the older at once). Its end then skips the gone controller's route
// start instead of calling into it; the stop still reports Started to the controller of the moment.
TEST_F(LevelPlayTest, ABoardingCountdownOutlivingItsControllerSkipsTheRouteStart) {
    Frame();
    ASSERT_EQ(Game().State(), GameState::Starting);
    GameController* older = &Game();
    // A controller without levels: its start-up loads nothing, so the running countdown stays.
    auto* newer = engine().CreateGameObject("NewerGame")->AddComponent<GameController>();
    EXPECT_EQ(GameController::Instance(), newer);
    EXPECT_NE(GameController::Instance(), older);
    Frame();
    ASSERT_TRUE(RunUntil([&] { return newer->State() == GameState::Started; }));
    EXPECT_FALSE(Vehicle().canControl);
    EXPECT_FALSE(newer->timeLimit);
    EXPECT_NE(TextOf("InfoText"), kStartMessage);
}

// The time runs out while the end stop's countdown runs: the level has failed and stays failed.
// The countdown stops with it, and neither its end nor a later FinishGame finishes or pays.
TEST_F(LevelPlayTest, ALevelThatFailedDuringTheEndCountdownNeverFinishes) {
    Frame();
    Board();
    const int balance = Coins();
    Get<BusStop>("StopB").Animate(true);
    Frames(30);
    ASSERT_TRUE(Active("TimerCount"));
    SetTimeLeft(0, 0.01f);
    Frame();
    ASSERT_EQ(Game().State(), GameState::Failed);
    EXPECT_FALSE(Active("TimerCount")) << "the countdown stops with the failure";
    Frames(5 * 60);
    Game().FinishGame();
    EXPECT_EQ(Game().State(), GameState::Failed);
    EXPECT_TRUE(Active("FinishFailed"));
    EXPECT_FALSE(Active("FinishSuccess"));
    EXPECT_EQ(Coins(), balance);
    EXPECT_FALSE(PlayerPrefs::HasKey("TotalPassed"));
    EXPECT_EQ(PlayerPrefsUtil::GetLevelStars(0), 0);
}

// Counters read from an edited store may hold the largest 32-bit value: they stay there rather
// than wrap to the other sign.
TEST_F(LevelPlayTest, CountersAtTheLargestValueStayThere) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    for (const char* key : {"TotalPassed", "TotalFailed", "PassedLevels", "TruckLevelNum", "TruckLevelID"})
        PlayerPrefs::SetInt(key, kMax);
    Frame();
    Board();
    SetTimeLeft(0, 0.01f);
    Frame();
    ASSERT_EQ(Game().State(), GameState::Failed);
    EXPECT_EQ(PlayerPrefs::GetInt("TotalFailed"), kMax);

    Game().RestartGame();
    Board();
    Game().FinishGame();
    ASSERT_EQ(Game().State(), GameState::Finished);
    Game().NextLevel();
    for (const char* key : {"TotalPassed", "PassedLevels", "TruckLevelNum", "TruckLevelID"})
        EXPECT_EQ(PlayerPrefs::GetInt(key), kMax) << key;
}

// The order in which FinishGame and PlayInfiniteMode announce the state and the mode, and what a
// subscriber sees at each announcement: finishing announces Finished before any panel shows or
// coin is paid, and the last level then announces Infinite; the route offer announces Infinite
// first, then Starting, before the vehicle is handed back.
TEST_F(LevelPlayTest, FinishAndTheRouteOfferAnnounceStateAndModeInOrder) {
    struct Case {
        const char* what;
        int level;  // the saved level played
        std::function<void(GameController&)> act;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"finishing a level before the last", 0, [](GameController& g) { g.FinishGame(); },
         {"state Finished: no panel, unpaid"}},
        {"finishing the last level", 1, [](GameController& g) { g.FinishGame(); },
         {"state Finished: no panel, unpaid", "mode Infinite: no panel, unpaid"}},
        {"offering infinite routes", 0, [](GameController& g) { g.PlayInfiniteMode(); },
         {"mode Infinite: no panel, unpaid", "state Starting: no panel, unpaid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store_.DeleteAll();
        PlayerPrefsUtil::SetActiveLevel(c.level);
        LoadScene("test_route");
        Frame();
        Board();
        Vehicle().canControl = false;
        const int balance = Coins();
        std::vector<std::string> events;
        auto seen = [&](const std::string& what) {
            // What is in place when the announcement arrives.
            events.push_back(what + ": " + (Active("FinishSuccess") ? "panel" : "no panel") + ", " +
                             (Coins() == balance ? "unpaid" : "paid"));
        };
        auto state = GameController::OnGameStateChanged.Add([&](GameState s) {
            EXPECT_EQ(Game().State(), s);
            seen(std::string("state ") + (s == GameState::Finished ? "Finished" : s == GameState::Starting ? "Starting" : "other"));
        });
        auto mode = GameController::OnGameModeChanged.Add([&](GameMode m) {
            EXPECT_EQ(Game().Mode(), m);
            seen(std::string("mode ") + (m == GameMode::Infinite ? "Infinite" : "other"));
            EXPECT_FALSE(Vehicle().canControl) << "announced before the vehicle is handed back";
        });
        c.act(Game());
        GameController::OnGameStateChanged.Remove(state);
        GameController::OnGameModeChanged.Remove(mode);
        EXPECT_EQ(events, c.events);
    }
}

}  // namespace
