// SkidMarks: two thresholds, one trail per skid that follows the contact, the road effect only
// when the skid starts on a road; SurfaceScript picks the surface by the road's material type.
#include "driving/skid_marks.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/render.h"

namespace {

// Drives SkidMarks on one wheel through scripted contacts, so a test sets slip, ground and contact
// point frame by frame. Slip() feeds one contact and runs one frame; the tests then read the
// component's state and count the trails in the scene. The surface test uses only the engine and
// the types registered here.
class SkidMarksTest : public testing_support::PhysicsTest {
protected:
    SkidMarksTest() {
        engine::RegisterRenderTypes(engine().types());
        engine::RegisterRenderAssetLoaders(engine().assets());
        trailTemplate_ = engine::GameObject::Create("Trail template");
        trailTemplate_->SetActive(false);
        fxTemplate_ = engine::GameObject::Create("Dust template");
        fxTemplate_->SetActive(false);
        road_ = Box("Road", {0, -0.5f, 0}, {100, 1, 100});
        road_->SetTag("Road");
        grass_ = Box("Grass", {0, -0.5f, 200}, {100, 1, 100});
        auto* car = engine::GameObject::Create("Car");
        // A kinematic body ignores gravity and contacts, so the wheel stays put until a test moves
        // the car itself.
        Body(car, 1000)->SetIsKinematic(true);
        auto* w = engine().CreateGameObject("Wheel", car);
        w->transform().SetLocalPosition({1, 0.7f, 0});
        wheel_ = w->AddComponent<engine::WheelCollider>();
        marks_ = w->AddComponent<SkidMarks>();
        marks_->CorrespondingCollider = wheel_;
        marks_->skidMarkPrefab = trailTemplate_;
        marks_->roadFX = fxTemplate_;
    }
    // One frame with the wheel reporting this slip on this ground at this point.
    void Slip(float s, engine::GameObject* ground = nullptr, engine::Vector3 at = {1, 0, 0}) {
        engine::WheelHit hit;
        hit.sidewaysSlip = -s;  // the sign says which way; only the size counts
        hit.point = at;
        hit.collider = (ground ? ground : road_)->GetComponent<engine::BoxCollider>();
        wheel_->SetScriptedContact(hit);
        Frame();
    }
    // Counts the trails laid so far, ended ones included. A new trail is a child of the wheel for
    // its first frame and a root object afterwards, so both places are searched; the roots alone
    // would miss a skid that has just begun.
    int Skids() const {
        int n = 0;
        for (auto& r : engine_->roots()) n += r->name() == "skid";
        for (auto* c : wheel_->gameObject().GetComponentsInChildren<engine::Transform>(true)) n += c->gameObject().name() == "skid";
        return n;
    }

