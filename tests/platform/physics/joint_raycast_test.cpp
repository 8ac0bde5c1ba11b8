// The trailer joint (hitch holds, yaw is free, collision between the joined bodies switches),
// and ray queries (nearest hit, triggers, layers, the ray through a screen point).
#include <cmath>
#include <functional>

#include "physics_fixture.h"

namespace {

using engine::ConfigurableJoint;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// With gravity off and no ground, bodies move only through the velocities, joints and contacts of
// the test.
class JointTest : public testing_support::PhysicsTest {
protected:
    JointTest() { world().SetGravity({0, 0, 0}); }
};

TEST_F(JointTest, AHitchDragsTheTrailerAlongAndLetsItSwing) {
    GameObject* truck = Box("Truck", {0, 2, 0}, {2, 2, 4});
    auto* truckBody = Body(truck, 5000);
    GameObject* trailer = Box("Trailer", {0, 2, -5}, {2, 2, 5});
    Body(trailer, 3000);
    auto* hitch = trailer->AddComponent<ConfigurableJoint>();
    hitch->connectedBody = truckBody;
    hitch->anchor = {0, 0, 3};  // half a metre ahead of the trailer, at the truck's tail
    // Only yaw is freed. The linear axes stay as the component starts, and the pin check below
    // requires them to hold.
    hitch->angularYMotion = ConfigurableJoint::Motion::Free;
    Frame();
    // Only the truck is pushed, so any movement of the trailer comes through the hitch. Shared
    // over both masses, 5000 · 5 / 8000 leaves roughly 3.1 m/s.
    truckBody->SetVelocity({0, 0, 5});
    truckBody->SetAngularVelocity({0, 30, 0});  // the truck swings right
    Frames(60);
    // Both points are the hitch, seen once from the truck's tail and once from the trailer's
    // anchor. Box sizes the collider and leaves the transform unscaled, so these local offsets are
    // plain distances.
    Vector3 pin = truck->transform().TransformPoint({0, 0, -2});
    Vector3 trailerPin = trailer->transform().TransformPoint({0, 0, 3});
    EXPECT_LT((pin - trailerPin).magnitude(), 0.05f);
    EXPECT_GT(trailer->transform().position().z, -3.0f);  // pulled forwards
    // DeltaAngle goes the short way round, so headings of 359° and 1° differ by 2° and not by
    // 358°.
    float relativeYaw = engine::Mathf::DeltaAngle(trailer->transform().eulerAngles().y, truck->transform().eulerAngles().y);
    EXPECT_GT(std::fabs(relativeYaw), 3);  // the trailer lags the truck's turn
}

TEST_F(JointTest, CollisionBetweenTheJoinedBodiesSwitchesAtRunTime) {
    GameObject* a = Box("A", {0, 0, 0}, {2, 2, 2});
    Body(a, 10);
    // The centres are 1 apart and the boxes 2 wide, so they overlap by 1.
    GameObject* b = Box("B", {1, 0, 0}, {2, 2, 2});  // half inside A
    auto* bodyB = Body(b, 10);
    auto* joint = a->AddComponent<ConfigurableJoint>();
    joint->connectedBody = bodyB;
    // With the linear axes free the joint doesn't hold the boxes in place, so only a contact could
    // change their distance.
    for (auto m : {&ConfigurableJoint::xMotion, &ConfigurableJoint::yMotion, &ConfigurableJoint::zMotion})
        joint->*m = ConfigurableJoint::Motion::Free;
    Frames(30);
    // An unchanged distance shows that joined bodies don't collide unless asked to.
    EXPECT_NEAR(b->transform().position().x - a->transform().position().x, 1, 1e-3f);  // left overlapping

    joint->SetEnableCollision(true);
    Frames(30);
    // Full separation is a distance of 2. The limit of 1.9 allows for the small overlap a solver
    // may leave.
    EXPECT_GT(b->transform().position().x - a->transform().position().x, 1.9f);  // pushed apart
}

// Gravity stays on here, but the colliders have no body or a kinematic one, so they stay where
// they are put.
class RaycastTest : public testing_support::PhysicsTest {};

TEST_F(RaycastTest, StaticCollidersFollowEditsMovesAndScalesAtTheNextStep) {
    // A static box under a moving parent, and one beside it that nothing touches.
    engine::GameObject* parent = engine::GameObject::Create("Parent");
    engine::GameObject* box = Box("Box", {0, 0, 5}, {1, 1, 1}, false, parent);
    Box("Still", {6, 0, 0}, {1, 1, 1});
    const engine::Ray ahead{{0, 0, 0}, Vector3::forward()}, aside{{0, 0, 0}, Vector3::right()};
    // The steps build on each other, so their order matters and each distance includes the earlier
    // changes.
    struct Step {
        const char* what;
        std::function<void()> change;
        float distance;  // to the box's near face after the next step
    };
    // The near face is the box's centre minus half its depth: 5 - 0.5 = 4.5, then 5 - 1.5 = 3.5
    // with depth 3. The parent moves the centre to 7, giving 5.5. Scale 2 doubles the half depth
    // to 3, giving 4. The centre offset of 1 is scaled as well, so the centre lies at 9 and the
    // face at 6.
    const Step steps[] = {
        {"as built", [] {}, 4.5f},
        {"size edited in place", [&] { box->GetComponent<engine::BoxCollider>()->SetSize({1, 1, 3}); }, 3.5f},
        {"parent moved", [&] { parent->transform().SetPosition({0, 0, 2}); }, 5.5f},
        {"own scale", [&] { box->transform().SetLocalScale({1, 1, 2}); }, 4.0f},
        {"centre edited", [&] { box->GetComponent<engine::BoxCollider>()->SetCenter({0, 0, 1}); }, 6.0f},
    };
    for (const Step& s : steps) {
        s.change();
        engine().Frame(1.0f / 60.0f);
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::Physics::Raycast(ahead, hit)) << s.what;
        EXPECT_NEAR(hit.distance, s.distance, 1e-3f) << s.what;
        // The untouched box has its face at 6 - 0.5 = 5.5. Measuring it every time shows that
        // updating one static collider neither loses nor shifts another.
        ASSERT_TRUE(engine::Physics::Raycast(aside, hit)) << s.what;
        EXPECT_NEAR(hit.distance, 5.5f, 1e-3f) << s.what;
    }
}

