// Bus stops and their parking sensors: which collider drives which sensor, when reports count,
// the parking countdown at the end stop (3, 2, 1, then the finish), what cancels it, the warning
// for missed points, and the shared flags.
#include "game/bus_stop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/bus_stop_trigger_item.h"
#include "game/waypoint.h"
#include "game/waypoints_container.h"
#include "gameplay_fixture.h"

namespace {

using namespace gameplay_testing;
using Orvane::Game::Waypoint;
using Orvane::Game::WaypointsContainer;

const char* const kWarning =
    "WARNING,\nYou have to follow the path in the map\nOpen the map and look for the white dots\nAnd Cross over them.";

// Level 0 of the route scene set up as the start-up leaves it (start stop A at z 0, end stop B at
// z 60, three points between), with no vehicle in it: the tests bring a marker bus and set the
// state themselves.
class BusStopTest : public GameplayTest {
protected:
    void SetUp() override {
        LoadScene("test_route");
        Game().vehicles.clear();
        Frame();
        ASSERT_EQ(Game().selectedLevel.get(), &Get<Level>("Level0"));
        ASSERT_TRUE(Active("StopA") && Active("StopB") && Active("Path0"));
        log_.Clear();
    }

    BusStop& StopA() { return Get<BusStop>("StopA"); }
    BusStop& StopB() { return Get<BusStop>("StopB"); }
    Vector3 PositionOf(const std::string& name) { return Find(name)->transform().position(); }

    void Start() {
        Game().SetState(GameState::Started);
        Game().timeLimit = false;  // the limit's own tests are elsewhere; here it must not run out
    }
    // Drives the bus through every point of Path0, then parks it in the end stop's bay.
    void PassPointsAndPark(GameObject* bus) {
        for (Waypoint* w : Find("Path0")->GetComponentsInChildren<Waypoint>()) {
            bus->transform().SetPosition(w->transform().position());
            Frame();
        }
        bus->transform().SetPosition(PositionOf("StopB"));
        Frame();
    }
    bool TimerShown() { return Active("TimerCount"); }

    std::string CountDown() { return TextOf("CountDown"); }
    engine::Color BayColor(const std::string& stop) {
        return Find(stop)->transform().Find("Bay")->gameObject().GetComponent<engine::MeshRenderer>()->sharedMaterial()->color();
    }
};

// A small probe with a tag, standing in one sensor only.
GameObject* Probe(const std::string& tag, Vector3 at) {
    GameObject* p = GameObject::Create("Probe");
    p->SetTag(tag);
    p->transform().SetPosition(at);
    p->AddComponent<engine::BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    p->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    return p;
}

TEST_F(BusStopTest, EachSensorAnswersOnlyToItsOwnTag) {
    Start();
    struct Case {
        const char* sensor;
        bool* flag;
        const char* tag;
        bool reported;
    };
    const Case cases[] = {
        {"SensorFront", &BusStop::front, "Front", true},     {"SensorFront", &BusStop::front, "Player", false},
        {"SensorFront", &BusStop::front, "Back", false},     {"SensorBack", &BusStop::back, "Back", true},
        {"SensorBack", &BusStop::back, "Player", false},     {"SensorBack", &BusStop::back, "Front", false},
        {"SensorFrontLeft", &BusStop::frontLeft, "Player", true},
        {"SensorFrontLeft", &BusStop::frontLeft, "Front", false},
        {"SensorBackRight", &BusStop::backRight, "Back", false},
        {"SensorBackRight", &BusStop::backRight, "Player", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sensor) + " with " + c.tag);
        StopB().Reset();
        GameObject* probe = Probe(c.tag, Find("StopB")->transform().Find(c.sensor)->position());
        Frame();
        EXPECT_EQ(*c.flag, c.reported);
        EXPECT_EQ(StopB().IsTriggered(), c.reported);
        EXPECT_FALSE(StopA().IsTriggered());
        engine::DestroyImmediate(probe);
    }
}

