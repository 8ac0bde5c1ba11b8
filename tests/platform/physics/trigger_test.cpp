// Trigger events: per collider and tag on a compound body, every step while an overlap lasts,
// the order within a step, and the rule for colliders that go away.
#include <algorithm>
#include <stdexcept>

#include "physics_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using testing_support::Listen;

std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& receiver) {
    std::vector<std::string> out;
    // The added space makes the whole name match, so asking for "Bus" does not pick up a receiver
    // whose name merely begins with it. rfind from position 0 tests for a prefix.
    for (auto& l : log)
        if (l.rfind(receiver + " ", 0) == 0) out.push_back(l);
    return out;
}

// For groups of lines whose order among themselves is not part of what a test promises. It sorts
// its own copy, so the caller's log keeps the order of arrival.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class TriggerTest : public testing_support::PhysicsTest {
protected:
    // A 12 m bus body tagged "Player" with trigger markers tagged "Front" and "Back" sticking out
    // of its ends, kinematic unless asked otherwise.
    GameObject* Bus(Vector3 position, bool kinematic = true) {
        // The body spans z -6 to 6 and the markers begin at 6.25, leaving a gap of 0.25 m. A thin
        // sensor can therefore touch a marker without touching the body. Marker positions are
        // relative to the bus.
        GameObject* bus = Box("Bus", position, {2.5f, 3, 12});
        bus->SetTag("Player");
        Body(bus, 12000)->SetIsKinematic(kinematic);
        Box("FrontMarker", {0, 0, 6.5f}, {2, 1, 0.5f}, true, bus)->SetTag("Front");
        Box("BackMarker", {0, 0, -6.5f}, {2, 1, 0.5f}, true, bus)->SetTag("Back");
        return bus;
    }
    // Filled by the objects passed to Listen, as "receiver event other/tag". It keeps growing
    // until a test clears it, so clear it before counting the events of a particular step.
    std::vector<std::string> log;
};