TEST_F(RaycastTest, EveryShapeSetterReachesTheNextStepAlsoOnABody) {
    // One collider straight ahead at z = 5, built and stepped once, then one setter; the ray
    // then meets what the setter made of it (-1: nothing).
    struct Case {
        const char* what;
        bool onBody;  // kinematic, so that it stays put
        std::function<engine::Collider*(GameObject*)> make;
        std::function<void(engine::Collider*)> edit;
        float before, after;
    };
    auto sphere = [](GameObject* o) -> engine::Collider* { return o->AddComponent<engine::SphereCollider>(); };
    // Direction 2 lays the capsule along z, so the ray meets its rounded end and the distance
    // depends on the height.
    auto capsule = [](GameObject* o) -> engine::Collider* {
        auto* c = o->AddComponent<engine::CapsuleCollider>();
        c->SetDirection(2);
        return c;
    };
    // A triangle across the ray at local depth z; the point x = 0, y = 0 lies inside it, so the
    // ray hits it.
    auto face = [](float z) {
        return std::vector<Vector3>{{-1, -1, z}, {1, -1, z}, {0, 1, z}};
    };
    auto mesh = [&](GameObject* o) -> engine::Collider* {
        auto* c = o->AddComponent<engine::MeshCollider>();
        c->SetMesh(face(-1), {0, 1, 2});
        return c;
    };
    auto box = [](GameObject* o) -> engine::Collider* { return o->AddComponent<engine::BoxCollider>(); };
    // All stand at z = 5. The lying capsule reaches 1 towards the ray, then 2 with height 4;
    // upright, only its radius of 0.5 counts, hence 4.5. The box moved by -2 has its face at 5 - 2
    // - 0.5 = 2.5. The trigger case ends in -1 because a plain ray ignores triggers. The last case
    // leaves an edit and a removal waiting for the same step, and the removal must win.
    const Case cases[] = {
        {"sphere radius", false, sphere, [](auto* c) { static_cast<engine::SphereCollider*>(c)->SetRadius(1); }, 4.5f, 4.0f},
        {"sphere radius on a body", true, sphere, [](auto* c) { static_cast<engine::SphereCollider*>(c)->SetRadius(1); }, 4.5f, 4.0f},
        {"capsule height", false, capsule, [](auto* c) { static_cast<engine::CapsuleCollider*>(c)->SetHeight(4); }, 4.0f, 3.0f},
        {"capsule turned upright", false, capsule, [](auto* c) { static_cast<engine::CapsuleCollider*>(c)->SetDirection(1); }, 4.0f, 4.5f},
        {"mesh replaced", false, mesh, [&](auto* c) { static_cast<engine::MeshCollider*>(c)->SetMesh(face(-2), {0, 1, 2}); }, 4.0f, 3.0f},
        {"box made a trigger", false, box, [](auto* c) { c->SetIsTrigger(true); }, 4.5f, -1},
        {"box size on a body", true, box, [](auto* c) { static_cast<engine::BoxCollider*>(c)->SetSize({1, 1, 3}); }, 4.5f, 3.5f},
        {"box centre on a body", true, box, [](auto* c) { c->SetCenter({0, 0, -2}); }, 4.5f, 2.5f},
        {"edited, then disabled before the step", false, box, [](auto* c) {
             static_cast<engine::BoxCollider*>(c)->SetSize({1, 1, 3});
             c->SetEnabled(false);
         }, 4.5f, -1},
    };
    const engine::Ray ahead{{0, 0, 0}, Vector3::forward()};
    auto distance = [&] {
        engine::RaycastHit hit;
        return engine::Physics::Raycast(ahead, hit) ? hit.distance : -1.0f;
    };
    for (const Case& c : cases) {
        GameObject* o = engine::GameObject::Create(c.what);
        o->transform().SetPosition({0, 0, 5});
        // The body is added before the collider, so the collider is created on an object that
        // already has one.
        if (c.onBody) Body(o)->SetIsKinematic(true);
        engine::Collider* collider = c.make(o);
        engine().Frame(1.0f / 60.0f);
        // Measuring before the edit shows that the collider was already in the world, so the
        // setter has to change an existing shape.
        EXPECT_NEAR(distance(), c.before, 1e-3f) << c.what;
        c.edit(collider);
        engine().Frame(1.0f / 60.0f);
        EXPECT_NEAR(distance(), c.after, 1e-3f) << c.what;
        // Every case uses the same spot, so a leftover object would block the next ray.
        engine::DestroyImmediate(o);
    }
}

