// Rigid bodies: gravity and rest, the kinematic freeze, teleports, compound children, the
// properties that act at run time, scene-file configuration, interpolation.
#include <cmath>

#include "physics_fixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Rigidbody;
using engine::Vector3;

class RigidbodyTest : public testing_support::PhysicsTest {};

TEST_F(RigidbodyTest, FallsUnderGravityAndComesToRestOnTheGround) {
    Ground();
    GameObject* crate = Box("Crate", {0, 5, 0}, {1, 1, 1});
    Rigidbody* rb = Body(crate, 50);
    // A 1 m crate centred at 5 has 4.5 m to fall, which takes about 0.96 s or 57 frames at 60 a
    // second. After 30 frames it is still in the air at about -4.9 m/s, having dropped some 1.23
    // m. The 150 frames that follow cover the landing and leave about two seconds to settle.
    Frames(30);  // half a second of free fall: v = g t
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 0.2f);
    EXPECT_LT(crate->transform().position().y, 5 - 0.5f * 9.81f * 0.25f + 0.2f);
    Frames(150);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb->velocity().magnitude(), 0, 0.05f);
}

TEST_F(RigidbodyTest, KinematicFreezesTheBodyWhereItIsAndReleasingLetsItFallAgain) {
    Ground();
    GameObject* crate = Box("Crate", {0, 10, 0}, {1, 1, 1});
    Rigidbody* rb = Body(crate, 50);
    Frames(20);
    // The switch comes in mid-fall, at about 3.3 m/s. Turning gravity off would not be enough to
    // pass: the speed already gained has to go too, or the crate would drift away from frozenAt.
    rb->SetIsKinematic(true);
    const float frozenAt = crate->transform().position().y;
    Frames(60);
    EXPECT_FLOAT_EQ(crate->transform().position().y, frozenAt);
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    // Forces do not move a frozen body either.
    rb->AddForce({0, 1e6f, 0}, engine::ForceMode::Impulse);
    Frames(10);
    EXPECT_FLOAT_EQ(crate->transform().position().y, frozenAt);

    // An impulse of 1e6 on 50 kg would mean 20,000 m/s upwards. A downward velocity one frame
    // after the release therefore also shows that the push was not stored up while the body was
    // frozen.
    rb->SetIsKinematic(false);
    Frame();
    EXPECT_LT(rb->velocity().y, 0);  // gravity is back at once
    Frames(120);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
}