TEST_F(BusStopTest, ReportsCountExceptWhileALevelOfModeLevelsIsStarting) {
    struct Case {
        GameMode mode;
        GameState state;
        bool counted;
    };
    const Case cases[] = {
        {GameMode::Levels, GameState::Starting, false},
        {GameMode::Levels, GameState::Started, true},
        {GameMode::Infinite, GameState::Starting, true},
        {GameMode::Levels, GameState::Finished, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + static_cast<int>(c.state));
        Game().SetMode(c.mode);
        Game().SetState(c.state);
        StopA().Reset();
        GameObject* bus = MarkerBus(PositionOf("StopA"));
        Frames(2);
        EXPECT_EQ(AllFlags(), c.counted);
        EXPECT_EQ(StopA().IsTriggered(), c.counted);
        engine::DestroyImmediate(bus);
    }
}

TEST_F(BusStopTest, ParkedAtTheEndStopTheCountdownReadsThreeTwoOneThenFinishes) {
    Start();
    const int balance = Orvane::Controllers::CoinController::Instance()->Coins();
    GameObject* bus = MarkerBus(PositionOf("StopA"));
    PassPointsAndPark(bus);
    ASSERT_TRUE(AllFlags());

    // The parking test started the countdown in the frame above; its routine first looks 0.1 s on.
    const float started = engine::Time::time();
    EXPECT_TRUE(TimerShown());
    // The routine looks every 0.1 s plus a frame, so a new digit shows up to that much late.
    std::vector<std::string> shown;
    while (Game().State() == GameState::Started && engine::Time::time() - started < 5) {
        Frame();
        const float elapsed = engine::Time::time() - started;
        if (Game().State() != GameState::Started || elapsed < 0.1f) continue;
        if (shown.empty() || shown.back() != CountDown()) shown.push_back(CountDown());
        EXPECT_EQ(BayColor("StopB"), engine::Color::green());
        if (elapsed > 0.25f && elapsed <= 1.0f) {
            EXPECT_EQ(CountDown(), "3");
        }
        if (elapsed > 1.25f && elapsed <= 2.0f) {
            EXPECT_EQ(CountDown(), "2");
        }
        if (elapsed > 2.25f && elapsed <= 3.0f) {
            EXPECT_EQ(CountDown(), "1");
        }
    }
    const float elapsed = engine::Time::time() - started;
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(Game().State(), GameState::Finished);
    EXPECT_GT(elapsed, 3.0f);
    EXPECT_LE(elapsed, 3.2f);
    // The display reset of the end: "0" was replaced by "3" in the same frame, the countdown and
    // the remaining-time displays hidden, the bay white again.
    EXPECT_EQ(CountDown(), "3");
    EXPECT_FALSE(TimerShown());
    EXPECT_FALSE(Active("TimeDown"));
    EXPECT_EQ(BayColor("StopB"), engine::Color::white());
    EXPECT_TRUE(Active("FinishSuccess"));
    EXPECT_EQ(Orvane::Controllers::CoinController::Instance()->Coins(), balance + 150);
}

TEST_F(BusStopTest, FiveFlagsCancelEveryCountdownAndNeverStartOne) {
    Start();
    GameObject* bus = MarkerBus(PositionOf("StopA"));
    // Its front marker is no longer one: the front sensor never reports, the other five do.
    bus->transform().Find("FrontMarker")->gameObject().SetTag("Untagged");
    PassPointsAndPark(bus);
    ASSERT_TRUE(StopB().IsTriggered());
    ASSERT_FALSE(BusStop::front);
    ASSERT_TRUE(BusStop::back && BusStop::backLeft && BusStop::backRight && BusStop::frontLeft && BusStop::frontRight);

    // A countdown started anyway is cancelled in the same frame, every frame, for longer than one
    // would take to finish.
    for (int frame = 0; frame < 5 * 60; ++frame) {
        StopB().Animate(true);
        Frame();
        ASSERT_FALSE(TimerShown()) << "frame " << frame;
        ASSERT_EQ(CountDown(), "3");
        ASSERT_EQ(BayColor("StopB"), engine::Color::white());
    }
    EXPECT_EQ(Game().State(), GameState::Started);

    // The sixth flag is all that was missing.
    bus->transform().Find("FrontMarker")->gameObject().SetTag("Front");
    Frame();
    EXPECT_TRUE(TimerShown());
    Frames(4 * 60);
    EXPECT_EQ(Game().State(), GameState::Finished);
}