TEST_F(TriggerTest, CompoundBusReportsEachColliderWithItsOwnObjectAndTag) {
    // The front sensor reaches only the front marker, the corner sensor only the body.
    Listen(Box("FrontSensor", {0, 1.5f, 6.5f}, {3, 3, 0.6f}, true), log);
    Listen(Box("BackSensor", {0, 1.5f, -6.5f}, {3, 3, 0.6f}, true), log);
    // Spans x 1 to 2 and z 3.5 to 4.5, so it cuts 0.25 m into the body's side at x = 1.25 and
    // stays far from both markers.
    Listen(Box("CornerSensor", {1.5f, 1.5f, 4}, {1, 3, 1}, true), log);
    GameObject* bus = Bus({0, 1.5f, 0});
    Listen(bus, log);
    Listen(&bus->transform().Find("FrontMarker")->gameObject(), log);

    Frame();
    EXPECT_EQ(Lines(log, "FrontSensor"),
              (std::vector<std::string>{"FrontSensor enter FrontMarker/Front", "FrontSensor stay FrontMarker/Front"}));
    EXPECT_EQ(Lines(log, "BackSensor"),
              (std::vector<std::string>{"BackSensor enter BackMarker/Back", "BackSensor stay BackMarker/Back"}));
    EXPECT_EQ(Lines(log, "CornerSensor"),
              (std::vector<std::string>{"CornerSensor enter Bus/Player", "CornerSensor stay Bus/Player"}));
    EXPECT_EQ(Lines(log, "FrontMarker"), (std::vector<std::string>{"FrontMarker enter FrontSensor/Untagged",
                                                                   "FrontMarker stay FrontSensor/Untagged"}));
    // The body's object hears about its own collider and, as their body, about the markers.
    auto busLines = Lines(log, "Bus");
    // Three overlaps, with an enter and a stay for each. The enters must fill the first half and
    // the stays the second; the order inside each half is left open by sorting.
    ASSERT_EQ(busLines.size(), 6u);
    EXPECT_EQ(Sorted({busLines.begin(), busLines.begin() + 3}),
              (std::vector<std::string>{"Bus enter BackSensor/Untagged", "Bus enter CornerSensor/Untagged",
                                        "Bus enter FrontSensor/Untagged"}));
    EXPECT_EQ(Sorted({busLines.begin() + 3, busLines.end()}),
              (std::vector<std::string>{"Bus stay BackSensor/Untagged", "Bus stay CornerSensor/Untagged",
                                        "Bus stay FrontSensor/Untagged"}));
    // Pairs are counted per two colliders, however many objects listen to them.
    EXPECT_EQ(world().triggerPairCount(), 3);

    log.clear();
    Frame();
    // Three lines from the sensors, three from the bus and one from FrontMarker. BackMarker has no
    // listener, so its events do not show up here.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](auto& l) { return l.find(" stay ") != std::string::npos; }));

    // Driving out: each overlap ends with one exit on the first step it is gone, then silence.
    log.clear();
    bus->transform().SetPosition({0, 1.5f, 100});
    Frame();
    EXPECT_EQ(Lines(log, "FrontSensor"), (std::vector<std::string>{"FrontSensor exit FrontMarker/Front"}));
    EXPECT_EQ(Lines(log, "CornerSensor"), (std::vector<std::string>{"CornerSensor exit Bus/Player"}));
    EXPECT_EQ(log.size(), 7u);
    log.clear();
    Frames(3);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(TriggerTest, WithinAStepExitsComeFirstThenEntersThenStaysInTheOrderTheyBegan) {
    Listen(Box("A", {0, 1.5f, 0}, {4, 4, 4}, true), log);
    Listen(Box("B", {0, 1.5f, 50}, {4, 4, 4}, true), log);
    // C reaches from z = -15 to 65 and so holds the bus both at 0 and at 50, while A and B each
    // hold it at one end. A single move then causes an exit, an enter and a continuing stay in the
    // same step.
    Listen(Box("C", {0, 1.5f, 25}, {4, 4, 80}, true), log);
    GameObject* bus = Box("Bus", {0, 1.5f, 0}, {2, 2, 2});
    bus->SetTag("Player");
    Body(bus)->SetIsKinematic(true);
    Listen(bus, log);
    Frame();
    log.clear();

    bus->transform().SetPosition({0, 1.5f, 50});
    Frame();
    // C's stay comes before B's because its overlap began a step earlier, although B was created
    // first. Within each pair the sensor hears before the bus.
    EXPECT_EQ(log, (std::vector<std::string>{"A exit Bus/Player", "Bus exit A/Untagged",      //
                                             "B enter Bus/Player", "Bus enter B/Untagged",    //
                                             "C stay Bus/Player", "Bus stay C/Untagged",      //
                                             "B stay Bus/Player", "Bus stay B/Untagged"}));
}

TEST_F(TriggerTest, StaysEveryStepWhileTheBusRestsSleepsOrIsKinematic) {
    Ground();
    Listen(Box("CornerSensor", {1.5f, 1.5f, 4}, {1, 3, 1}, true), log);
    // The bus starts 0.1 m above its resting height of 1.5 and overlaps the sensor from the first
    // step, so the short drop does not interrupt the overlap.
    GameObject* bus = Bus({0, 1.6f, 0}, /*kinematic=*/false);
    auto* rb = bus->GetComponent<engine::Rigidbody>();

    Frames(300);  // settles, then falls asleep after two seconds at rest
    // Without this check the count of stays would prove nothing about sleeping bodies. The 300
    // stays for 300 frames include the step of the enter itself.
    ASSERT_TRUE(rb->IsSleeping());
    auto lines = Lines(log, "CornerSensor");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "CornerSensor enter Bus/Player");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CornerSensor stay Bus/Player"), 300);

    for (bool kinematic : {true, false}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "dynamic again");
        log.clear();
        // Switching must not restart the overlap: 60 stays and nothing else means no exit and no
        // second enter, in both directions.
        rb->SetIsKinematic(kinematic);
        Frames(60);
        EXPECT_EQ(Lines(log, "CornerSensor"), std::vector<std::string>(60, "CornerSensor stay Bus/Player"));
    }
}