TEST_F(RigidbodyTest, ATeleportedBodyStaysWhereItWasPut) {
    Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Rigidbody* rb = Body(crate, 50);
    Frames(30);
    // The crate is set sliding so that the teleport has a speed to cancel. If 5 m/s survived it, a
    // single frame would carry the crate 0.08 m, four times the 0.02 m allowed below.
    rb->SetVelocity({5, 0, 0});
    Frames(5);
    crate->transform().SetPositionAndRotation({20, 0.5f, -7}, Quaternion::Euler(0, 90, 0));
    Frames(60);
    EXPECT_NEAR((crate->transform().position() - Vector3(20, 0.5f, -7)).magnitude(), 0, 0.02f);
    EXPECT_LT(Quaternion::Angle(crate->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.5f);
    EXPECT_NEAR(rb->velocity().magnitude(), 0, 0.05f);  // a teleport is a fresh start

    // A kinematic body put somewhere by its transform stays there too.
    rb->SetIsKinematic(true);
    // The new place is in mid-air and the comparison is exact, so gravity must not act, and the
    // old pose must not be written back over the transform.
    crate->transform().SetPosition({0, 3, 0});
    Frames(30);
    EXPECT_EQ(crate->transform().position(), Vector3(0, 3, 0));
}

TEST_F(RigidbodyTest, CollidersOnChildrenMoveAsOneBodyAndKeepTheirOwnObjects) {
    Ground();
    // A T: a wide top on a narrow leg, landing on the leg.
    GameObject* leg = Box("Leg", {0, 3, 0}, {0.4f, 2, 0.4f});
    // The position is relative to the leg. The slab's centre is 1.2 above the leg's and its half
    // height is 0.2, so its underside sits flush on the leg's top, 1.0 above the leg's centre.
    // With the leg at rest at y = 1, the slab spans 2.0 to 2.4.
    Box("Top", {0, 1.2f, 0}, {3, 0.4f, 3}, false, leg);
    Rigidbody* rb = Body(leg, 20);
    // With rotation free, the 3 m top could tip over on its 0.4 m leg, and the heights expected
    // below would no longer hold.
    rb->SetFreezeRotation(true);
    Frames(120);
    EXPECT_NEAR(leg->transform().position().y, 1.0f, 0.05f);
    EXPECT_EQ(world().bodyCount(), 1);

    engine::RaycastHit hit;
    // At x = 1.2 the ray is outside the leg, which reaches 0.2, but inside the slab, which reaches
    // 1.5. It must name the child's collider, yet give the body that sits on the parent.
    ASSERT_TRUE(engine::Physics::Raycast({1.2f, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->name(), "Top");
    EXPECT_EQ(hit.rigidbody(), rb);
    EXPECT_NEAR(hit.point.y, 2.4f, 0.05f);
    // A height of 1.5 passes below the slab and meets the leg. This overwrites hit, so the check
    // made after the body is disabled asks the leg's collider.
    ASSERT_TRUE(engine::Physics::Raycast({0, 1.5f, -5}, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider->name(), "Leg");

    // Without its body the children stay behind as static scenery.
    rb->SetEnabled(false);
    EXPECT_EQ(hit.collider->attachedRigidbody(), nullptr);
    Frames(30);
    EXPECT_NEAR(leg->transform().position().y, 1.0f, 0.05f);
}

TEST_F(RigidbodyTest, RunTimePropertiesActOnTheBody) {
    // Without gravity the velocities below come from nothing but the calls made here. The steps
    // build on one another: mass, drag and spin carry over from one block to the next.
    world().SetGravity({0, 0, 0});
    GameObject* puck = Box("Puck", {0, 0, 0}, {1, 1, 1});
    Rigidbody* rb = Body(puck, 2);
    // Any angular drag would wear the spin down during the 60 frames, and both the rate and the
    // angle turned are checked against 90.
    rb->SetAngularDrag(0);
    rb->SetVelocity({3, 0, 0});
    rb->SetAngularVelocity({0, 90, 0});
    Frames(60);
    EXPECT_NEAR(puck->transform().position().x, 3, 0.05f);
    // Angular velocity is in degrees per second: 90 held for one second gives the quarter turn
    // checked on the next line.
    EXPECT_NEAR(rb->angularVelocity().y, 90, 1);
    EXPECT_NEAR(Quaternion::Angle(puck->transform().rotation(), Quaternion::identity()), 90, 2);

    rb->SetVelocity({});
    rb->AddForce({4, 0, 0}, engine::ForceMode::Impulse);  // 4 N·s on 2 kg
    Frame();
    EXPECT_NEAR(rb->velocity().x, 2, 1e-3f);
    // The same impulse now has to give a quarter of the speed, 4 / 8 = 0.5 instead of 4 / 2 = 2.
    // The velocity is cleared first so that the earlier push does not add to it.
    rb->SetMass(8);
    rb->SetVelocity({});
    rb->AddForce({4, 0, 0}, engine::ForceMode::Impulse);
    Frame();
    EXPECT_NEAR(rb->velocity().x, 0.5f, 1e-3f);
    rb->SetDrag(2);
    Frames(60);  // drag 2 per second: e^-2 of the speed after a second
    EXPECT_NEAR(rb->velocity().x, 0.5f * std::exp(-2.0f), 0.01f);

    // The puck is still turning from the 90 degrees a second set at the start. Freezing must stop
    // that spin and also refuse the new one from a push 0.5 m off centre.
    rb->SetFreezeRotation(true);
    rb->AddForceAtPosition({0, 0, 10}, puck->transform().position() + Vector3(0.5f, 0, 0), engine::ForceMode::Impulse);
    Frames(10);
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero());

    // Drag has to go before the gravity checks. With drag 2, half a second of falling would reach
    // only about 3.1 m/s instead of 4.9.
    rb->SetDrag(0);
    rb->SetUseGravity(false);
    // World gravity comes back while the body still opts out of it, so the first 30 frames test
    // the body's own flag and the next 30 show it being switched on again.
    world().SetGravity({0, -9.81f, 0});
    rb->SetVelocity({});
    Frames(30);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-4f);
    rb->SetUseGravity(true);
    Frames(30);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 0.1f);
}

TEST_F(RigidbodyTest, SceneFilesConfigureBodiesAndColliders) {
    // The ground is 1 m thick and centred at -0.5, so its top is at y = 0. The capsule's long axis
    // is z and it ends 3 m from the bus's centre, while the Front sphere spans z 3.1 to 3.9 and so
    // stands clear of it.
    engine().LoadSceneFromText("s", R"({"objects": [
      {"id": "ground", "name": "Ground", "transform": {"position": [0, -0.5, 0]},
       "components": [{"type": "BoxCollider", "size": [50, 1, 50]}]},
      {"id": "bus", "name": "Bus", "tag": "Player", "transform": {"position": [0, 4, 0]},
       "components": [{"type": "Rigidbody", "mass": 12000, "isKinematic": true, "drag": 0.1,
                       "centerOfMass": [0, -0.5, 0], "interpolation": "Interpolate"},
                      {"type": "CapsuleCollider", "radius": 1, "height": 6, "direction": 2}],
       "children": [{"id": "front", "name": "Front", "tag": "Front", "transform": {"position": [0, 0, 3.5]},
                     "components": [{"type": "SphereCollider", "radius": 0.4, "isTrigger": true}]}]}
    ]})", "scenes/s.json");
    GameObject* bus = engine().FindByName("Bus");
    ASSERT_TRUE(bus);
    auto* rb = bus->GetComponent<Rigidbody>();
    ASSERT_TRUE(rb);
    EXPECT_FLOAT_EQ(rb->mass(), 12000);
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_EQ(rb->interpolation(), Rigidbody::Interpolation::Interpolate);
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, -0.5f, 0));
    // The centre of mass is given relative to the object: 4 - 0.5 = 3.5 in the world.
    EXPECT_NEAR(rb->worldCenterOfMass().y, 3.5f, 1e-4f);
    Frames(30);
    EXPECT_EQ(bus->transform().position(), Vector3(0, 4, 0));  // kinematic: hangs where it was put

    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->name(), "Bus");
    EXPECT_NEAR(hit.point.y, 5, 0.01f);  // capsule along z, radius 1
    // Coming from z = 10, the ray meets the trigger sphere at 3.9 before the capsule's end at 3.
    // Triggers are asked for explicitly, since Front is one and has to be the hit.
    ASSERT_TRUE(engine::Physics::Raycast(engine::Ray{{0, 4, 10}, Vector3::back()}, hit, 100, -1,
                                         engine::QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->name(), "Front");
    EXPECT_TRUE(hit.collider->isTrigger());

    rb->SetIsKinematic(false);
    Frames(120);
    EXPECT_NEAR(bus->transform().position().y, 1, 0.05f);  // lies on its side of radius 1
}