    engine::GameObject* trailTemplate_ = nullptr;
    engine::GameObject* fxTemplate_ = nullptr;
    engine::GameObject* road_ = nullptr;
    engine::GameObject* grass_ = nullptr;
    engine::WheelCollider* wheel_ = nullptr;
    SkidMarks* marks_ = nullptr;
};

TEST_F(SkidMarksTest, ASkidStartsAboveOnSlipAndEndsOnlyAtOffSlip) {
    struct Step {
        float slip;
        bool skidding;
        int skids;
    };
    // The slips bracket the two thresholds: 0.07 does not start a skid but 0.0701 does, 0.0101
    // keeps one going but 0.01 ends it. A slip of 0.05 lies between them, so it keeps a running
    // skid and yet cannot start one, as the second run shows on both sides of its end.
    const std::vector<std::pair<const char*, std::vector<Step>>> runs = {
        {"exactly onSlip starts nothing, just above does", {{0.07f, false, 0}, {0.0701f, true, 1}}},
        {"falling to between the thresholds keeps it, offSlip ends it",
         {{0.2f, true, 1}, {0.05f, true, 1}, {0.0101f, true, 1}, {0.01f, false, 1}, {0.05f, false, 1}}},
        {"each new skid lays a new trail", {{0.2f, true, 1}, {0.0f, false, 1}, {0.3f, true, 2}, {0.0f, false, 2}, {0.1f, true, 3}}},
    };
    for (const auto& [what, steps] : runs) {
        SCOPED_TRACE(what);
        // Trails outlast their skids and the runs share one scene, so each run counts from here.
        // The second run begins with one trail already lying there, the third with two.
        const int before = Skids();
        for (const Step& s : steps) {
            SCOPED_TRACE(s.slip);
            Slip(s.slip);
            EXPECT_EQ(marks_->skiding(), s.skidding);
            EXPECT_EQ(Skids() - before, s.skids);
        }
        // Ends a skid the run left going. Without it the first run's skid at 0.0701 would carry on
        // into the second, whose 0.2 would then add no trail.
        Slip(0);
    }
}

TEST_F(SkidMarksTest, TheTrailFollowsTheContactAndTheRoadEffectNeedsARoadAtTheStart) {
    Slip(0.3f, road_, {1, 0, 0});
    engine::Ref<engine::GameObject> trail(marks_->skid());
    engine::Ref<engine::GameObject> dust(marks_->road());
    ASSERT_TRUE(trail);
    ASSERT_TRUE(dust) << "started on a road";
    EXPECT_EQ(trail->transform().parent(), &wheel_->transform()) << "a new trail hangs on the wheel";
    // Only the contact moves, by 3 along z, while the wheel stays; so the trail must take its
    // place from the hit point.
    Slip(0.3f, road_, {1, 0, 3});
    EXPECT_EQ(trail->transform().parent(), nullptr);
    EXPECT_NEAR((trail->transform().position() - engine::Vector3{1, 0, 3}).magnitude(), 0, 1e-4f);
    EXPECT_NEAR((dust->transform().position() - engine::Vector3{1, 0, 3}).magnitude(), 0, 1e-4f);
    Slip(0);
    EXPECT_NEAR(trail->transform().position().z, 3, 1e-4f) << "an ended trail stays where it lies";

    // A skid of one frame: its trail must not ride on with the wheel afterwards.
    Slip(0.3f, road_, {1, 0, 0});
    // The second frame of a skid is what took the first trail off the wheel. Here the skid ends
    // before one comes, so ending it has to detach both objects.
    engine::Ref<engine::GameObject> brief(marks_->skid());
    engine::Ref<engine::GameObject> briefDust(marks_->road());
    ASSERT_TRUE(brief && briefDust);
    const engine::Vector3 laid = brief->transform().position();
    Slip(0);
    // Moves the whole car by 40; a trail still hanging on the wheel would go with it and fail the
    // distance check below.
    wheel_->transform().parent()->SetPosition({0, 0, 40});
    Frame();
    EXPECT_EQ(brief->transform().parent(), nullptr);
    EXPECT_EQ(briefDust->transform().parent(), nullptr);
    EXPECT_NEAR((brief->transform().position() - laid).magnitude(), 0, 1e-4f);

    // Started on grass, then sliding onto the road: no road effect for this skid.
    Slip(0.3f, grass_, {1, 0, 200});
    EXPECT_EQ(marks_->road(), nullptr);
    // Same skid, now on the tagged box: the ground is judged once, at the start.
    Slip(0.3f, road_, {1, 0, 5});
    EXPECT_EQ(marks_->road(), nullptr);
    // A contact without a collider, or an airborne wheel, neither throws nor starts one.
    Slip(0);
    engine::WheelHit bare;
    bare.sidewaysSlip = 0.5f;
    wheel_->SetScriptedContact(bare);
    Frame();
    // Slip alone starts the skid; the collider matters only for the road effect.
    EXPECT_TRUE(marks_->skiding());
    EXPECT_EQ(marks_->road(), nullptr);
    wheel_->SetScriptedContact({}, false);
    Frame();
    EXPECT_FALSE(marks_->skiding());
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

TEST_F(SkidMarksTest, SurfaceScriptPicksTheOpaqueOrSeeThroughSurfaceByTheRoadsMaterialType) {
    WriteAsset("prefabs/materials/surfaceMaterial.json", R"({"shader": "Standard", "color": [0.2, 0.2, 0.2, 1]})");
    WriteAsset("prefabs/materials/surfaceAlphaMaterial.json", R"({"shader": "Transparent/Diffuse", "color": [0.2, 0.2, 0.2, 0.5]})");
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        auto* roadObject = engine::GameObject::Create("Road object");
        roadObject->AddComponent<engine::Road>()->materialType = type;
        auto* piece = engine::GameObject::Create("Piece");
        // The surface's parent holds the marker that points to the road; the road object itself is
        // not among its ancestors.
        piece->AddComponent<engine::RoadMarker>()->road = roadObject->GetComponent<engine::Road>();
        auto* surface = engine().CreateGameObject("Surface", piece);
        surface->AddComponent<engine::MeshFilter>();
        auto* renderer = surface->AddComponent<engine::MeshRenderer>();
        auto* script = surface->AddComponent<SurfaceScript>();
        Frame();
        ASSERT_NE(script->surface(), nullptr);
        EXPECT_EQ(renderer->sharedMaterial(), script->surface()) << "the renderer draws with its own copy";
        const std::string want = type ? "surfaceAlphaMaterial" : "surfaceMaterial";
        auto* loaded = engine().assets().Load<engine::Material>("prefabs/materials/" + want + ".json");
        // The script's material must be a different object from the loaded asset, so that changing
        // it leaves the asset as it was.
        EXPECT_NE(script->surface(), loaded);
        EXPECT_EQ(script->surface()->transparent(), type != 0);
    }
}

}  // namespace