TEST_F(TriggerTest, ADeactivatedColliderSendsNoExitAndIsSeenAfreshOnTheNextStep) {
    GameObject* sensor = Box("CornerSensor", {1.5f, 1.5f, 4}, {1, 3, 1}, true);
    Listen(sensor, log);
    GameObject* bus = Bus({0, 1.5f, 0});
    Frames(2);
    const std::vector<std::string> again{"CornerSensor enter Bus/Player", "CornerSensor stay Bus/Player"};

    log.clear();
    // The sensor goes silent without an exit, and the overlap is forgotten. Enabling it again
    // therefore gives a new enter, where a remembered overlap would give just a stay. The same is
    // then checked from the bus's side.
    sensor->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    Frames(3);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
    sensor->GetComponent<engine::BoxCollider>()->SetEnabled(true);
    Frame();
    EXPECT_EQ(Lines(log, "CornerSensor"), again);

    log.clear();
    bus->SetActive(false);
    Frames(3);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
    bus->SetActive(true);
    Frame();
    EXPECT_EQ(Lines(log, "CornerSensor"), again);

    log.clear();
    engine::Destroy(bus);
    Frames(3);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
    // Silence alone could hide a pair still held for the destroyed bus, so the count is checked as
    // well.
    EXPECT_EQ(world().triggerPairCount(), 0);
}

class Thrower : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider&) override { throw std::runtime_error("sensor broke"); }
};

class Crusher : public engine::Component {
public:
    // Destroys the other collider's whole body from inside the handler, while events of the same
    // step are still being delivered. Colliders without a body are left alone.
    void OnTriggerEnter(engine::Collider& other) override {
        if (auto* rb = other.attachedRigidbody()) engine::DestroyImmediate(&rb->gameObject());
    }
};

TEST_F(TriggerTest, AThrowingHandlerEndsOnlyItsOwnCallAndADestroyedColliderGetsNothingMore) {
    GameObject* front = Box("FrontSensor", {0, 1.5f, 6.5f}, {3, 3, 0.6f}, true);
    // Thrower shares its object with the listener and is added ahead of it. The listener must
    // still record both the enter and the stay, so the exception may not cut off the other
    // component or the rest of the step.
    front->AddComponent<Thrower>();
    Listen(front, log);
    Frame();  // the sensor exists before the bus, so its handlers run first
    GameObject* bus = Bus({0, 1.5f, 0});
    Listen(bus, log);
    Frame();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "sensor broke"));
    EXPECT_EQ(Lines(log, "FrontSensor"),
              (std::vector<std::string>{"FrontSensor enter FrontMarker/Front", "FrontSensor stay FrontMarker/Front"}));

    // A sensor that destroys the bus on contact: the bus's own pending events are dropped.
    Box("Crusher", {1.5f, 1.5f, 4}, {1, 3, 1}, true)->AddComponent<Crusher>();
    log.clear();
    // In this step the bus would be due a stay from FrontSensor as well as its events with
    // Crusher. Once it is destroyed, neither may reach its listener. The frames after it show that
    // FrontSensor gets no exit either.
    Frame();
    EXPECT_EQ(engine().FindByName("Bus"), nullptr);
    EXPECT_TRUE(Lines(log, "Bus").empty());
    log.clear();
    Frames(2);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(TriggerTest, OverlapsWithoutAnyBodyReportNothing) {
    // Both other boxes lie inside this one, so there is a sensor against a solid wall and a sensor
    // against a sensor. None of the three has a Rigidbody, and that alone keeps the log empty.
    Listen(Box("Sensor", {0, 0, 0}, {4, 4, 4}, true), log);
    Listen(Box("Wall", {1, 0, 0}, {1, 4, 4}), log);
    Listen(Box("OtherSensor", {-1, 0, 0}, {1, 4, 4}, true), log);
    Frames(3);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

}  // namespace
