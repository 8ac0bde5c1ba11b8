// The city's carriageway is the road under the wheels: every piece of it (streets, bends,
// junctions, the roundabout's ring, the stops' lay-bys) is tagged "Road" and is what a wheel on
// it stands on, while the grass beside stays plain ground; a bus sliding on a street lays a trail
// and raises the road's dust there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/core.h"
#include "ui/help_card.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"
#include "tools/content_support.h"

namespace {

class CityRoads : public ::testing::Test {
protected:
    CityRoads() : dataDir_(std::filesystem::temp_directory_path() / ("citybus-roads-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dataDir_);
        game_ = std::make_unique<citybus::content::HeadlessGame>(dataDir_.string());
        game_->Load("Day_Scene");
        for (int i = 0; i < 30; ++i) game_->engine().Frame(1.0f / 60.0f);  // the bus is handed over
    }
    ~CityRoads() override {
        game_.reset();
        std::filesystem::remove_all(dataDir_);
    }
    // The collider a ray straight down from 2 m above `p` meets first.
    static engine::Collider* GroundAt(engine::Vector3 p) {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(p + engine::Vector3{0, 2, 0}, {0, -1, 0}, hit, 5)) return nullptr;
        return hit.collider.get();
    }

    std::vector<engine::GameObject*> Objects() const {
        std::vector<engine::GameObject*> out;
        for (engine::Transform* t : game_->engine().FindObjectsOfType<engine::Transform>()) out.push_back(&t->gameObject());
        return out;
    }
    int Named(const std::string& prefix) const {
        int n = 0;
        for (engine::GameObject* o : Objects()) n += o->name().rfind(prefix, 0) == 0;
        return n;
    }

    std::filesystem::path dataDir_;
    std::unique_ptr<citybus::content::HeadlessGame> game_;
};

TEST_F(CityRoads, EveryCarriagewayPieceIsTaggedRoadAndIsTheGroundOnIt) {
    engine::Engine& engine = game_->engine();
    int pieces = 0, bays = 0;
    for (engine::GameObject* o : Objects()) {
        const std::string& name = o->name();
        if (name != "Road" && name != "Junction" && name != "Ring" && name != "Bay") continue;
        SCOPED_TRACE(name + " at " + std::to_string(o->transform().position().x) + ", " + std::to_string(o->transform().position().z));
        ++pieces;
        bays += name == "Bay";
        EXPECT_TRUE(o->CompareTag("Road"));
        engine::Vector3 at = o->transform().position();
        // The ring's middle is the island: its carriageway lies half-way out.
        if (name == "Ring") at = at + engine::Vector3{0.45f * o->transform().lossyScale().x, 0, 0};
        engine::Collider* ground = GroundAt(at);
        ASSERT_NE(ground, nullptr);
        EXPECT_TRUE(ground->CompareTag("Road")) << "the ground here is " << ground->gameObject().name();
        // Level with the grass: a wheel feels no step between the two.
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::Physics::Raycast(at + engine::Vector3{0, 2, 0}, {0, -1, 0}, hit, 5));
        EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
    }
    EXPECT_GT(pieces, 100);
    EXPECT_GE(bays, 2);  // the shown level's two stops

    // Off the roads (beyond the city's edge, on the grass), and the roundabout's island.
    engine::Collider* grass = GroundAt({-5000, 0, -5000});
    if (grass) EXPECT_FALSE(grass->CompareTag("Road"));
    for (engine::GameObject* o : Objects()) {
        if (o->name() != "Island") continue;
        engine::Collider* island = GroundAt(o->transform().position());
        ASSERT_NE(island, nullptr);
        EXPECT_FALSE(island->CompareTag("Road"));
    }
}

TEST_F(CityRoads, ABusSlidingOnAStreetLaysATrailAndRaisesDust) {
    engine::Engine& engine = game_->engine();
    engine::VehicleController* bus = engine::VehicleSceneManager::activePlayerVehicle();
    ASSERT_NE(bus, nullptr);
    // The longest straight street piece: room to slide along it.
    engine::GameObject* street = nullptr;
    for (engine::GameObject* o : Objects())
        if (o->name() == "Road" && (!street || o->transform().lossyScale().z > street->transform().lossyScale().z)) street = o;
    ASSERT_NE(street, nullptr);
    ASSERT_GT(street->transform().lossyScale().z, 40.0f);
    const int dustBefore = Named("Dust");
    // Across the street at 25 km/h, as in a spin: every tyre slides sideways.
    const engine::Transform& s = street->transform();
    bus->transform().SetPositionAndRotation(s.position() + engine::Vector3{0, 0.3f, 0}, s.rotation());
    ASSERT_NE(bus->rigidbody(), nullptr);
    // The first run's help card holds the game paused: the player closes it.
    for (Orvane::UI::HelpCard* card : engine.FindObjectsOfType<Orvane::UI::HelpCard>()) card->Close();
    engine.Frame(1.0f / 60.0f);
    bus->rigidbody()->SetAngularVelocity({});
    bus->rigidbody()->SetVelocity(s.right() * 7.0f);
    for (int frame = 0; frame < 40; ++frame) engine.Frame(1.0f / 60.0f);
    EXPECT_GT(Named("skid"), 0) << "no skid trail";
    EXPECT_GT(Named("Dust") - dustBefore, 0) << "a slide on the street raised no dust";
}

}  // namespace
