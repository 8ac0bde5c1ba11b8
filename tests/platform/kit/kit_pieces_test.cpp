// The kit's pieces: the on-screen wheel turned by a drag and springing back, the camera
// manager's list, the course pieces' saved counters and the trailer coupling's joint, and the
// skid trail's mesh that grows but stays bounded.
#include <cmath>

#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/cull_index.h"
#include "platform/render/render.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"

namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;

class KitPiecesTest : public testing_support::PhysicsTest {
protected:
    KitPiecesTest() {
        engine::RegisterUiTypes(engine().types());
        engine::RegisterKitTypes(engine().types());
        engine::PlayerPrefs::DeleteAll();
        Input::Reset();
        Input::SetScreenSize(1280, 720);
    }
    ~KitPiecesTest() override { Input::Reset(); }
};

TEST_F(KitPiecesTest, TheWheelTurnsWithItsFingerIgnoresOthersAndSpringsBack) {
    engine::InputSystem devices(engine());
    engine::EventSystem events(engine());
    // A 200-pixel wheel centred at (300, 200) on a screen-space canvas of the window's size.
    engine().LoadSceneFromText("ui", R"({"objects": [
      {"id": "canvas", "name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
        {"id": "wheel", "name": "Wheel", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 0.5],
                                                  "anchoredPosition": [300, 200], "sizeDelta": [200, 200]},
         "components": [{"type": "Image"}, {"type": "SteeringWheel", "maxSteerAngle": 180, "releaseSpeed": 360}]},
        {"id": "pedal", "name": "Pedal", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 0.5],
                                                  "anchoredPosition": [1100, 200], "sizeDelta": [120, 200]},
         "components": [{"type": "Image"}, {"type": "HoldButton"}]}]}]})",
                                "scenes/ui.json");
    auto* wheel = engine().FindByName("Wheel")->GetComponent<engine::SteeringWheel>();
    auto* pedal = engine().FindByName("Pedal")->GetComponent<engine::HoldButton>();
    Frame();
    // A finger on the wheel's top edge drags a quarter turn clockwise to its right edge while a
    // second finger holds the pedal.
    Input::InjectTouch(0, TouchPhase::Began, {300, 290});
    Input::InjectTouch(1, TouchPhase::Began, {1100, 200});
    Frame();
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        const float a = 1.5707963f * (1 - float(i) / steps);  // from 90° down to 0°
        Input::InjectTouch(0, TouchPhase::Moved, {300 + 90 * std::cos(a), 200 + 90 * std::sin(a)});
        Frame();
    }
    EXPECT_NEAR(wheel->angle(), 90, 0.5f);
    EXPECT_NEAR(wheel->GetClampedValue(), 0.5f, 0.01f);
    EXPECT_TRUE(pedal->isHeld()) << "both fingers at once";
    // The pedal finger moving does not turn the wheel.
    Input::InjectTouch(1, TouchPhase::Moved, {1120, 260});
    Frame();
    EXPECT_NEAR(wheel->angle(), 90, 0.5f);
    // Let go: back to the centre at releaseSpeed (90° at 360°/s is a quarter of a second).
    Input::InjectTouch(0, TouchPhase::Ended, {390, 200});
    Frames(8);
    EXPECT_GT(wheel->angle(), 30);
    EXPECT_LT(wheel->angle(), 90);
    Frames(12);
    EXPECT_EQ(wheel->angle(), 0);
    EXPECT_TRUE(pedal->isHeld());
}

TEST_F(KitPiecesTest, TheCameraManagerShowsOneCameraAndNextWrapsWhileAllowed) {
    auto* cams = engine::GameObject::Create("Rig")->AddComponent<engine::CameraManager>();
    for (int i = 0; i < 3; ++i) cams->cameras.push_back(engine::GameObject::Create("Cam" + std::to_string(i)));
    Frame();
    auto shown = [&] {
        std::string s;
        for (auto& c : cams->cameras) s += c->activeSelf() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(shown(), "100");
    cams->NextCamera();
    cams->NextCamera();
    EXPECT_EQ(shown(), "001");
    cams->NextCamera();
    EXPECT_EQ(shown(), "100") << "wraps from the last to the first";
    cams->canChange = false;
    cams->NextCamera();
    EXPECT_EQ(shown(), "100");
    cams->ActivateCamera(7);  // outside the list: none shown, current kept
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(cams->current, 0);
}

TEST_F(KitPiecesTest, CoursePiecesCountTouchesByThePlayerOnly) {
    auto* player = Box("Truck", {}, {1, 1, 1});
    player->SetTag("Player");
    auto* stranger = Box("Trailer", {}, {1, 1, 1});
    auto& p = *player->GetComponent<engine::BoxCollider>();
    auto& s = *stranger->GetComponent<engine::BoxCollider>();

    auto* cone = engine::GameObject::Create("Cone")->AddComponent<engine::CollisionItem>();
    auto* wall = engine::GameObject::Create("Wall")->AddComponent<engine::CollisionItem>();
    wall->failsCourse = true;
    int failures = 0;
    wall->onFailed.AddListener([&] { ++failures; });
    auto* marker = engine::GameObject::Create("Marker")->AddComponent<engine::CheckpointMarker>();
    int reached = 0;
    marker->onReached.AddListener([&] { ++reached; });

    for (engine::Component* c : std::initializer_list<engine::Component*>{cone, wall, marker}) c->OnTriggerEnter(s);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalCollisions"), 0);
    EXPECT_EQ(reached, 0);
    cone->OnTriggerEnter(p);
    cone->OnTriggerEnter(p);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalCollisions"), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalFailed"), 0);
    wall->OnTriggerEnter(p);
    wall->OnTriggerEnter(p);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalCollisions"), 4);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalFailed"), 1) << "a course fails once";
    EXPECT_EQ(failures, 1);
    marker->OnTriggerEnter(p);
    EXPECT_EQ(reached, 1);
}

