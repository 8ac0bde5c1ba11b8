// The generated bays with real physics: each committed stop prefab, with each committed vehicle
// template standing in it, reports all six sensors when the vehicle stands where a parked bus
// stands, and misses at least one when it stands a little off, as the physics triggers see it.
#include <gtest/gtest.h>

#include <string>

#include "citygen/bay.h"
#include "citygen/content.h"
#include "game/level.h"  // before bus_stop.h, which uses Level in inline functions
#include "game/bus_stop.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "tools/content_support.h"

namespace {

using Orvane::Game::BusStop;

bool AllSix() {
    return BusStop::back && BusStop::backLeft && BusStop::backRight && BusStop::front && BusStop::frontLeft && BusStop::frontRight;
}

class BayPhysics : public ::testing::Test {
protected:
    BayPhysics() : physics_(std::make_unique<engine::PhysicsWorld>(*engine_)) {
        engine_->SetAssetRoot(citybus::content::AssetRoot());
        citybus::content::RegisterContentTypes(*engine_);
        engine_->AddSystem(physics_.get());
    }
    ~BayPhysics() override {
        engine_.reset();
        physics_.reset();
        BusStop::back = BusStop::backLeft = BusStop::backRight = false;
        BusStop::front = BusStop::frontLeft = BusStop::frontRight = false;
    }

    // A stop at the origin and a frozen vehicle at `pose` in its bay frame; true when, after a few
    // physics steps, all six sensors report it.
    bool Parks(const citygen::VehicleShape& v, citygen::Tightness t, const citygen::Pose& pose) {
        const std::string scene = R"({"objects": [
            {"id": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [200, 1, 200]}]},
            {"prefab": ")" + citygen::StopPrefab(t) + R"(", "id": "stop"},
            {"prefab": ")" + citygen::VehiclePrefab(v) + R"(", "id": "bus",
             "transform": {"position": [)" + std::to_string(pose.pos.x) + ", 0, " + std::to_string(pose.pos.z) +
                                  R"(], "euler": [0, )" + std::to_string(pose.heading) + R"(, 0]},
             "set": {"": {"Rigidbody": {"isKinematic": true}, "VehicleController": {"enabled": false}}}}]})";
        engine_->LoadSceneFromText("bay", scene, "bay test scene");
        engine_->RunFrames(4, 1.0f / 60.0f);
        return AllSix();
    }

    std::unique_ptr<engine::Engine> engine_ = std::make_unique<engine::Engine>();
    std::unique_ptr<engine::PhysicsWorld> physics_;
};

TEST_F(BayPhysics, EveryTemplateParkedRightSatisfiesEveryBay) {
    for (const citygen::VehicleShape& v : citygen::VehicleShapes())
        for (citygen::Tightness t : {citygen::Tightness::Easy, citygen::Tightness::Wide, citygen::Tightness::Normal, citygen::Tightness::Tight}) {
            SCOPED_TRACE(v.id + " in a " + citygen::ToleranceOf(t).name + " bay");
            EXPECT_TRUE(Parks(v, t, citygen::ParkedPose()));
        }
}

TEST_F(BayPhysics, AVehicleALittleOffMissesASensor) {
    struct Case {
        const char* what;
        double dx, dz, yaw;
    };
    for (const citygen::VehicleShape& v : citygen::VehicleShapes())
        for (citygen::Tightness t : {citygen::Tightness::Easy, citygen::Tightness::Wide, citygen::Tightness::Tight}) {
            const citygen::Tolerance tol = citygen::ToleranceOf(t);
            const Case cases[] = {
                {"past the mark", 0, tol.along + 0.3, 0},
                {"short of it", 0, -(tol.along + 0.3), 0},
                {"towards the lane", -(tol.across + 0.25), 0, 0},
                {"askew", 0, 0, 8},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(v.id + " in a " + tol.name + " bay, " + c.what);
                citygen::Pose p = citygen::ParkedPose();
                p.pos = p.pos + citygen::Vec2{c.dx, c.dz};
                p.heading = c.yaw;
                EXPECT_FALSE(Parks(v, t, p));
            }
        }
}

}  // namespace
