// The autopilot in the committed driving scene, through the vehicle's own controls: it recovers
// from a bad approach by reversing out of the bay and parking again, and it drives and parks
// every vehicle of the garage.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "driving/autoplay.h"
#include "game/level.h"  // before bus_stop.h, which uses Level in inline functions
#include "game/bus_stop.h"
#include "game/bus_stop_trigger_item.h"
#include "game/game_controller.h"
#include "platform/core/core.h"
#include "platform/vehicle/vehicle.h"
#include "progress/player_prefs_util.h"
#include "tools/content_support.h"

namespace {

using Orvane::Game::BusStopTriggerItem;
using Orvane::Game::GameController;

class AutopilotInTheCity : public ::testing::Test {
protected:
    AutopilotInTheCity()
        : dataDir_(std::filesystem::temp_directory_path() / ("citybus-autopilot-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dataDir_);
        game_ = std::make_unique<citybus::content::HeadlessGame>(dataDir_.string());
    }
    ~AutopilotInTheCity() override {
        game_.reset();
        std::filesystem::remove_all(dataDir_);
    }

    std::filesystem::path dataDir_;
    std::unique_ptr<citybus::content::HeadlessGame> game_;
};

TEST_F(AutopilotInTheCity, ReversesOutOfABadApproachAndParksAgain) {
    game_->Load("Day_Scene");
    engine::Engine& engine = game_->engine();
    citybus::driving::Autoplay autoplay(engine, {1, nullptr});
    bool shoved = false;
    // Level 1 ends in a bay; when the bus creeps into it, it is shoved a metre and a half
    // sideways and turned, as a knock from outside would: it now stands where no creeping
    // forward can square it up.
    for (int frame = 0; frame < 60 * 300 && !autoplay.done(); ++frame) {
        engine.Frame(1.0f / 60.0f);
        if (shoved) continue;
        GameController* gc = GameController::Instance();
        engine::VehicleController* bus = engine::VehicleSceneManager::activePlayerVehicle();
        if (!gc || !bus || gc->State() != GameController::GameState::Started || !gc->timeLimit) continue;
        engine::Vector3 front;
        for (const auto& item : gc->selectedLevel->end->items)
            if (item->triggerType == BusStopTriggerItem::BusStopTriggerType::Front) front = item->transform().position();
        engine::Transform& t = bus->transform();
        if (engine::Vector3::Distance(t.position(), front) < 12.0f && std::fabs(bus->speed()) < 8.0f) {
            engine::Vector3 side = t.right();
            t.SetPositionAndRotation(t.position() - side * 1.5f, t.rotation() * engine::Quaternion::Euler(0, -7, 0));
            shoved = true;
        }
    }
    ASSERT_TRUE(shoved) << "the bus never came near the end bay";
    ASSERT_EQ(autoplay.results().size(), 1u) << "the level did not end";
    EXPECT_TRUE(autoplay.results()[0].finished);
    auto* pilot = engine.FindObjectOfType<citybus::driving::Autopilot>();
    ASSERT_NE(pilot, nullptr);
    EXPECT_GE(pilot->corrections(), 1) << "it parked without backing out";
}

TEST_F(AutopilotInTheCity, FromTheGarageItDrivesTheVehicleOnShowIntoTheCity) {
    // The garage's own buttons: the vehicle on show is driven, the city loads behind the
    // loading panel, and the first level is played to its end.
    game_->Load("Garage");
    auto results = game_->Autoplay(1, 600, nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(game_->engine().activeSceneName(), "Day_Scene");
    EXPECT_EQ(results[0].level, 0);
    EXPECT_TRUE(results[0].finished);
}

TEST_F(AutopilotInTheCity, DrivesAndParksEveryVehicleOfTheGarage) {
    // Level 6 ends in a tight bay after four turns; the midibus and the long bus are the garage's
    // vehicles 1 and 2 (the city bus drives every level in the content test).
    for (int vehicle : {1, 2}) {
        SCOPED_TRACE("vehicle " + std::to_string(vehicle));
        game_.reset();
        std::filesystem::remove_all(dataDir_);
        game_ = std::make_unique<citybus::content::HeadlessGame>(dataDir_.string());
        engine::PlayerPrefs::SetInt("TruckID", vehicle);
        Orvane::Utils::PlayerPrefsUtil::SetActiveLevel(5);
        game_->Load("Day_Scene");
        auto results = game_->Autoplay(1, 600, nullptr);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].level, 5);
        EXPECT_TRUE(results[0].finished);
        EXPECT_GE(results[0].stars, 2);
        auto* bus = engine::VehicleSceneManager::activePlayerVehicle();
        ASSERT_NE(bus, nullptr);
        EXPECT_TRUE(bus->repaired) << "it hit something on the way";
    }
}

}  // namespace
