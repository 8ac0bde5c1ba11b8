// Waypoints, their containers and the scene-wide route switches, on the route scene's level 0
// (Path0 shown, Path1 hidden by the level's set-up).
#include "game/waypoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/waypoint_util.h"
#include "game/waypoints_container.h"
#include "gameplay_fixture.h"

namespace {

using namespace gameplay_testing;
using Orvane::Game::Waypoint;
using Orvane::Game::WaypointsContainer;
using Orvane::Game::WaypointUtil;
using WaypointType = Waypoint::WaypointType;

// Drives one waypoint, the containers that list waypoints and the scene-wide route switches on the
// route scene. Each test starts after a frame in which level 0 has been set up, so Path0 is shown
// and Path1 hidden, and with an empty log. The tests change a waypoint's fields and call Setup, or
// touch it with a tagged probe, then read its marker objects, passed flag and colour. The last
// test works on whole containers and depends on finds that skip hidden objects.
class WaypointTest : public GameplayTest {
protected:
    // The frame has to run before the assertions, because the level's set-up is what shows Path0
    // and hides Path1. The log is cleared last so that error checks see only what the test itself
    // causes.
    void SetUp() override {
        LoadScene("test_route");
        Game().vehicles.clear();
        Frame();
        ASSERT_TRUE(Active("Path0"));
        ASSERT_FALSE(Active("Path1"));
        log_.Clear();
    }

    // The first point of Path0 (the route scene names Path0's points first).
    Waypoint& First() { return Get<Waypoint>("Point0"); }
    engine::Color PointColor(Waypoint& w) {
        return w.point->GetComponent<engine::MeshRenderer>()->sharedMaterial()->color();
    }
    // A kinematic probe with a tag, dropped onto the waypoint for one step and taken away.
    void Touch(Waypoint& w, const std::string& tag) {
        GameObject* probe = GameObject::Create("Probe");
        probe->SetTag(tag);
        // The probe is placed one unit above the waypoint's origin, and needs both a collider and
        // a body for the physics step to report the touch.
        probe->transform().SetPosition(w.transform().position() + Vector3{0, 1, 0});
        probe->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        // Kinematic, so gravity does not move the probe during the step.
        probe->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        Frame();
        // Removed at once instead of at the end of a frame, so that no probe is left over when the
        // next case touches the same waypoint.
        engine::DestroyImmediate(probe);
    }
};

TEST_F(WaypointTest, SetupShowsExactlyTheMarkerOfItsType) {
    Waypoint& w = First();
    struct Case {
        WaypointType type;
        const char* shown;
    };
    const Case cases[] = {{WaypointType::Point, "point"},
                          {WaypointType::Forward, "forward"},
                          {WaypointType::Backward, "backward"},
                          {WaypointType::Start, "start"},
                          {WaypointType::End, "end"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        w.type = c.type;
        w.Setup();
        const std::pair<const char*, GameObject*> markers[] = {{"point", w.point.get()},
                                                               {"forward", w.forward.get()},
                                                               {"backward", w.backward.get()},
                                                               {"start", w.start.get()},
                                                               {"end", w.end.get()}};
        // The name is turned into a std::string because comparing two const char pointers would
        // compare addresses. For Forward, only the "forward" marker may be active and the other
        // four must be off.
        for (auto [name, marker] : markers) EXPECT_EQ(marker->activeSelf(), std::string(name) == c.shown) << name;
    }
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

TEST_F(WaypointTest, OnlyThePlayersBodyPassesAPointAndOnlyThatPointChangesColour) {
    struct Case {
        WaypointType type;
        const char* tag;
        bool passed;
    };
    // The order matters: the first row leaves the point passed and coloured, so the second row
    // holds only if Setup clears both again.
    const Case cases[] = {
        {WaypointType::Point, "Player", true},     {WaypointType::Point, "Front", false},
        {WaypointType::Point, "Back", false},      {WaypointType::Point, "Untagged", false},
        {WaypointType::Forward, "Player", false},  {WaypointType::Backward, "Player", false},
        {WaypointType::Start, "Player", false},    {WaypointType::End, "Player", false},
    };
    Waypoint& w = First();
    Waypoint& other = Get<Waypoint>("Point1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " " + c.tag);
        w.type = c.type;
        w.Setup();
        Touch(w, c.tag);
        EXPECT_EQ(w.IsPassed(), c.passed);
        EXPECT_EQ(PointColor(w), c.passed ? w.pointColor : engine::Color::white());
        EXPECT_EQ(PointColor(other), engine::Color::white());
        EXPECT_FALSE(other.IsPassed());
    }
}

TEST_F(WaypointTest, ShowingARouteAgainMakesItsPointsWhiteAndNotPassed) {
    Waypoint& w = First();
    Touch(w, "Player");
    ASSERT_TRUE(w.IsPassed());
    // Leaving the volume changes nothing.
    Frame();
    EXPECT_TRUE(w.IsPassed());

    // Hiding and showing the container is the reset under test; Setup is not called here directly.
    Find("Path0")->SetActive(false);
    Find("Path0")->SetActive(true);
    EXPECT_FALSE(w.IsPassed());
    EXPECT_EQ(PointColor(w), engine::Color::white());
}

TEST_F(WaypointTest, ContradictionsAndMissingMarkersAreReportedAndTheRestIsSetUp) {
    Waypoint& w = First();
    w.isInBusStop = true;
    w.Setup();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "This waypoint's type is must be Start or End"));
    w.isInBusStop = false;
    w.isIntersected = true;
    w.type = WaypointType::End;
    log_.Clear();
    w.Setup();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "This waypoint's type is must be Point"));
    EXPECT_TRUE(w.end->activeSelf()) << "set up as configured";

    // A missing marker: named in the log, and the markers after it are still switched.
    w.isIntersected = false;
    w.type = WaypointType::Backward;
    // The type is Backward, so the missing marker is not the one to be shown, yet it is still
    // reported.
    w.forward = nullptr;
    log_.Clear();
    w.Setup();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "Waypoint 'Point0' has no forward marker"));
    EXPECT_TRUE(w.backward->activeSelf());
    EXPECT_FALSE(w.end->activeSelf());
    EXPECT_FALSE(w.point->activeSelf());
}

