// CheckpointManager, Timer and dur: one checkpoint shown at a time, the stopwatch's text at its
// edges, and the stop trigger's two tags.
#include "driving/checkpoints.h"
#include "driving/yard_course.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics_fixture.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace {

// Builds managers by hand and reads them back as text, so each test can compare a whole row of
// checkpoints in one line.
class CheckpointsTest : public testing_support::PhysicsTest {
protected:
    // Sets the start index before the first frame runs. NextCheckpoint moves on from this index
    // before showing anything, so current is the checkpoint before the first one shown: -1 leads
    // to checkpoint 0.
    CheckpointManager* Manager(int count, int current) {
        auto* m = engine::GameObject::Create("Checkpoints")->AddComponent<CheckpointManager>();
        m->currentCheckpoint = current;
        for (int i = 0; i < count; ++i) m->checkpoints.push_back(engine::GameObject::Create("Checkpoint" + std::to_string(i)));
        return m;
    }
    // Which checkpoints are shown, as a string of 0s and 1s.
    static std::string Shown(const CheckpointManager& m) {
        // Character i is checkpoint i, so "0100" means only checkpoint 1 is active. Only this
        // manager's own list is read, so checkpoints left from an earlier case do not count.
        std::string s;
        for (auto& c : m.checkpoints) s += c->activeSelf() ? '1' : '0';
        return s;
    }
};

TEST_F(CheckpointsTest, CheckpointsShowOneAtATimeFromTheSceneValueOn) {
    struct Case {
        int start;
        std::vector<std::string> afterEachCall;
    } cases[] = {
        {0, {"0100", "0010", "0001", "0000", "0000"}},   // checkpoint 0 is never shown
        {-1, {"1000", "0100", "0010", "0001", "0000"}},  // the yard's value shows them all
    };
    // With four checkpoints and start 0 the calls reach 1, 2 and 3, and the fourth hides the last
    // one. The fifth shows that further calls past the end change nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CheckpointManager* m = Manager(4, c.start);
        Frame();
        EXPECT_EQ(Shown(*m), "0000") << "nothing is shown before the first call";
        for (const std::string& want : c.afterEachCall) {
            m->NextCheckpoint();
            EXPECT_EQ(Shown(*m), want);
        }
    }
}

TEST_F(CheckpointsTest, TheFlasherPointsAtTheCheckpointShown) {
    CheckpointManager* m = Manager(3, -1);
    auto* flasher = engine::GameObject::Create("Truck")->AddComponent<engine::TurnSignalFlasher>();
    m->fLight = flasher;
    Frame();
    m->NextCheckpoint();
    m->NextCheckpoint();
    // From -1, two calls reach index 1.
    EXPECT_EQ(flasher->target.get(), &m->checkpoints[1]->transform());
    m->NextCheckpoint();
    m->NextCheckpoint();  // past the last: the target stays on the last one shown
    EXPECT_EQ(flasher->target.get(), &m->checkpoints[2]->transform());
}

TEST_F(CheckpointsTest, PastTheLastCheckpointTheYardCoursePointsTheFlasherAtItsBay) {
    CheckpointManager* m = Manager(2, -1);
    auto* flasher = engine::GameObject::Create("Truck")->AddComponent<engine::TurnSignalFlasher>();
    m->fLight = flasher;
    auto* course = engine::GameObject::Create("Course")->AddComponent<YardCourse>();
    course->checkpoints = m;
    auto* bay = engine::GameObject::Create("Bay");
    course->bay = &bay->transform();
    Frame();
    Frame();  // the course shows its first checkpoint
    EXPECT_EQ(flasher->target.get(), &m->checkpoints[0]->transform());
    // This call shows index 1, the last of the two; the next one runs past the end. The manager
    // alone would then leave the target on checkpoint 1, so a bay target can only come from the
    // course, which gets a frame to set it.
    m->NextCheckpoint();
    Frame();
    EXPECT_EQ(flasher->target.get(), &m->checkpoints[1]->transform()) << "the bay before the last checkpoint";
    m->NextCheckpoint();
    Frame();
    EXPECT_EQ(flasher->target.get(), &bay->transform());
    EXPECT_FALSE(course->finished()) << "no vehicle stands in the bay";
}