TEST_F(BusStopTest, LeavingTheBayBetweenTwoAndOneCancelsAndParkingAgainStartsAfresh) {
    Start();
    GameObject* bus = MarkerBus(PositionOf("StopA"));
    PassPointsAndPark(bus);
    ASSERT_TRUE(RunUntil([&] { return CountDown() == "2"; }));

    // One metre on: the front marker leaves the front sensor, the body still covers the corners.
    bus->transform().SetPosition(PositionOf("StopB") + Vector3{0, 0, 1});
    Frame();
    EXPECT_FALSE(BusStop::front);
    EXPECT_TRUE(BusStop::frontLeft && BusStop::backLeft);
    EXPECT_FALSE(TimerShown());
    EXPECT_EQ(CountDown(), "3");
    EXPECT_EQ(BayColor("StopB"), engine::Color::white());
    Frames(3 * 60);
    EXPECT_EQ(Game().State(), GameState::Started);
    EXPECT_FALSE(TimerShown());

    // Back in the bay: a fresh four-second countdown, not the rest of the old one.
    bus->transform().SetPosition(PositionOf("StopB"));
    Frame();
    const float parked = engine::Time::time();
    EXPECT_TRUE(TimerShown());
    Frames(60 + 30);
    EXPECT_EQ(CountDown(), "2");
    ASSERT_TRUE(RunUntil([&] { return Game().State() != GameState::Started; }));
    EXPECT_EQ(Game().State(), GameState::Finished);
    EXPECT_GT(engine::Time::time() - parked, 3.0f);
    EXPECT_LE(engine::Time::time() - parked, 3.2f);
}

// The sensors' latest word decides: a bus gone from every sensor within one step leaves
// IsTriggered false, so the parking test looks no further and the countdown runs on.
TEST_F(BusStopTest, ACountdownIsCancelledOnlyWhileASensorStillReportsTheBus) {
    Start();
    GameObject* bus = MarkerBus(PositionOf("StopA"));
    PassPointsAndPark(bus);
    Frame();
    bus->transform().SetPosition(PositionOf("StopB") + Vector3{30, 0, 0});
    Frame();
    EXPECT_FALSE(StopB().IsTriggered());
    EXPECT_TRUE(TimerShown());
    Frames(4 * 60);
    EXPECT_EQ(Game().State(), GameState::Finished);
}

TEST_F(BusStopTest, AMissedPointHoldsTheCountdownAndTheEndStopWarnsOncePerCoolDown) {
    Start();
    GameObject* bus = MarkerBus(PositionOf("StopA"));
    // Straight into the end bay, past no point.
    bus->transform().SetPosition(PositionOf("StopB"));
    Frame();
    ASSERT_TRUE(AllFlags());
    EXPECT_FALSE(TimerShown());
    EXPECT_TRUE(Active("InfoBox"));
    EXPECT_EQ(TextOf("InfoText"), kWarning);
    EXPECT_TRUE(Active("MinimapMarker"));

    // Repeated every frame, let through once per five seconds of the HUD's cool-down.
    Get<engine::Text>("InfoText").text = "";
    Frames(4 * 60);
    EXPECT_EQ(TextOf("InfoText"), "");
    Frames(60 + 2);
    EXPECT_EQ(TextOf("InfoText"), kWarning);
    EXPECT_FALSE(TimerShown());
    EXPECT_EQ(Game().State(), GameState::Started);

    // The start stop gives no warning for the same route, also once the cool-down is over.
    bus->transform().SetPosition(PositionOf("StopA"));
    Frames(2);
    EXPECT_TRUE(StopA().IsTriggered());
    EXPECT_FALSE(StopB().IsTriggered());
    Get<engine::Text>("InfoText").text = "";
    Frames(6 * 60);
    EXPECT_EQ(TextOf("InfoText"), "");
    EXPECT_FALSE(TimerShown());
}