TEST_F(WaypointTest, SceneWideOperationsReachActiveContainersOnly) {
    auto& path0 = Get<WaypointsContainer>("Path0");
    auto& path1 = Get<WaypointsContainer>("Path1");
    EXPECT_EQ(WaypointUtil::GetAllContainers(), std::vector<WaypointsContainer*>{&path0});

    WaypointUtil::ActivateAllWaypointContainersInScene(true);
    EXPECT_FALSE(Active("Path1")) << "a hidden container is not found, so not shown";

    // Taken from the container's own list, since the point sits under a hidden path.
    Waypoint* hiddenPoint = path1.waypoints.front().get();
    EXPECT_EQ(WaypointUtil::GetContainer(&First()), &path0);
    EXPECT_EQ(WaypointUtil::GetContainer(hiddenPoint), nullptr);

    // Listed twice: the first container in search order (roots in scene order) wins.
    GameObject* later = GameObject::Create("LaterContainer");
    auto* second = later->AddComponent<WaypointsContainer>();
    second->waypoints.emplace_back(&First());
    EXPECT_EQ(WaypointUtil::GetContainer(&First()), &path0);
    EXPECT_EQ(WaypointUtil::FindAPath(&First(), hiddenPoint), std::vector<Waypoint*>{});

    // This switches the points and not their containers: Path0 stays active. Path1's points keep
    // their own active flag, which activeSelf reads regardless of the hidden parent.
    WaypointUtil::ActivateAllWaypointsInScene(false);
    for (auto& w : path0.waypoints) EXPECT_FALSE(w->gameObject().activeSelf());
    for (auto& w : path1.waypoints) EXPECT_TRUE(w->gameObject().activeSelf());
    EXPECT_TRUE(Active("Path0"));

    // Both containers are active at this point, so both are hidden, including the one added by the
    // test.
    WaypointUtil::ActivateAllWaypointContainersInScene(false);
    EXPECT_FALSE(Active("Path0"));
    EXPECT_FALSE(later->activeSelf());
}

}  // namespace
