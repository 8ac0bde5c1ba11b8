// Finding the way: which goal the guide shows (the route's next point, then the end bay), where a
// world point lands on the minimap's picture, which way the top arrow turns, the parking aid's
// hint, and the minimap following the bus between pans.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/waypoint.h"
#include "interface_fixture.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "progress/player_prefs_util.h"
#include "ui/minimap_ui.h"
#include "ui/parking_aid.h"
#include "ui/route_guide.h"

namespace {

using namespace interface_testing;
using Orvane::Game::Waypoint;
using Orvane::UI::BayPose;
using Orvane::UI::FindGuideTarget;
using Orvane::UI::ParkingAid;
using Orvane::UI::RouteGuide;

class RouteGuideTest : public InterfaceTest {
protected:
    // Drives a "Player" body into the waypoint's volume for one frame, as the bus would.
    void Pass(const std::string& point) {
        Waypoint& w = Get<Waypoint>(point);
        GameObject* probe = GameObject::Create("Probe");
        probe->SetTag("Player");
        probe->transform().SetPosition(w.transform().position() + Vector3{0, 1, 0});
        probe->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        probe->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        Frame();
        engine::DestroyImmediate(probe);
        ASSERT_TRUE(w.IsPassed()) << point;
    }
    Vector3 Goal() {
        const auto t = FindGuideTarget(Vehicle().transform().position());
        EXPECT_TRUE(t.valid);
        return t.position;
    }
};

TEST_F(RouteGuideTest, TheGoalIsTheRoutesFirstPointNotYetPassedThenTheEndBay) {
    LoadScene("test_route");
    Frame();
    // Boarding already shows where the route begins.
    ExpectNear(Goal(), PositionOf("Point0"));
    Board();
    ExpectNear(Goal(), PositionOf("Point0"));
    // Passing a later point first leaves the earlier one the goal: the route's order counts.
    Pass("Point1");
    ExpectNear(Goal(), PositionOf("Point0"));
    Pass("Point0");
    ExpectNear(Goal(), PositionOf("Point2"));
    Pass("Point2");
    const auto t = FindGuideTarget(Vehicle().transform().position());
    ASSERT_TRUE(t.valid);
    EXPECT_EQ(t.point, nullptr);
    EXPECT_EQ(t.stop, &Get<Orvane::Game::BusStop>("StopB"));
    ExpectNear(t.position, Orvane::UI::BayCentre(*t.stop));
}

// The guide walks a list of the route's points kept between frames: it must still see the
// route's active children as they are now.
TEST_F(RouteGuideTest, TheGoalFollowsPointsHiddenShownRemovedAndAddedDuringTheRoute) {
    LoadScene("test_route");
    Frame();
    Board();
    GameObject& point0 = Get<Waypoint>("Point0").gameObject();
    engine::Transform* route = point0.transform().parent();
    ASSERT_NE(route, nullptr);
    point0.SetActive(false);
    ExpectNear(Goal(), PositionOf("Point1"));
    point0.SetActive(true);
    ExpectNear(Goal(), PositionOf("Point0"));
    engine::DestroyImmediate(&point0);
    ExpectNear(Goal(), PositionOf("Point1"));

    GameObject* late = GameObject::Create("Late");
    late->AddComponent<Waypoint>();
    late->transform().SetParent(route);
    late->transform().SetPosition(PositionOf("Point2") + Vector3{0, 0, 7});
    Frame();
    Pass("Point1");
    Pass("Point2");
    ExpectNear(Goal(), late->transform().position());
}

TEST_F(RouteGuideTest, DrivingOnPastAPointItCameCloseToWarnsUntilTheBusTurnsBack) {
    LoadScene("test_route");
    GameObject* notice = GameObject::Create("Missed");
    RouteGuide* guide = GameObject::Create("Guide")->AddComponent<RouteGuide>();
    guide->missedNotice = notice;
    Board();
    const Vector3 point = PositionOf("Point0");
    // The bus stood off to the side and drives along a line past the point (it never enters it).
    auto at = [&](float metres) {
        engine::Transform& t = Vehicle().transform();
        t.SetPosition({point.x + metres, t.position().y, point.z + 6});
        Frame();
        return notice->activeSelf();
    };
    // Boarding at the start stop, 15 m short of the point, is the closest approach so far.
    struct Step { float metres; bool shown; const char* why; };
    const Step steps[] = {
        {10, false, "coming closer"},
        {20, false, "a little past the closest approach"},
        {27, true, "well past it: missed"},
        {45, true, "still driving away"},
        {15, false, "turned back towards it"},
    };
    for (const Step& step : steps) EXPECT_EQ(at(step.metres), step.shown) << step.metres << " m: " << step.why;
    at(40);
    ASSERT_TRUE(notice->activeSelf());
    // Passing it at last: the next point, 40 m off, starts afresh, and driving away from a point
    // the bus never came near is no miss.
    Pass("Point0");
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_FALSE(at(80));
}

TEST_F(RouteGuideTest, BetweenInfiniteRoutesAHintSaysHowToPickOneUntilTheBusIsAtAnOfferedStop) {
    Orvane::Utils::PlayerPrefsUtil::SetGameMode(1);
    LoadScene("test_infinite");
    GameObject* notice = GameObject::Create("Offer");
    RouteGuide* guide = GameObject::Create("Guide")->AddComponent<RouteGuide>();
    guide->offerNotice = notice;
    Frame();
    EXPECT_TRUE(notice->activeSelf()) << "routes are offered, the bus is far from every stop";

    // At an offered stop's bay the route's panel takes over.
    const Vector3 bay = Orvane::UI::BayCentre(Get<Orvane::Game::BusStop>("StopS0A"));
    Vehicle().transform().SetPosition(bay + Vector3{0, 0.5f, 0});
    Frame();
    EXPECT_FALSE(notice->activeSelf());

    // Playing the route: there is a route to follow, so no hint.
    Vehicle().transform().SetPosition(bay + Vector3{200, 0.5f, 0});
    Frame();
    ASSERT_TRUE(notice->activeSelf());
    Game().selectedLevel = &Get<Orvane::Game::Level>("RouteR0a");
    Game().PlayInifiniteLevel();
    Frame();
    EXPECT_FALSE(notice->activeSelf());
}

TEST_F(RouteGuideTest, AWorldPointLandsOnTheMapPictureThroughTheMapCamerasProjection) {
    // A camera 200 up over (10, 0, 20), looking down with north up, half a height of 100 m; the
    // map image 400 × 300, so its picture is 266.7 m across and 200 m high.
    LoadObjects(R"(
  {"id": "cam", "name": "MapCamera", "transform": {"position": [10, 200, 20], "euler": [90, 0, 0]},
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 100}]},
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "map", "name": "Map", "rect": )" + BoxRect(200, 150, 400, 300) + R"(,
     "components": [{"type": "RouteGuide", "minimapCamera": {"ref": "cam", "component": "Camera"},
                     "mapRect": {"ref": "map", "component": "RectTransform"}}]}]})");
    Frame();
    const RouteGuide& guide = Get<RouteGuide>("Map");
    struct Case {
        Vector3 world;
        Vector2 local;
        bool inside;
    };
    const Case cases[] = {
        {{10, 0, 20}, {0, 0}, true},             // under the camera: the middle
        {{10, 0, 70}, {0, 75}, true},            // 50 m north: a quarter of the height up
        {{-123.33f, 0, 20}, {-200, 0}, true},    // at the western edge
        {{60, 5, -30}, {75, -75}, true},         // height plays no part
        {{10, 0, 121}, {0, 151.5f}, false},      // just past the northern edge
    };
    for (const Case& c : cases) {
        Vector2 at;
        EXPECT_EQ(guide.MapPosition(c.world, &at), c.inside) << c.world.x << ", " << c.world.z;
        EXPECT_NEAR(at.x, c.local.x, 0.1f) << c.world.x << ", " << c.world.z;
        EXPECT_NEAR(at.y, c.local.y, 0.1f) << c.world.x << ", " << c.world.z;
    }
}