// The check looks at the route's active children, not at the container's list: a point that was
// hidden when the container woke is not listed, yet it holds the countdown once shown.
TEST_F(BusStopTest, PointsCountByTheActiveChildrenOfTheRoute) {
    auto& path = Get<WaypointsContainer>("Path0");
    Waypoint& late = Get<Waypoint>("Point1");
    ASSERT_EQ(path.waypoints.size(), 3u);

    Start();
    GameObject* bus = MarkerBus(PositionOf("StopA"));
    late.gameObject().SetActive(false);
    PassPointsAndPark(bus);  // passes the two points still shown
    EXPECT_TRUE(TimerShown()) << "a hidden point does not count";
    StopB().Animate(false);
    StopB().Reset();

    // A container woken while the point was hidden does not list it; shown again, the point counts.
    GameObject* copy = engine::Instantiate(path.gameObject());
    EXPECT_EQ(copy->GetComponent<WaypointsContainer>()->waypoints.size(), 2u);
    engine::DestroyImmediate(copy);
    late.gameObject().SetActive(true);
    Frame();
    EXPECT_FALSE(late.IsPassed());
    EXPECT_FALSE(TimerShown());
    EXPECT_EQ(Game().State(), GameState::Started);
}

TEST_F(BusStopTest, ARouteWithoutPointsCountsAsPassed) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"only markers", [&] {
             for (Waypoint* w : Find("Path0")->GetComponentsInChildren<Waypoint>()) {
                 w->type = Waypoint::WaypointType::Forward;
                 w->Setup();
             }
         }},
        {"no waypoints at all", [&] {
             GameObject* empty = GameObject::Create("EmptyPath");
             Get<Level>("Level0").path = empty->AddComponent<WaypointsContainer>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange();
        Start();
        GameObject* bus = MarkerBus(PositionOf("StopB"));
        Frame();
        EXPECT_TRUE(TimerShown());
        Frames(4 * 60);
        EXPECT_EQ(Game().State(), GameState::Finished);
        engine::DestroyImmediate(bus);
    }
}

TEST_F(BusStopTest, EnablingOrDisablingAnyStopClearsTheSharedFlagsUntilTheNextStep) {
    Start();
    MarkerBus(PositionOf("StopA"));
    Frame();
    ASSERT_TRUE(AllFlags());
    ASSERT_TRUE(StopA().IsTriggered());

    // The other stop: the flags are shared, the stop's own IsTriggered is not.
    Find("StopB")->SetActive(false);
    EXPECT_FALSE(BusStop::back || BusStop::backLeft || BusStop::backRight || BusStop::front || BusStop::frontLeft ||
                 BusStop::frontRight);
    EXPECT_TRUE(StopA().IsTriggered());
    Frame();
    EXPECT_TRUE(AllFlags()) << "the sensors still overlapping the bus report it on the next step";

    Find("StopB")->SetActive(true);
    EXPECT_FALSE(BusStop::front);
    Frame();
    EXPECT_TRUE(AllFlags());
}

TEST_F(BusStopTest, AtAStartStopTheCallbackRunsBeforeTheStateBecomesStarted) {
    std::vector<GameState> seen;
    StopA().Animate(true, [&] { seen.push_back(Game().State()); });
    EXPECT_TRUE(TimerShown());
    Frames(3 * 60 + 12);
    EXPECT_EQ(seen, std::vector<GameState>{GameState::Starting});
    EXPECT_EQ(Game().State(), GameState::Started);
    EXPECT_TRUE(Active("TimeDown"));
    EXPECT_FALSE(Find("StopA")->activeSelf());
    EXPECT_FALSE(TimerShown());
}

}  // namespace