TEST_F(RaycastTest, FindsTheNearestSolidColliderOnTheAskedLayers) {
    Box("Near", {0, 0, 5}, {1, 1, 1})->SetLayer(3);
    Box("Far", {0, 0, 10}, {1, 1, 1});
    // The sensor is nearest of all, so a query that forgot to skip triggers would return it.
    Box("Sensor", {0, 0, 2}, {1, 1, 1}, true);
    engine::Ray ray{{0, 0, 0}, Vector3::forward()};
    engine::RaycastHit hit;

    ASSERT_TRUE(engine::Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider->name(), "Near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // The normal points back towards the ray's origin.
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), nullptr);

    // A mask of -1 has every bit set and so takes in all layers; only the trigger setting differs
    // from the query above.
    ASSERT_TRUE(engine::Physics::Raycast(ray, hit, 100, -1, engine::QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->name(), "Sensor");
    // Clearing bit 3 leaves out Near's layer, so the ray goes on to Far.
    ASSERT_TRUE(engine::Physics::Raycast(ray, hit, 100, ~(1 << 3)));
    EXPECT_EQ(hit.collider->name(), "Far");
    // The range of 4 ends before Near's face at 4.5.
    EXPECT_FALSE(engine::Physics::Raycast(ray, hit, 4));

    // Hits come sorted by distance, and the sensor is left out here too.
    auto all = engine::Physics::RaycastAll(ray);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->name(), "Near");
    EXPECT_EQ(all[1].collider->name(), "Far");
}

TEST_F(RaycastTest, APickThroughAScreenPointHitsWhatTheCameraSeesThere) {
    Box("Left", {-4, 0, 10}, {2, 2, 2});
    Box("Middle", {0, 0, 10}, {2, 2, 2});
    engine::CameraView camera;
    camera.pixelRect = {0, 0, 800, 600};
    camera.fieldOfView = 60;
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::RaycastFromScreen(camera, {400, 300}, hit));
    EXPECT_EQ(hit.collider->name(), "Middle");
    // The left box's centre: x = -4 at 10 m with tan(30°) · 4/3 of half-width per metre.
    float x = 400 + 400 * (-4.0f / 10) / (std::tan(30 * engine::Mathf::Deg2Rad) * 800 / 600);
    // x comes to about 192, since 0.4 / 0.77 is 0.52 of the 400 pixels to the left of the middle.
    ASSERT_TRUE(engine::Physics::RaycastFromScreen(camera, {x, 300}, hit));
    EXPECT_EQ(hit.collider->name(), "Left");
    // 290 pixels off the middle is more than 5 units off the axis at the boxes' distance, while
    // they reach only 1.
    EXPECT_FALSE(engine::Physics::RaycastFromScreen(camera, {400, 590}, hit));

    // A camera turned round sees nothing; an orthographic one looks straight along its axis.
    camera.rotation = Quaternion::Euler(0, 180, 0);
    EXPECT_FALSE(engine::Physics::RaycastFromScreen(camera, {400, 300}, hit));
    camera.rotation = Quaternion::identity();
    camera.orthographic = true;
    camera.orthographicSize = 5;
    // The left edge lies half a view width from the centre. The half height of 5 times 800 / 600
    // gives 6.67.
    engine::Ray ray = engine::ScreenPointToRay(camera, {0, 300});
    EXPECT_NEAR(ray.origin.x, -5 * 800.0f / 600, 1e-3f);
    EXPECT_EQ(ray.direction, Vector3::forward());
}

// The engine here has no physics world added, and queries must then report no hit.
TEST(RaycastWithoutWorld, HitsNothing) {
    engine::Engine engine;
    engine::RaycastHit hit;
    EXPECT_FALSE(engine::Physics::Raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_TRUE(engine::Physics::RaycastAll({{0, 0, 0}, Vector3::forward()}).empty());
}

}  // namespace