TEST(RouteGuideArrow, TurnsCounterClockwiseFromUpTowardsTheGoalAsSeenAlongTheView) {
    struct Case {
        Vector2 view, toGoal;
        float degrees;
    };
    const Case cases[] = {
        {{0, 1}, {0, 30}, 0},      // straight ahead
        {{0, 1}, {30, 0}, -90},    // to the right (east while looking north): clockwise
        {{0, 1}, {-5, 0}, 90},     // to the left
        {{1, 0}, {0, 10}, 90},     // looking east, the goal to the north is on the left
        {{0, 1}, {10, 10}, -45},
    };
    for (const Case& c : cases) EXPECT_NEAR(RouteGuide::ArrowAngle(c.view, c.toGoal), c.degrees, 1e-3f) << c.toGoal.x << ", " << c.toGoal.y;
    EXPECT_NEAR(std::fabs(RouteGuide::ArrowAngle({0, 1}, {0, -10})), 180, 1e-3f) << "behind";
}

TEST(ParkingAidHint, OneShortHintForHowTheBusStands) {
    struct Case {
        const char* what;
        BayPose pose;
        const char* hint;
    };
    auto pose = [](float along, float nose, float tail, bool six = false) {
        BayPose p;
        p.noseAlong = along;
        p.noseAcross = nose;
        p.tailAcross = tail;
        p.alongTolerance = 1.0f;
        p.acrossTolerance = 0.5f;
        p.allSix = six;
        return p;
    };
    const Case cases[] = {
        {"every sensor sees it", pose(0.2f, 0.1f, 0, true), "Hold still"},
        {"all six win over any fault", pose(3, 2, -2, true), "Hold still"},
        {"short of the mark, square in the bay", pose(-6, 0.1f, 0.1f), "Move forward"},
        {"past the mark", pose(1.6f, 0, 0), "Back up"},
        {"out in the lane, square", pose(-4, -1.2f, -1.1f), "Closer to the kerb"},
        {"over the kerb, square", pose(0, 0.9f, 0.8f), "Away from the kerb"},
        {"nose in, tail out: askew", pose(0, 0.3f, -0.6f), "Straighten"},
        {"turned more than it stands out: askew", pose(-5, 0.1f, -1.4f), "Straighten"},
        {"beside the bay and a little askew: come in first", pose(-3, -3.0f, -4.2f), "Closer to the kerb"},
        {"within every tolerance, sensors still to report", pose(0.5f, 0.2f, 0.1f), "Hold still"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParkingAid::Hint(c.pose), c.hint) << c.what;
}

class MinimapFollowTest : public InterfaceTest {};

TEST_F(MinimapFollowTest, TheMapFollowsTheBusExceptForAFewSecondsAfterAPan) {
    LoadObjects(R"(
  {"id": "bus", "name": "Bus", "transform": {"position": [30, 0, -40]},
   "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "VehicleController"}]},
  {"id": "cam", "name": "MapCamera", "transform": {"position": [0, 200, 0], "euler": [90, 0, 0]},
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 150}]},
  {"id": "gestures", "name": "Gestures", "active": false, "components": [{"type": "GestureManager"}, {"type": "DragRecognizer"}]},
  {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"id": "minimap", "name": "Minimap", "rect": )" + kFullRect + R"(,
     "components": [{"type": "MinimapUI", "minimapCamera": {"ref": "cam", "component": "Camera"},
                     "target": {"ref": "minimap", "component": "GestureTarget"},
                     "gestureManager": {"ref": "gestures", "component": "GestureManager"},
                     "recognizer": {"ref": "gestures", "component": "DragRecognizer"}},
                    {"type": "Image"}, {"type": "GestureTarget"}]}]})");
    Frame();
    GameObject* bus = Find("Bus");
    auto camera = [&] { return PositionOf("MapCamera"); };
    ExpectNear(camera(), {30, 200, -40});
    bus->transform().SetPosition({80, 0, 10});
    Frame();
    ExpectNear(camera(), {80, 200, 10});
    EXPECT_NEAR(camera().y, 200, 1e-4f) << "the map keeps its height";

    // A drag on the map looks around; the map stays where it was dragged for three seconds.
    Press({400, 300});
    for (int i = 1; i <= 4; ++i) MoveTo({400.0f + 12 * i, 300});
    Release();
    const Vector3 panned = camera();
    EXPECT_GT(panned.x, 80.5f) << "the drag did not pan";
    bus->transform().SetPosition({0, 0, 0});
    Frames(60 * 2);
    EXPECT_NEAR(camera().x, panned.x, 1e-3f);
    Frames(70);
    ExpectNear(camera(), {0, 200, 0});
}

}  // namespace
