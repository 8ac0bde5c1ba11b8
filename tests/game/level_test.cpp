// The level record: linking its stops and showing itself in each mode.
#include "game/level.h"

#include <gtest/gtest.h>

#include "game/waypoints_container.h"
#include "gameplay_fixture.h"

namespace {

using namespace gameplay_testing;

class LevelTest : public GameplayTest {
protected:
    void SetUp() override {
        LoadScene("test_route");
        Game().vehicles.clear();
    }
};

TEST_F(LevelTest, SetupInModeLevelsShowsBothStopsAndOnlyItsOwnPath) {
    Frame();  // the start-up sets level 0 up
    auto& l0 = Get<Level>("Level0");
    auto& l1 = Get<Level>("Level1");
    EXPECT_TRUE(Active("Path0"));
    EXPECT_FALSE(Active("Path1"));

    l1.Setup();
    EXPECT_FALSE(Active("Path0"));
    EXPECT_TRUE(Active("Path1"));
    EXPECT_TRUE(Active("StopA") && Active("StopB"));
    EXPECT_EQ(l1.start->type, BusStop::BusStopType::Start);
    EXPECT_EQ(l1.end->type, BusStop::BusStopType::End);
    EXPECT_EQ(l1.start->Level(), &l1);
    EXPECT_EQ(l1.end->Level(), &l1);

    l0.ShowPaths();
    EXPECT_TRUE(Active("Path0"));
    EXPECT_FALSE(Active("Path1"));
}

TEST_F(LevelTest, SetupInModeInfiniteShowsTheStartStopAndNoRoute) {
    Frame();
    auto& l0 = Get<Level>("Level0");
    Game().SetMode(GameMode::Infinite);
    Find("StopA")->SetActive(false);
    Find("StopB")->SetActive(false);
    l0.end->type = BusStop::BusStopType::Start;

    l0.Setup();
    EXPECT_TRUE(Active("StopA"));
    EXPECT_EQ(l0.start->type, BusStop::BusStopType::Start);
    EXPECT_FALSE(Active("StopB"));
    EXPECT_EQ(l0.end->type, BusStop::BusStopType::Start) << "the end stop keeps its type";
    EXPECT_FALSE(Active("Path0"));
    EXPECT_FALSE(Active("Path1"));
}

// Each level links its stops when it wakes, the later level last; set-up takes them back. The
// play count is not stored: a fresh load of the scene starts every level at 0 again.
TEST_F(LevelTest, AwakeLinksTheStopsAndPlayedCountStartsAtZero) {
    auto& l1 = Get<Level>("Level1");
    EXPECT_EQ(l1.start->Level(), &l1);
    EXPECT_EQ(l1.end->Level(), &l1);
    // A copy that wakes takes the stops over: it is the later level now.
    GameObject* copy = engine::Instantiate(l1.gameObject());
    EXPECT_EQ(l1.start->Level(), copy->GetComponent<Level>());

    Frame();
    for (const char* name : {"Level0", "Level1"}) Get<Level>(name).SetPlayedCount(4);
    LoadScene("test_route");
    Frame();
    for (const char* name : {"Level0", "Level1"}) EXPECT_EQ(Get<Level>(name).PlayedCount(), 0) << name;
}

}  // namespace