TEST_F(KitPiecesTest, TheCouplingJoinsTheTrailerToThePlayersBodyOnce) {
    Ground();
    auto* truck = Box("Truck", {0, 1, 5}, {2, 1, 6});
    truck->SetTag("Player");
    Body(truck, 8000);
    auto* trailer = Box("Trailer", {0, 1, -4}, {2, 1, 8});
    Body(trailer, 3000);
    auto* joint = trailer->AddComponent<engine::ConfigurableJoint>();
    joint->SetEnabled(false);
    auto* coupling = trailer->AddComponent<engine::TrailerCoupling>();
    coupling->joint = joint;
    int coupled = 0;
    coupling->onCoupled.AddListener([&] { ++coupled; });
    Frames(5);
    coupling->OnTriggerEnter(*trailer->GetComponent<engine::BoxCollider>());  // untagged
    EXPECT_FALSE(coupling->coupled());
    coupling->OnTriggerEnter(*truck->GetComponent<engine::BoxCollider>());
    coupling->OnTriggerEnter(*truck->GetComponent<engine::BoxCollider>());
    EXPECT_TRUE(coupling->coupled());
    EXPECT_EQ(coupled, 1);
    EXPECT_TRUE(joint->enabled());
    EXPECT_EQ(joint->connectedBody.get(), truck->GetComponent<engine::Rigidbody>());
    // Joined, the trailer follows the truck pulled away.
    for (int i = 0; i < 120; ++i) {
        truck->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 3});
        Frame();
    }
    EXPECT_GT(trailer->transform().position().z, -4 + 4);
}

TEST_F(KitPiecesTest, TheSkidTrailGrowsAsItIsMovedAndKeepsOnlyItsLastPoints) {
    engine::RegisterRenderTypes(engine().types());
    auto* o = engine::GameObject::Create("skid");
    auto* filter = o->AddComponent<engine::MeshFilter>();
    o->AddComponent<engine::MeshRenderer>();
    auto* trail = o->AddComponent<engine::SkidTrail>();
    trail->maxPoints = 20;
    trail->minVertexDistance = 0.5f;
    Frame();
    EXPECT_EQ(trail->pointCount(), 1);
    for (int i = 1; i <= 10; ++i) {
        o->transform().SetPosition({0, 0, 0.25f * i});  // a point every other frame
        Frame();
    }
    EXPECT_EQ(trail->pointCount(), 6);
    ASSERT_EQ(filter->mesh(), trail->mesh());
    const auto& v = trail->mesh()->vertices();
    ASSERT_EQ(v.size(), 12u);
    // World positions: the ribbon runs back to the start, width across x.
    EXPECT_NEAR(v.front().z, 0, 1e-4f);
    EXPECT_NEAR(std::fabs(v[0].x - v[1].x), trail->width, 1e-4f);
    EXPECT_NEAR(v[0].y, trail->lift, 1e-4f);
    for (int i = 11; i <= 200; ++i) {
        o->transform().SetPosition({0, 0, 0.25f * i});
        Frame();
    }
    EXPECT_EQ(trail->pointCount(), 20) << "bounded";
    EXPECT_LE(trail->mesh()->vertices().size(), 2u * 21);
    EXPECT_NEAR(trail->mesh()->vertices().front().z, 50 - 9.5f, 0.3f) << "the oldest points went first";
}