TEST_F(CheckpointsTest, TheStopwatchReadsMinutesSecondsAndHundredths) {
    // Hundredths are cut, not rounded: 59.995 s stays at 59 : 99 instead of carrying into the next
    // minute. There is no hours field, so 6000 s reads as 100 minutes.
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {0, "00 : 00 : 00"},          {65.42f, "01 : 05 : 42"},
        {3599.999f, "59 : 59 : 99"},  {6000, "100 : 00 : 00"},
        {59.995f, "00 : 59 : 99"},
    };
    for (const Case& c : cases) EXPECT_EQ(Timer::Format(c.seconds), c.text) << c.seconds;

    auto* label = engine::GameObject::Create("Label")->AddComponent<engine::Text>();
    Frames(10);  // the scene has run a while before the stopwatch starts
    auto* timer = engine::GameObject::Create("Timer")->AddComponent<Timer>();
    timer->timerLabel = label;
    // One frame for the timer to start, then 90 counted at 60 a second, which gives 1.5 s. Had the
    // ten earlier frames been counted too, the result would be about 0.17 s off, far outside the
    // tolerance.
    Frames(1 + 90);
    EXPECT_NEAR(timer->timecount, 1.5f, 1e-3f);
    EXPECT_EQ(label->text, "00 : 01 : 50");
    EXPECT_EQ(timer->seconds, 1);
    EXPECT_EQ(timer->fraction, 50);
    engine::Time::SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(label->text, "00 : 01 : 50") << "it stands still while the game is paused";
    // The time scale is global, so it is put back to running speed before the test ends.
    engine::Time::SetTimeScale(1);
}

TEST_F(CheckpointsTest, TheStopTriggerBrakesOnObstaclesAndShowsTheFinishAtTheParkingPlace) {
    auto* bus = engine::GameObject::Create("Bus");
    Body(bus, 12000);
    auto* vehicle = bus->AddComponent<engine::VehicleController>();
    auto* stop = engine::GameObject::Create("Stop")->AddComponent<dur>();
    auto* finish = engine::GameObject::Create("Finish");
    finish->SetActive(false);
    auto* controls = engine::GameObject::Create("Controls");
    stop->muhtardur = vehicle;
    stop->finish = finish;
    stop->yonet = controls;
    struct Case {
        const char* tag;
        bool braked, finished;
    } cases[] = {{"Untagged", false, false}, {"Road", false, false}, {"engel2", true, false}, {"park", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // All cases share one vehicle and the same two objects, so each starts from a released
        // handbrake, a stopped engine, a hidden finish and shown controls. Otherwise "park" would
        // inherit the brake set by "engel2".
        vehicle->handbrakeInput = 0;
        vehicle->StopEngine();
        finish->SetActive(false);
        controls->SetActive(true);
        auto* other = Box(std::string("Thing ") + c.tag, {0, 0, 50}, {1, 1, 1});
        other->SetTag(c.tag);
        // The handler is called directly with the box's collider, so the result depends on the tag
        // alone and not on where the box stands.
        stop->OnTriggerEnter(*other->GetComponent<engine::BoxCollider>());
        EXPECT_EQ(vehicle->handbrakeInput, c.braked ? 1.0f : 0.0f);
        // The engine was stopped above, so finding it running after "engel2" means the trigger
        // itself started it along with the handbrake.
        EXPECT_EQ(vehicle->engineRunning, c.braked);
        EXPECT_EQ(finish->activeSelf(), c.finished);
        EXPECT_EQ(controls->activeSelf(), !c.finished);
    }
}

}  // namespace
