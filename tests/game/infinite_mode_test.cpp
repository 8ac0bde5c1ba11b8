// Infinite mode on a scene of three stop containers (S0A/S0B, S1A/S1B, S2A/S2B) and their routes:
// the offer, opening and closing the offer panel, playing, finishing and replaying a route.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gameplay_fixture.h"
#include "economy/buy_gas_vehicle.h"
#include "progress/player_prefs_util.h"

namespace {

using namespace gameplay_testing;
using engine::PlayerPrefs;
using Orvane::Utils::PlayerPrefsUtil;

const char* const kStartMessage =
    "In order to pass this level,\nYou have to follow the path and\nbring up the passenger in time.\nGood luck.";

// Routes by container: R0a (S0A to S1B), R0b (S0B to S1A), R0c (S0A to S2A); R1a (S1A to S0A);
// R2a (S2A to S0B), R2b (S2B to S1A).
const std::vector<std::string> kRoutes = {"RouteR0a", "RouteR0b", "RouteR0c", "RouteR1a", "RouteR2a", "RouteR2b"};

class InfiniteModeTest : public GameplayTest {
protected:
    void SetUp() override {
        PlayerPrefsUtil::SetGameMode(1);
        LoadScene("test_infinite");
        Frame();
    }

    Level& Route(const std::string& id) { return Get<Level>("Route" + id); }
    std::vector<std::string> ShownRoutes() {
        std::vector<std::string> shown;
        for (const std::string& r : kRoutes)
            if (Active(r)) shown.push_back(r);
        return shown;
    }
    bool IconShown(const std::string& stop) { return Find(stop)->transform().Find("StartIcon")->gameObject().activeSelf(); }
    bool Celebrating(const std::string& stop) {
        auto* a = Find(stop)->transform().Find("Passengers/Passenger1")->gameObject().GetComponent<engine::Animation>();
        return a->IsPlaying("celebration2") || a->IsPlaying("celebration3");
    }
    bool Idle(const std::string& stop) {
        return Find(stop)->transform().Find("Passengers/Passenger1")->gameObject().GetComponent<engine::Animation>()->IsPlaying(
            "idle");
    }
    void ParkIn(const std::string& stop, Vector3 offset = {}) {
        Vehicle().transform().SetPositionAndRotation(Find(stop)->transform().position() + offset,
                                                    engine::Quaternion::identity());
        Frames(2);
    }
    int Coins() { return Orvane::Controllers::CoinController::Instance()->Coins(); }
};

TEST_F(InfiniteModeTest, AtSceneStartEachContainerOffersTheFirstRouteOfItsList) {
    EXPECT_EQ(Game().Mode(), GameMode::Infinite);
    EXPECT_EQ(Game().State(), GameState::Starting);
    EXPECT_EQ(ShownRoutes(), (std::vector<std::string>{"RouteR0a", "RouteR1a", "RouteR2a"}));
    for (const char* stop : {"StopS0A", "StopS1A", "StopS2A"}) {
        SCOPED_TRACE(stop);
        EXPECT_TRUE(Active(stop));
        EXPECT_TRUE(IconShown(stop));
        EXPECT_TRUE(Celebrating(stop));
    }
    for (const char* stop : {"StopS0B", "StopS1B", "StopS2B"}) EXPECT_FALSE(Active(stop)) << stop;
    for (const std::string& r : kRoutes) EXPECT_FALSE(Active(r.substr(5) + "Path")) << "no route is drawn";

    // Created at the default spawn point, driving at once.
    ExpectNear(Vehicle().transform().position(), Find("DefaultSpawn")->transform().position());
    EXPECT_TRUE(Vehicle().canControl);
    EXPECT_TRUE(Vehicle().engineRunning);
}

TEST_F(InfiniteModeTest, TheOfferSkipsTheLastEndContainerAndPicksTheFirstOfTheLeastPlayed) {
    Route("R0a").SetPlayedCount(2);
    Route("R0b").SetPlayedCount(1);
    Route("R0c").SetPlayedCount(1);
    Route("R2a").SetPlayedCount(3);
    // The last route ended at S1B, a stop of container 1.
    Game().selectedLevel = &Route("R0a");

    Game().PlayInfiniteMode();
    EXPECT_EQ(ShownRoutes(), (std::vector<std::string>{"RouteR0b", "RouteR2b"}));
    EXPECT_TRUE(Active("StopS0B") && IconShown("StopS0B"));
    EXPECT_TRUE(Active("StopS2B") && IconShown("StopS2B"));
    for (const char* stop : {"StopS0A", "StopS1A", "StopS1B", "StopS2A"}) EXPECT_FALSE(Active(stop)) << stop;

    // With nothing selected no container is excluded; an existing vehicle stays where it is.
    Game().selectedLevel = nullptr;
    Vehicle().transform().SetPosition({20, 0, 70});
    Frame();
    Game().PlayInfiniteMode();
    EXPECT_EQ(ShownRoutes(), (std::vector<std::string>{"RouteR0b", "RouteR1a", "RouteR2b"}));
    EXPECT_NEAR(Vehicle().transform().position().z, 70, 0.1f);
    EXPECT_EQ(engine().FindGameObjectsWithTag("Player").size(), 1u);
}

TEST_F(InfiniteModeTest, ParkingInAnOfferedStopOpensTheOfferAndClosingItHidesTheStopForFiveSeconds) {
    ParkIn("StopS0A");
    EXPECT_TRUE(AllFlags());
    EXPECT_EQ(Game().selectedLevel.get(), &Route("R0a"));
    EXPECT_TRUE(Active("Pause") && Active("PlayLevel"));

    // What the route picker does when it opens, then when its close button is pressed.
    Game().ShowInfiniteLevel(true);
    EXPECT_TRUE(Active("R0aPath"));
    EXPECT_FALSE(IconShown("StopS0A") || IconShown("StopS1A") || IconShown("StopS2A"));
    Vehicle().rigidbody()->SetIsKinematic(true);
    Vehicle().canControl = false;

    Hud().ShowPlayLevel(false);
    Hud().ShowPauseOverlay(false);
    Game().ShowInfiniteLevel(false);
    EXPECT_FALSE(Active("R0aPath"));
    EXPECT_TRUE(IconShown("StopS1A") && IconShown("StopS2A"));
    for (const char* stop : {"StopS0B", "StopS1B", "StopS2B"}) EXPECT_FALSE(IconShown(stop)) << stop << " is offered by no route";
    EXPECT_FALSE(Find("StopS0A")->activeSelf());
    EXPECT_TRUE(Vehicle().canControl);
    EXPECT_FALSE(Vehicle().rigidbody()->isKinematic());

    // Still in the bay, but the stop is gone: no offer for five seconds.
    Frames(5 * 60 - 2);
    EXPECT_FALSE(Find("StopS0A")->activeSelf());
    EXPECT_FALSE(Active("PlayLevel"));
    Frames(2);
    EXPECT_TRUE(Active("StopS0A"));
    EXPECT_TRUE(IconShown("StopS0A"));
    EXPECT_FALSE(Active("PlayLevel")) << "reset, so it waits for the sensors' next report";
    Frame();
    EXPECT_TRUE(Active("PlayLevel") && Active("Pause"));
    EXPECT_EQ(Game().selectedLevel.get(), &Route("R0a"));
}

// The selection moves on while a closed stop waits to come back. A route started in those five
// seconds has hidden every start stop and must board undisturbed: the pending re-show is dropped,
// so neither the closed stop nor the new route's start stop (in the middle of its boarding
// countdown) is shown and reset under it.
TEST_F(InfiniteModeTest, PlayingAnotherRouteDropsThePendingReShow) {
    ParkIn("StopS0A");
    Game().ShowInfiniteLevel(true);
    Game().ShowInfiniteLevel(false);
    Frames(150);
    ParkIn("StopS2A");
    ASSERT_EQ(Game().selectedLevel.get(), &Route("R2a"));
    Game().PlayInifiniteLevel();
    Board();
    EXPECT_TRUE(Vehicle().canControl);
    Frames(3 * 60);
    EXPECT_FALSE(Find("StopS0A")->activeSelf());
    EXPECT_FALSE(Find("StopS2A")->activeSelf());
    EXPECT_EQ(Game().State(), GameState::Started);
}

TEST_F(InfiniteModeTest, PlayingARouteBoardsAtItsStartAndFinishesForCoinsOnly) {
    ParkIn("StopS0A");
    const int balance = Coins();
    Game().PlayInifiniteLevel();
    EXPECT_EQ(Game().State(), GameState::Started) << "before the boarding countdown";
    EXPECT_EQ(Route("R0a").PlayedCount(), 1);
    EXPECT_TRUE(Active("RouteR0a") && Active("R0aPath"));
    EXPECT_TRUE(Active("StopS1B"));
    EXPECT_EQ(Get<BusStop>("StopS1B").type, BusStop::BusStopType::End);
    EXPECT_EQ(Get<BusStop>("StopS1B").Level(), &Route("R0a"));
    EXPECT_TRUE(Active("StopS0A"));
    EXPECT_FALSE(IconShown("StopS0A"));
    EXPECT_TRUE(Idle("StopS0A"));
    EXPECT_FALSE(Active("StopS1A") || Active("StopS2A"));
    EXPECT_FALSE(Game().timeLimit);
    EXPECT_FALSE(Vehicle().canControl);
    EXPECT_EQ(Game().minutes, 3.f);
    EXPECT_EQ(Game().seconds, 0.f);
    ExpectNear(Vehicle().transform().position(), Find("R0aSpawn")->transform().position());

    // All six sensors report the bus through the boarding, and the route's point is not passed:
    // the start stop's parking test does nothing, and the countdown runs out.
    Frames(30);
    EXPECT_TRUE(AllFlags());
    Board();
    EXPECT_TRUE(Vehicle().canControl);
    // Started at once when the route was played, so the route start's normal start-up finds it
    // running and leaves it so.
    EXPECT_TRUE(Vehicle().engineRunning);
    EXPECT_FALSE(Vehicle().engineStarting());
    EXPECT_EQ(TextOf("InfoText"), kStartMessage);
    EXPECT_FALSE(Find("StopS0A")->activeSelf());
    EXPECT_TRUE(Active("TimeDown"));

    Game().minutes = 2;
    Game().seconds = 30;
    Game().FinishGame();
    EXPECT_EQ(Game().State(), GameState::Finished);
    EXPECT_EQ(Coins(), balance + 40);
    EXPECT_TRUE(Active("Star3"));
    EXPECT_EQ(Game().Mode(), GameMode::Infinite);
    for (const char* key : {"TotalPassed", "TruckMinutes0", "TruckSeconds0", "Star0", "TruckLevelNum", "PassedLevels"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_EQ(PlayerPrefsUtil::GetLevelStars(0), 0);

    // A replay counts as another play. The second one fails: a retry from the failure panel
    // leaves no failure panel, pause overlay or time display up and plays the route a third time.
    Game().RestartGame();
    EXPECT_EQ(Route("R0a").PlayedCount(), 2);
    Board();
    Game().minutes = 0;
    Game().seconds = 0.01f;
    Frame();
    ASSERT_EQ(Game().State(), GameState::Failed);
    ASSERT_TRUE(Active("FinishFailed") && Active("Pause"));
    Game().RestartGame();
    EXPECT_EQ(Route("R0a").PlayedCount(), 3);
    EXPECT_FALSE(Active("FinishFailed") || Active("Pause") || Active("TimeDown"));
    EXPECT_EQ(Game().State(), GameState::Started);
    Board();
    // The next offer leaves out container 1, where the route ends.
    Game().PlayInfiniteMode();
    EXPECT_EQ(ShownRoutes(), (std::vector<std::string>{"RouteR0b", "RouteR2a"}));
}

// The route's spawn point leaves the bus partly in the start bay: the sensors that see it cancel
// any countdown of the parking test, but the boarding countdown, with the bus held still, is left
// to run out, so the route starts as it does in mode Levels.
TEST_F(InfiniteModeTest, ABusPartlyInTheStartBayStillBoards) {
    ParkIn("StopS0A");
    Find("R0aSpawn")->transform().SetPosition(Find("StopS0A")->transform().position() + Vector3{0, 0, 1});
    Game().PlayInifiniteLevel();
    Frames(30);
    EXPECT_TRUE(Get<BusStop>("StopS0A").IsTriggered());
    EXPECT_FALSE(BusStop::front);
    EXPECT_TRUE(Active("TimerCount"));
    Board();
    EXPECT_TRUE(Vehicle().canControl);
    EXPECT_FALSE(Find("StopS0A")->activeSelf());
}

// No engine start accepts an empty tank, so a bus that runs dry between routes is stranded unless
// the fuel panel opens: on the free drive, and as it parks in an offered bay (where the route
// offer opens too). A fill-up on the panel gets it going again.
TEST_F(InfiniteModeTest, AnEmptyTankBetweenRoutesOpensTheFuelPanel) {
    for (const bool inBay : {false, true}) {
        SCOPED_TRACE(inBay ? "parking in an offered bay" : "on the free drive");
        Find("BuyGas")->SetActive(false);
        Find("Pause")->SetActive(false);
        Find("PlayLevel")->SetActive(false);
        if (inBay) ParkIn("StopS0A");
        Vehicle().fuel = 0;
        Frames(2);
        EXPECT_EQ(Game().State(), GameState::Starting);
        EXPECT_TRUE(Active("Pause"));
        EXPECT_TRUE(Active("BuyGas"));
        EXPECT_EQ(Active("PlayLevel"), inBay);
        EXPECT_FALSE(Vehicle().engineRunning);

        Orvane::UI::BuyGasVehicle::Refuel(Vehicle());
        EXPECT_TRUE(Vehicle().engineStarting() || Vehicle().engineRunning);
        Find("BuyGas")->SetActive(false);
        Frame();
        EXPECT_FALSE(Active("BuyGas")) << "a full tank keeps it closed";
        Vehicle().transform().SetPosition(Find("DefaultSpawn")->transform().position());
        Frames(2);
    }
}

// Declining two offers one after the other: each closed stop comes back after its own five
// seconds, with its icon, and a route played later shows no start icon at its end stop.
TEST_F(InfiniteModeTest, EveryDeclinedStopComesBackAndNoEndStopShowsAStartIcon) {
    ParkIn("StopS0A");
    Game().ShowInfiniteLevel(true);
    Game().ShowInfiniteLevel(false);
    Frames(60);
    ParkIn("StopS2A");
    ASSERT_EQ(Game().selectedLevel.get(), &Route("R2a"));
    Game().ShowInfiniteLevel(true);
    Game().ShowInfiniteLevel(false);
    EXPECT_FALSE(Find("StopS0A")->activeSelf() || Find("StopS2A")->activeSelf());
    Vehicle().transform().SetPosition(Find("DefaultSpawn")->transform().position());
    Frames(4 * 60 + 2);
    EXPECT_TRUE(Active("StopS0A") && IconShown("StopS0A"));
    EXPECT_FALSE(Find("StopS2A")->activeSelf()) << "its own wait started a second later";
    Frames(60);
    EXPECT_TRUE(Active("StopS2A") && IconShown("StopS2A"));

    // R2a ends at S0B, whose icon must stay off.
    ParkIn("StopS2A");
    Game().PlayInifiniteLevel();
    EXPECT_TRUE(Active("StopS0B"));
    EXPECT_FALSE(IconShown("StopS0B"));
}

// Waiting passengers celebrate with one of two clips, drawn afresh each time the stop is set up:
// over a few dozen set-ups every passenger plays both, and nothing else.
TEST_F(InfiniteModeTest, WaitingPassengersPlayBothCelebrationClips) {
    std::set<std::string> played;
    auto* passenger =
        Find("StopS0A")->transform().Find("Passengers/Passenger1")->gameObject().GetComponent<engine::Animation>();
    for (int i = 0; i < 40; ++i) {
        Get<BusStop>("StopS0A").PlayInfinite();
        int playing = 0;
        for (const char* clip : {"idle", "celebration2", "celebration3"})
            if (passenger->IsPlaying(clip)) {
                played.insert(clip);
                ++playing;
            }
        EXPECT_EQ(playing, 1);
    }
    EXPECT_EQ(played, (std::set<std::string>{"celebration2", "celebration3"}));
}

}  // namespace
