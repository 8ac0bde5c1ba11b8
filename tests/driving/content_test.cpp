// The content test: in one headless run at a fixed frame time, the autopilot plays every
// authored level of the driving scene to the end with at least two stars, and then every infinite
// route once (it takes the least played offer), driving the committed city through the vehicle's
// own controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "game/game_controller.h"
#include "platform/core/core.h"
#include "platform/vehicle/vehicle.h"
#include "tools/content_support.h"

namespace {

TEST(Content, TheAutopilotFinishesEveryLevelAndEveryInfiniteRouteInOneRun) {
    const auto dataDir = std::filesystem::temp_directory_path() / ("citybus-content-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::vector<citybus::driving::RouteResult> results;
    size_t levels = 0, routes = 0;
    bool undamaged = false;
    {
        citybus::content::HeadlessGame game(dataDir.string());
        const double loadMs = game.Load("Day_Scene");
        ASSERT_NE(Orvane::Game::GameController::Instance(), nullptr);
        levels = Orvane::Game::GameController::Instance()->levels.size();
        ASSERT_GE(levels, 10u);
        for (const auto& c : Orvane::Game::GameController::Instance()->stopContainers) routes += c.infiniteLevels.size();
        ASSERT_GE(routes, 8u);
        // Four hours of game time is far more than the whole run needs; it only ends a stuck run.
        double wall = 0;
        results = game.Autoplay(static_cast<int>(levels + routes), 4 * 3600.0, nullptr, &wall);
        auto* bus = engine::VehicleSceneManager::activePlayerVehicle();
        undamaged = bus && bus->repaired;
        // Figures, not checks: they depend on the machine.
        const double gameSeconds = game.engine().time().time;
        std::printf("driving scene loaded in %.1f ms; %.0f game seconds in %.2f wall seconds: %.0f game seconds per wall second\n",
                    loadMs, gameSeconds, wall, wall > 0 ? gameSeconds / wall : 0);
    }
    std::filesystem::remove_all(dataDir);

    std::printf("%-8s %-5s %-34s %5s %9s %9s\n", "mode", "index", "route", "stars", "time left", "drive");
    for (const auto& r : results)
        std::printf("%-8s %-5d %-34s %5d %8.1fs %8.1fs%s\n", r.infinite ? "Infinite" : "Levels", r.level, r.name.c_str(), r.stars,
                    r.timeLeft, r.gameTime, r.finished ? "" : "  FAILED");

    ASSERT_EQ(results.size(), levels + routes) << "the run stopped before every route ended";
    for (size_t i = 0; i < levels; ++i) {
        SCOPED_TRACE(results[i].name);
        EXPECT_FALSE(results[i].infinite);
        EXPECT_EQ(results[i].level, static_cast<int>(i)) << "levels out of order";
        EXPECT_TRUE(results[i].finished);
        EXPECT_GE(results[i].stars, 2);
    }
    std::set<int> played;
    for (size_t i = levels; i < results.size(); ++i) {
        SCOPED_TRACE(results[i].name);
        EXPECT_TRUE(results[i].infinite);
        EXPECT_TRUE(results[i].finished);
        EXPECT_TRUE(played.insert(results[i].level).second) << "played twice before every route was played once";
    }
    EXPECT_EQ(played.size(), routes);
    EXPECT_TRUE(undamaged) << "the bus hit something on the way";
}

}  // namespace