// Checked after every frame of a slide that turns while its oldest points go: each vertex pair
// straddles its point `width` apart, square to the ribbon's direction there, the last pair sits
// at the object, and the renderer draws and bounds the ribbon where it lies, however the object
// itself is turned.
TEST_F(KitPiecesTest, TheSkidTrailRibbonFollowsItsWorldPathAsItTurnsAndDropsItsOldestPoints) {
    engine::RegisterRenderTypes(engine().types());
    auto* o = engine::GameObject::Create("skid");
    o->AddComponent<engine::MeshFilter>();
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    auto* trail = o->AddComponent<engine::SkidTrail>();
    trail->maxPoints = 8;
    trail->minVertexDistance = 0.5f;
    o->transform().SetPositionAndRotation({3, 0, -2}, engine::Quaternion::Euler(0, 70, 0));
    Frame();
    engine::Vector3 at{3, 0, -2};
    for (int step = 0; step < 60; ++step) {
        // Straight along z, then a quarter circle onto x, then straight along x; some frames
        // move less than a point's spacing.
        if (step < 15) at += {0, 0, 0.3f};
        else if (step < 35) {
            const float a = (step - 14) * 4.5f * engine::Mathf::Deg2Rad;
            at = engine::Vector3{3 + 5 - 5 * std::cos(a), 0, -2 + 4.5f + 5 * std::sin(a)};
        } else at += {0.4f, 0, 0};
        o->transform().SetPosition(at);
        Frame();
        const auto& v = trail->mesh()->vertices();
        ASSERT_EQ(v.size() % 2, 0u);
        const size_t n = v.size() / 2;
        ASSERT_GE(n, 2u) << step;
        ASSERT_LE(n, 9u) << step;
        EXPECT_EQ(trail->mesh()->GetTriangles(0).size(), 12 * (n - 1)) << step;
        auto mid = [&](size_t i) { return (v[2 * i] + v[2 * i + 1]) * 0.5f; };
        for (size_t i = 0; i < n; ++i) {
            const engine::Vector3 across = v[2 * i + 1] - v[2 * i];
            EXPECT_NEAR(across.magnitude(), trail->width, 1e-4f) << "step " << step << " pair " << i;
            EXPECT_NEAR(mid(i).y, trail->lift, 1e-4f);
            engine::Vector3 along = mid(std::min(i + 1, n - 1)) - mid(i > 0 ? i - 1 : 0);
            along.y = 0;
            if (along.magnitude() > 1e-3f)
                EXPECT_NEAR(engine::Vector3::Dot(across.normalized(), along.normalized()), 0, 1e-3f)
                    << "step " << step << " pair " << i << " of " << n;
        }
        EXPECT_NEAR((mid(n - 1) - (at + engine::Vector3{0, trail->lift, 0})).magnitude(), 0, 1e-4f) << step;
        const engine::Bounds b = renderer->bounds();
        for (size_t i = 0; i < n; ++i) {
            const engine::Vector3 m = mid(i);
            EXPECT_TRUE(m.x >= b.min().x - 1e-3f && m.x <= b.max().x + 1e-3f && m.z >= b.min().z - 1e-3f &&
                        m.z <= b.max().z + 1e-3f)
                << "step " << step << " pair " << i;
        }
    }
    EXPECT_EQ(trail->pointCount(), 8);
}

}  // namespace

// A long session leaves many trails and a city of still renderers: a sliding wheel's trail must
// re-file itself in the cull index, bounded where it now reaches, and nothing else.
TEST_F(KitPiecesTest, AGrowingSkidTrailReFilesOnlyItselfInTheCullIndexWithItsNewReach) {
    engine::RegisterRenderTypes(engine().types());
    const auto cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    for (int i = 0; i < 40; ++i) {
        auto* still = engine::GameObject::Create("still");
        still->AddComponent<engine::MeshFilter>()->SetMesh(cube.get());
        still->AddComponent<engine::MeshRenderer>();
        still->transform().SetPosition({static_cast<float>(i % 8) * 10, 0, static_cast<float>(i / 8) * 10});
    }
    auto* o = engine::GameObject::Create("skid");
    o->AddComponent<engine::MeshFilter>();
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    o->AddComponent<engine::SkidTrail>()->minVertexDistance = 0.5f;
    engine::CullIndex& index = engine::CullIndex::Instance();
    auto query = [&] {
        engine::Bounds reach;
        bool found = false;
        index.Query(engine::Renderer::NextRenderStamp(), false,
                    [](const engine::Bounds&) { return engine::CullIndex::Overlap::Inside; },
                    [&](engine::CullIndex::Member& m) {
                        if (m.renderer == renderer) reach = m.box, found = true;
                    });
        EXPECT_TRUE(found);
        return reach;
    };
    Frame();
    query();
    for (int i = 1; i <= 12; ++i) {
        o->transform().SetPosition({0, 0, 1.0f * i});
        Frame();
        const engine::Bounds reach = query();
        EXPECT_EQ(index.refiledCount(), 1) << "frame " << i;
        EXPECT_NEAR(reach.max().z, 1.0f * i, 0.2f) << "frame " << i;
    }
}