TEST_F(RigidbodyTest, EditedColliderFieldsTakeEffectAtTheNextStep) {
    Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Body(crate, 10);
    Frames(60);
    // The box grows about its centre, so its underside goes from y = 0 to -1, a metre into the
    // ground. The body has to be pushed out until the centre is half the new height up, at 1.5.
    crate->GetComponent<engine::BoxCollider>()->SetSize({1, 3, 1});
    Frames(90);
    EXPECT_NEAR(crate->transform().position().y, 1.5f, 0.05f);  // pushed up by its taller box
}

TEST_F(RigidbodyTest, InterpolationShowsTheBodyBetweenItsLastTwoSteps) {
    world().SetGravity({0, 0, 0});
    GameObject* puck = Box("Puck", {0, 0, 0}, {1, 1, 1});
    Rigidbody* rb = Body(puck);
    rb->SetInterpolation(Rigidbody::Interpolation::Interpolate);
    rb->SetVelocity({6, 0, 0});  // 0.1 m a step
    // Four whole steps leave the body at 0.4, with 0.3 as the step before it, so there are two
    // poses to blend between when the half-step frames begin.
    engine().RunFrames(4, 1.0f / 60.0f);
    // Frames of half a step: every other frame has no step, and shows the halfway pose.
    std::vector<float> xs;
    // The transform should read about 0.35, 0.4, 0.45 and 0.5, moving evenly although the body
    // itself moves only in frames 1 and 3. At the end rb->position() gives the stepped pose, 0.6,
    // while the transform shows 0.5.
    for (int i = 0; i < 4; ++i) {
        engine().Frame(1.0f / 120.0f);
        xs.push_back(puck->transform().position().x);
    }
    EXPECT_NEAR(xs[1] - xs[0], 0.05f, 0.005f);
    EXPECT_NEAR(xs[2] - xs[1], 0.05f, 0.005f);
    EXPECT_NEAR(rb->position().x - xs[3], 0.1f, 0.005f);  // right after a step, a whole step behind
}

