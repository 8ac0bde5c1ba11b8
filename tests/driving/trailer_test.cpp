// Trailer and TrailerCamera: wheel models follow the physics wheels, torque only while coupled
// and only on the ground; the pick-up zone forces its camera while the player is inside.
#include "driving/trailer.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics_fixture.h"

namespace {

// Builds a trailer that stands on simulated ground with four sprung wheels. The camera test takes
// only the engine from here and sets up its own scene.
class TrailerTest : public testing_support::PhysicsTest {
protected:
    Trailer* MakeTrailer() {
        Ground();
        auto* body = engine::GameObject::Create("Trailer");
        body->transform().SetPosition({0, 0.05f, 0});
        Body(body, 3000)->SetCenterOfMass({0, 0.8f, 0});
        auto* box = body->AddComponent<engine::BoxCollider>();
        box->SetSize({2.4f, 2.5f, 8});
        box->SetCenter({0, 1.6f, 0});
        flasher_ = body->AddComponent<engine::TurnSignalFlasher>();
        joint_ = body->AddComponent<engine::ConfigurableJoint>();
        auto* t = body->AddComponent<Trailer>();
        // The pair's x is the side and its y becomes z. Collider and model are pushed in the same
        // pass, so equal indices in the two lists belong to one wheel; index 1 is the wheel at x
        // 1, z -2.5.
        for (engine::Vector2 at : {engine::Vector2{-1, -2.5f}, {1, -2.5f}, {-1, 2.5f}, {1, 2.5f}}) {
            auto* w = engine().CreateGameObject("Wheel", body);
            w->transform().SetLocalPosition({at.x, 0.72f, at.y});
            auto* wc = w->AddComponent<engine::WheelCollider>();
            wc->suspensionSpring = 150000;
            wc->suspensionDamper = 12000;
            // The model is a root object, not a child of the trailer, so it reaches its wheel only
            // if Trailer moves it.
            auto* model = engine::GameObject::Create("Model");
            t->Wheel_Colliders.push_back(wc);
            t->Wheel_Transforms.push_back(&model->transform());
        }
        // Differs in z from the centre given to the body above, so reading 0.4 back later shows
        // that Trailer applied its own value.
        t->centerOfMass = {0, 0.8f, 0.4f};
        return t;
    }
    engine::TurnSignalFlasher* flasher_ = nullptr;
    engine::ConfigurableJoint* joint_ = nullptr;
};

TEST_F(TrailerTest, WheelModelsFollowAlwaysAndTorqueComesOnlyWhileCoupledAndGrounded) {
    Trailer* t = MakeTrailer();
    Frames(90);
    for (auto& w : t->Wheel_Colliders) ASSERT_TRUE(w->isGrounded()) << "the trailer stands on its wheels";
    auto* body = t->GetComponent<engine::Rigidbody>();
    EXPECT_EQ(body->interpolation(), engine::Rigidbody::Interpolation::Interpolate);
    EXPECT_NEAR(body->centerOfMass().z, 0.4f, 1e-6f);
    for (size_t i = 0; i < 4; ++i) {
        engine::Vector3 p;
        engine::Quaternion q;
        t->Wheel_Colliders[i]->GetWorldPose(p, q);
        EXPECT_NEAR((t->Wheel_Transforms[i]->position() - p).magnitude(), 0, 1e-4f) << "inactive: models still follow";
        EXPECT_EQ(t->Wheel_Colliders[i]->motorTorque, 0) << "inactive: no torque";
    }
    t->SetActive(true);
    // Checked without a frame in between: SetActive switches the flasher and the joint itself,
    // while the torque is read after the next frame.
    EXPECT_TRUE(flasher_->isActive);
    EXPECT_TRUE(joint_->enableCollision());
    // One wheel lifted off the ground in this very frame: it gets none, the others 0.5.
    t->Wheel_Colliders[1]->SetScriptedContact({}, false);
    Frame();
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(t->Wheel_Colliders[i]->motorTorque, i == 1 ? 0.0f : 0.5f) << i;
    t->SetActive(false);
    EXPECT_FALSE(flasher_->isActive);
    EXPECT_FALSE(joint_->enableCollision());
}

TEST_F(TrailerTest, ThePickUpZoneForcesItsCameraWhileThePlayerIsInside) {
    auto* rig = engine::GameObject::Create("Rig");
    auto* cams = rig->AddComponent<engine::CameraManager>();
    for (int i = 0; i < 3; ++i) cams->cameras.push_back(engine::GameObject::Create("Cam" + std::to_string(i)));
    auto* checkpoints = engine::GameObject::Create("Checkpoints");
    auto* arrow = engine::GameObject::Create("Arrow");
    // The arrow gets destroyed, and the reference then reads as empty where the raw pointer would
    // dangle.
    engine::Ref<engine::GameObject> arrowRef(arrow);
    auto* zone = engine::GameObject::Create("Zone")->AddComponent<TrailerCamera>();
    zone->cameraIndex = 2;
    zone->helpArrow = arrow;
    zone->checkPoints = checkpoints;
    auto* player = Box("Truck", {}, {1, 1, 1});
    player->SetTag("Player");
    auto* stranger = Box("Cone", {}, {1, 1, 1});
    Frame();
    EXPECT_FALSE(checkpoints->activeSelf());
    auto* playerBox = player->GetComponent<engine::BoxCollider>();
    auto* strangerBox = stranger->GetComponent<engine::BoxCollider>();

    // The handlers are called directly, so the boxes need not touch. An untagged visitor must
    // change neither the camera, the checkpoints nor the lock, on the way in or out.
    zone->OnTriggerEnter(*strangerBox);
    zone->OnTriggerExit(*strangerBox);
    EXPECT_EQ(cams->current, 0);
    EXPECT_FALSE(checkpoints->activeSelf());
    EXPECT_TRUE(cams->canChange);

    // Camera 1 differs from both the zone's 2 and the 0 expected on leaving, so the check after
    // the exit shows that the zone goes to camera 0 and not back to the earlier view.
    cams->ActivateCamera(1);  // whatever was shown before entering
    zone->OnTriggerEnter(*playerBox);
    EXPECT_EQ(cams->current, 2);
    EXPECT_TRUE(cams->cameras[2]->activeSelf());
    EXPECT_FALSE(cams->canChange);
    cams->NextCamera();
    EXPECT_EQ(cams->current, 2) << "switching is locked inside";
    EXPECT_TRUE(checkpoints->activeSelf());
    // Destruction takes effect at the end of a frame, hence this one before the check.
    Frame();
    EXPECT_FALSE(arrowRef) << "the help arrow goes on the first visit";

    zone->OnTriggerExit(*playerBox);
    EXPECT_EQ(cams->current, 0);
    EXPECT_TRUE(cams->canChange);
    // The arrow is already gone, so this visit also covers entering without one.
    zone->OnTriggerEnter(*playerBox);
    EXPECT_EQ(cams->current, 2) << "a second visit changes the camera again";
    zone->OnTriggerExit(*playerBox);
    EXPECT_EQ(cams->current, 0);
}

}  // namespace