TEST_F(RigidbodyTest, AKinematicBodyMovedStepByStepPushesDynamicOnes) {
    Ground();
    GameObject* pusher = Box("Pusher", {-3, 1, 0}, {1, 2, 2});
    Rigidbody* kinematic = Body(pusher, 100);
    kinematic->SetIsKinematic(true);
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Body(crate, 10);
    Frames(10);
    for (int i = 1; i <= 120; ++i) {
        // The target is worked out from i instead of being added up, so rounding does not build up
        // and the last one is x = 3. The faces start 2 m apart, so contact comes after about 40
        // steps.
        kinematic->MovePosition({-3 + i * 0.05f, 1, 0});  // 3 m/s
        Frame();
    }
    EXPECT_NEAR(pusher->transform().position().x, 3, 1e-4f);
    // A pusher centred at 3 has its face at 3.5, which puts a crate shoved ahead of it near 4. One
    // that was passed through would have been left near 0.
    EXPECT_GT(crate->transform().position().x, 3.4f);  // shoved ahead of it
}

TEST_F(RigidbodyTest, AKinematicBodyMovedStepByStepReportsTheVelocityOfItsMotion) {
    // What a dynamic body meets is the kinematic body's velocity, worked out from its motion:
    // kinematic from the start, and turned kinematic after steps as a dynamic body.
    for (bool switchedLater : {false, true}) {
        GameObject* o = Box(switchedLater ? "Switched" : "Kinematic", {0, 10, 0}, {1, 1, 1});
        Rigidbody* rb = Body(o, 10);
        // Gravity would pull the later-switched body down during its five dynamic frames. The
        // first target, at y = 10, would then add an upward jump to the motion.
        rb->SetUseGravity(false);
        if (!switchedLater) rb->SetIsKinematic(true);
        Frames(5);
        if (switchedLater) rb->SetIsKinematic(true);
        for (int i = 1; i <= 30; ++i) {
            rb->MovePosition({i * 0.05f, 10, 0});  // 3 m/s along x
            Frame();
        }
        EXPECT_NEAR(rb->velocity().x, 3, 0.05f) << o->name();
        // Both bodies use the same place, so the first must be gone before the second is made.
        engine::DestroyImmediate(o);
    }
}

TEST_F(RigidbodyTest, BodiesAndSceneryAddedOrRemovedAfterStepsCollideAsFromTheStart) {
    // The world keeps what it knows of its objects between steps; every arrival and departure
    // must reach it. Each case ends with a crate resting on whatever holds it up.
    struct Case {
        const char* what;
        // Builds its own scene and runs some frames itself where the change has to come between
        // steps. The loop below then gives each case 180 more frames to come to rest.
        std::function<GameObject*()> run;  // returns the crate
        float restY;
    };
    const Case cases[] = {
        {"a crate dropped on ground that stood from the start",
         [&] {
             Ground();
             Frames(10);
             GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1});
             Body(crate, 10);
             return crate;
         },
         0.5f},
        {"a shelf put under a falling crate",
         [&] {
             Ground();
             GameObject* crate = Box("Crate", {0, 6, 0}, {1, 1, 1});
             Body(crate, 10);
             // After ten frames the crate has fallen only about 0.15 m. The shelf, with its top at
             // 2.5, therefore appears well below it, and the crate must land there at 3.0 instead
             // of on the ground.
             Frames(10);
             Box("Shelf", {0, 2, 0}, {4, 1, 4});
             return crate;
         },
         3.0f},
        {"a shelf taken away under a resting crate",
         [&] {
             Ground();
             GameObject* shelf = Box("Shelf", {0, 2, 0}, {4, 1, 4});
             GameObject* crate = Box("Crate", {0, 3.5f, 0}, {1, 1, 1});
             Body(crate, 10);
             // The crate starts 0.5 m above the shelf and lands after about 19 frames, so it is
             // lying on the shelf when that is destroyed.
             Frames(30);
             engine::DestroyImmediate(shelf);
             return crate;
         },
         0.5f},
        {"a crate that was kinematic for a while, then dynamic again",
         [&] {
             Ground();
             GameObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
             Rigidbody* rb = Body(crate, 10);
             rb->SetIsKinematic(true);
             Frames(10);
             // Something new arrives while the crate is kinematic, so the world's set of objects
             // changes between the two switches. At x = 5 it is out of the way of the fall.
             Box("Other", {5, 0.5f, 0}, {1, 1, 1});
             Frames(2);
             rb->SetIsKinematic(false);
             return crate;
         },
         0.5f},
    };
    for (const Case& c : cases) {
        GameObject* crate = c.run();
        Frames(180);
        EXPECT_NEAR(crate->transform().position().y, c.restY, 0.05f) << c.what;
        // The pointers are copied out first so that roots() is not being walked while its objects
        // are destroyed. The frame afterwards lets the world step once without them before the
        // next case builds its scene.
        std::vector<GameObject*> roots;
        for (auto& r : engine().roots()) roots.push_back(r.get());
        for (GameObject* o : roots) engine::DestroyImmediate(o);
        Frame();
    }
}

TEST_F(RigidbodyTest, MeshCollidersAreExactScenerySolidHullsOrReportedWhenBroken) {
    GameObject* floor = engine::GameObject::Create("Floor");
    // Two triangles forming a flat 20 m square at y = 0, with no thickness, both wound so that the
    // cross product of their edges points up.
    floor->AddComponent<engine::MeshCollider>()->SetMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}},
                                                         {0, 2, 1, 0, 3, 2});
    GameObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
    Body(crate, 10);
    // A tetrahedron on a body collides as its convex hull.
    GameObject* rock = engine::GameObject::Create("Rock");
    rock->transform().SetPosition({4, 3, 0});
    // The index list is empty because a hull needs just the points. The object's origin is one
    // corner of the shape, and its height depends on the face the rock lands on, so the checks
    // below accept a range.
    rock->AddComponent<engine::MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {});
    Body(rock, 5);
    Frames(120);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
    EXPECT_GT(rock->transform().position().y, -0.1f);
    EXPECT_LT(rock->transform().position().y, 1.0f);

    GameObject* broken = engine::GameObject::Create("Broken");
    // Three vertices allow indices 0 to 2, so 7 is out of range. The mistake is expected in the
    // log, naming the object and the index, and not as an exception.
    broken->AddComponent<engine::MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
    Frame();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "MeshCollider on 'Broken': triangle index 7"));
}

// A plain TEST with its own engine, because the world must arrive later than the components and
// the fixture already has one.
TEST(RigidbodyWithoutWorldAtFirst, ComponentsEnabledBeforeTheWorldJoinItWhenItComes) {
    engine::Engine engine;
    engine::LogCapture quiet;
    GameObject* ground = engine::GameObject::Create("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->SetSize({20, 1, 20});
    GameObject* crate = engine::GameObject::Create("Crate");
    crate->transform().SetPosition({0, 3, 0});
    crate->AddComponent<engine::BoxCollider>();
    Rigidbody* rb = crate->AddComponent<Rigidbody>();
    engine.RunFrames(10, 1.0f / 60);  // no world: nothing moves, nothing breaks
    EXPECT_EQ(crate->transform().position().y, 3);
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    {
        engine::PhysicsWorld world(engine);
        engine.AddSystem(&world);
        // Both counts are read before any frame has run with the world, so the components enabled
        // earlier must have joined by then: one body, and the colliders of the ground and the
        // crate.
        EXPECT_EQ(world.bodyCount(), 1);
        EXPECT_EQ(world.colliderCount(), 2);
        engine.RunFrames(120, 1.0f / 60);
        EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
    }  // the world goes first; the objects outlive it
    engine.RunFrames(5, 1.0f / 60);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
}

}  // namespace
