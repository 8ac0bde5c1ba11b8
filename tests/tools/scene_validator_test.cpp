// The content validator: every committed scene loads with the game's own registry (so every
// type, field, reference and asset resolves), and every driving scene holds playable levels and
// routes: a spawn point, a path of waypoints with their five markers, two distinct stops with six
// sensors each, containers of two stops with routes that start there, and a vehicle template
// for every vehicle number the garage offers. The practice yard holds its courses, each with its
// checkpoints wired to its manager and a finish bay, two of them with a trailer to couple and one
// driven with the city bus and its stop trigger, and the garage offers a way into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/bus_stop.h"
#include "game/bus_stop_trigger_item.h"
#include "game/game_controller.h"
#include "game/level.h"
#include "game/waypoint.h"
#include "game/waypoints_container.h"
#include "driving/checkpoints.h"
#include "driving/input_system.h"
#include "driving/skid_marks.h"
#include "driving/trailer.h"
#include "driving/yard_course.h"
#include "garage/customization.h"
#include "garage/menus.h"
#include "garage/paint_and_upgrades.h"
#include "garage/settings.h"
#include "garage/vehicle_select.h"
#include "platform/kit/kit.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle.h"
#include "tools/content_support.h"

namespace fs = std::filesystem;
using namespace Orvane::Game;

namespace {

std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(citybus::content::AssetRoot() + "/scenes"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // Directory iteration has no fixed order; sorting makes the scenes run, and fail, in the same
    // order on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Gathers the components of one type from the whole scene by searching under each root in turn.
// The result holds raw pointers and keeps nothing alive, so a caller has to hold on to the staged
// scene while it uses them.
template <class T>
std::vector<T*> AllOf(const engine::StagedScene& scene) {
    std::vector<T*> out;
    for (const auto& root : scene.roots)
        for (T* t : root->GetComponentsInChildren<T>(true)) out.push_back(t);
    return out;
}

// The test framework makes a new fixture for each test, so every test gets its own engine, with
// the asset root and the type registry set before its first Build.
class SceneValidator : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.SetAssetRoot(citybus::content::AssetRoot());
        citybus::content::RegisterContentTypes(engine_);
    }
    // Tests keep the result in locals, which are released at the end of the test body while
    // engine_, a member of the fixture, still exists.
    std::shared_ptr<engine::StagedScene> Build(const std::string& name) { return engine::SceneBuilder::BuildSceneFile(engine_, name); }

    engine::Engine engine_;
};

// A stop of a level: its six sensors, one of each type, each reporting to this stop.
void ExpectStop(const BusStop* stop, const std::string& what) {
    SCOPED_TRACE(what);
    // A failed ASSERT in a helper returns from the helper only, and the calling test goes on. Here
    // it prevents a null dereference below, but the caller still has to guard its own use of the
    // same pointer.
    ASSERT_NE(stop, nullptr);
    EXPECT_NE(stop->parkRenderer.get(), nullptr);
    EXPECT_NE(stop->startIcon.get(), nullptr);
    EXPECT_NE(stop->passengers.get(), nullptr);
    ASSERT_EQ(stop->items.size(), 6u);
    // Six sensors must give six different types. If two of them shared a type, the set would end
    // with 5 entries and the last check would fail, although the count of items was right.
    std::set<int> types;
    for (const auto& item : stop->items) {
        ASSERT_NE(item.get(), nullptr);
        types.insert(static_cast<int>(item->triggerType));
        EXPECT_EQ(item->busStop.get(), stop) << "a sensor of " << stop->gameObject().name() << " reports elsewhere";
        auto* box = item->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger());
    }
    EXPECT_EQ(types.size(), 6u) << "sensor types repeat";
}

// Checks one level or route from its spawn point to its last waypoint. Fixed levels and endless
// routes share these rules and differ only in the expected type, which the caller passes in.
void ExpectLevel(const Level* level, Level::LevelType type, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->type, type);
    EXPECT_NE(level->spawnPoint.get(), nullptr) << "no spawn point";
    ASSERT_NE(level->path.get(), nullptr) << "no path";
    // Two missing stops compare equal as well, so they fail here before ExpectStop reports each of
    // them.
    EXPECT_NE(level->start.get(), level->end.get()) << "start and end are one stop";
    ExpectStop(level->start.get(), "start stop");
    ExpectStop(level->end.get(), "end stop");
    // Three is the smallest path that can pass: a Start, one Point and an End. The order of this
    // list matters too, since the first and last entries are checked for their types after the
    // loop.
    auto waypoints = level->path->GetComponentsInChildren<Waypoint>(true);
    ASSERT_GE(waypoints.size(), 3u);
    int points = 0;
    for (const Waypoint* w : waypoints) {
        SCOPED_TRACE(w->gameObject().name());
        EXPECT_NE(w->backward.get(), nullptr);
        EXPECT_NE(w->forward.get(), nullptr);
        EXPECT_NE(w->end.get(), nullptr);
        EXPECT_NE(w->start.get(), nullptr);
        ASSERT_NE(w->point.get(), nullptr);
        EXPECT_NE(w->point->GetComponent<engine::MeshRenderer>(), nullptr) << "the point marker needs a renderer";
        EXPECT_NE(w->GetComponent<engine::BoxCollider>(), nullptr) << "a waypoint needs its trigger";
        // The link must hold in both directions: the path finds the waypoint among its children,
        // and the waypoint names that same path as its container.
        EXPECT_EQ(w->container.get(), level->path.get());
        // The comparison adds 1 for a Point and 0 for the other types, so Start, Point, Point, End
        // gives 2.
        points += w->type == Waypoint::WaypointType::Point;
        // Only the ends of a path may lie in a bus stop, and only a Point may be marked as
        // intersected.
        if (w->isInBusStop) {
            EXPECT_TRUE(w->type == Waypoint::WaypointType::Start || w->type == Waypoint::WaypointType::End);
        }
        if (w->isIntersected) {
            EXPECT_EQ(w->type, Waypoint::WaypointType::Point);
        }
    }
    EXPECT_EQ(waypoints.front()->type, Waypoint::WaypointType::Start);
    EXPECT_EQ(waypoints.back()->type, Waypoint::WaypointType::End);
    EXPECT_GE(points, 1);
}

// The parts a vehicle model or template carries: three variants of each category, numbered as
// the vehicle.
void ExpectParts(const engine::GameObject* t, size_t number) {
    // One component of each kind holds all the variants for its category, so a second one on the
    // same vehicle is an error. Its carID must equal the index at which the caller found the
    // vehicle.
    auto exhausts = t->GetComponentsInChildren<T_Exhaust>(true);
    auto guards = t->GetComponentsInChildren<T_Guard>(true);
    auto horns = t->GetComponentsInChildren<T_Horn>(true);
    ASSERT_EQ(exhausts.size(), 1u);
    ASSERT_EQ(guards.size(), 1u);
    ASSERT_EQ(horns.size(), 1u);
    EXPECT_EQ(exhausts[0]->carID, static_cast<int>(number));
    EXPECT_EQ(guards[0]->carID, static_cast<int>(number));
    EXPECT_EQ(horns[0]->carID, static_cast<int>(number));
    // The three lists are visited through pointers, so nothing is copied. A variant passes only if
    // a mesh renderer is found on it or below it; an empty placeholder object does not.
    for (auto* variants : {&exhausts[0]->variants, &guards[0]->variants, &horns[0]->variants}) {
        ASSERT_EQ(variants->size(), 3u);
        for (const auto& v : *variants) {
            ASSERT_NE(v.get(), nullptr);
            EXPECT_FALSE(v->GetComponentsInChildren<engine::MeshRenderer>(true).empty()) << v->name() << " shows nothing";
        }
    }
}

// Checks one driving template. The number is its index in the controller's vehicle list and must
// agree with the numbering of the garage's showroom models, which go through the same ExpectParts.
void ExpectVehicleTemplate(const engine::GameObject* t, size_t number) {
    SCOPED_TRACE("vehicle " + std::to_string(number));
    ASSERT_NE(t, nullptr) << "no template";
    EXPECT_EQ(t->tag(), "Player");
    EXPECT_NE(t->GetComponent<engine::VehicleController>(), nullptr);
    ExpectParts(t, number);
    auto* horn = t->GetComponent<engine::KitHorn>();
    ASSERT_NE(horn, nullptr);
    // One horn for each of the three horn variants that ExpectParts requires.
    EXPECT_EQ(horn->horns.size(), 3u);
    auto* paint = t->GetComponent<engine::ColorLoader>();
    ASSERT_NE(paint, nullptr);
    EXPECT_GE(paint->palette.size(), 8u);
    EXPECT_FALSE(paint->bodies.empty());
    auto* upgrades = t->GetComponent<UpgradeLoader>();
    ASSERT_NE(upgrades, nullptr);
    // Only the ends of each table are compared: level 0 must be below level 10. A dip or a flat
    // stretch in between would still pass.
    for (const auto* levels : {&upgrades->enginePower, &upgrades->maxSpeed, &upgrades->brakeUpgrade}) {
        ASSERT_EQ(levels->size(), 11u) << "an entry per level 0-10";
        EXPECT_LT(levels->front(), levels->back()) << "upgrades that change nothing";
    }
    EXPECT_NE(t->GetComponent<engine::Rigidbody>(), nullptr);
    // Tags are read from the objects that carry colliders, so a Front or Back object without a
    // collider does not count. The set hides repeats; one collider of each tag is enough.
    std::set<std::string> tags;
    for (const engine::Collider* c : t->GetComponentsInChildren<engine::Collider>(true)) tags.insert(c->gameObject().tag());
    EXPECT_TRUE(tags.count("Player")) << "no body collider tagged Player";
    EXPECT_TRUE(tags.count("Front")) << "no Front marker";
    EXPECT_TRUE(tags.count("Back")) << "no Back marker";
}

TEST_F(SceneValidator, EverySceneLoadsWithTheGameRegistry) {
    auto names = SceneNames();
    // With no scene files the loop below would run zero times and pass, so an empty folder has to
    // fail here.
    ASSERT_FALSE(names.empty());
    for (const char* name : {"Giris", "Garage", "Day_Scene"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is missing";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A scene that cannot be built is expected to throw. The check is not fatal, so one broken
        // scene does not hide the state of those after it, and the trace names the scene.
        EXPECT_NO_THROW(Build(name));
    }
}

// The garage's workshop: parts on every showroom model, a price, lock sign and price text for
// every variant, a body material for every vehicle's colour, and settings panels whose window
// sizes are the ones the settings apply.
TEST_F(SceneValidator, TheGarageWorkshopIsWiredForEveryVehicle) {
    auto garage = Build("Garage");
    auto selects = AllOf<VehicleSelect>(*garage);
    ASSERT_EQ(selects.size(), 1u);
    // The index in this list is the vehicle number used throughout: here for the carID of the
    // parts, further down for the paint body, and in the driving scenes for the templates.
    for (size_t n = 0; n < selects[0]->vehicles.size(); ++n) {
        SCOPED_TRACE("showroom model " + std::to_string(n));
        ExpectParts(selects[0]->vehicles[n].get(), n);
    }
    auto shops = AllOf<engine::ShopWindow>(*garage);
    ASSERT_EQ(shops.size(), 1u);
    // Prices, locks and price texts are separate lists for each item type, and each needs three
    // entries to match the three variants ExpectParts demands.
    for (int type : {engine::kit::Exhaust, engine::kit::Guard, engine::kit::Horn}) {
        SCOPED_TRACE(std::string(engine::kit::ItemWord(type)));
        EXPECT_EQ(shops[0]->Prices(type).size(), 3u);
        EXPECT_EQ(shops[0]->Prices(type).front(), 0) << "variant 0 is owned from the first run";
        EXPECT_EQ(shops[0]->Locks(type).size(), 3u);
        EXPECT_EQ(shops[0]->PriceTexts(type).size(), 3u);
    }
    EXPECT_NE(shops[0]->window.get(), nullptr);
    EXPECT_NE(shops[0]->offerPanel.get(), nullptr);
    auto pickers = AllOf<ColorPicker>(*garage);
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_GE(pickers[0]->Colors.size(), 8u);
    for (size_t n = 0; n < selects[0]->vehicles.size(); ++n) EXPECT_NE(pickers[0]->BodyOf(static_cast<int>(n)), nullptr) << n;
    EXPECT_EQ(AllOf<engine::FirstRunSetup>(*garage).size(), 1u);
    EXPECT_EQ(AllOf<engine::UpgradeMenu>(*garage).size(), 1u);
    EXPECT_EQ(AllOf<SettingsLoader>(*garage).size(), 1u);

    // The settings panel exists in the garage and in the driving scene, so both copies are held to
    // the same rules. The garage is built a second time here, apart from the one checked above.
    for (const char* name : {"Garage", "Day_Scene"}) {
        SCOPED_TRACE(name);
        auto scene = Build(name);
        auto panels = AllOf<Settings>(*scene);
        ASSERT_EQ(panels.size(), 1u);
        ASSERT_NE(panels[0]->resolutionDrop.get(), nullptr);
        EXPECT_EQ(panels[0]->resolutionDrop->options, Settings::ResolutionNames());
        ASSERT_NE(panels[0]->controlDrop.get(), nullptr);
        EXPECT_EQ(panels[0]->controlDrop->options.size(), 3u);
        EXPECT_NE(panels[0]->panel.get(), nullptr);
        EXPECT_FALSE(panels[0]->panel->activeSelf()) << "the panel starts hidden";
    }
}

TEST_F(SceneValidator, DrivingScenesHoldPlayableLevelsRoutesAndVehicles) {
    // Vehicle numbers come from the garage: one template each in every driving scene.
    auto garage = Build("Garage");
    auto selects = AllOf<VehicleSelect>(*garage);
    ASSERT_EQ(selects.size(), 1u);
    // The showroom sets how many vehicles there are. Adding a model there means adding a price and
    // a template in every driving scene, or this test fails.
    const size_t numbers = selects[0]->vehicles.size();
    EXPECT_GE(numbers, 3u);
    EXPECT_GE(selects[0]->Values.size(), numbers) << "a vehicle without a price";

    int driving = 0;
    for (const std::string& name : SceneNames()) {
        auto scene = Build(name);
        auto controllers = AllOf<GameController>(*scene);
        // What makes a driving scene is a GameController in it, not its name, so a new driving
        // scene is checked without being listed here.
        if (controllers.empty()) continue;
        if (name.rfind("test_", 0) == 0) continue;  // other suites' fixtures, not game content
        SCOPED_TRACE(name);
        ++driving;
        ASSERT_EQ(controllers.size(), 1u);
        const GameController& gc = *controllers[0];
        EXPECT_NE(gc.defaultSpawnPoint.get(), nullptr);
        ASSERT_GE(gc.levels.size(), 10u);
        // A fatal failure inside ExpectLevel ends only that call, so the remaining levels are
        // still checked, each under its own label.
        for (size_t i = 0; i < gc.levels.size(); ++i) ExpectLevel(gc.levels[i].get(), Level::LevelType::Default, "level " + std::to_string(i));
        ASSERT_GE(gc.stopContainers.size(), 6u);
        // Collects the different stops over all containers. Six containers with two stops each
        // give exactly 12, the minimum asked for below, so with six containers no stop may be
        // shared: one shared stop would leave 11.
        std::set<const BusStop*> stops;
        for (size_t k = 0; k < gc.stopContainers.size(); ++k) {
            SCOPED_TRACE("container " + std::to_string(k));
            const BusStopContainer& c = gc.stopContainers[k];
            ASSERT_GE(c.stops.size(), 2u);
            EXPECT_NE(c.stops[0].get(), c.stops[1].get());
            // Only the first two stops of a container are examined; further ones are allowed but
            // not checked.
            for (int s = 0; s < 2; ++s) {
                ExpectStop(c.stops[s].get(), "container stop " + std::to_string(s));
                stops.insert(c.stops[s].get());
            }
            EXPECT_GE(c.infiniteLevels.size(), 2u);
            for (size_t r = 0; r < c.infiniteLevels.size(); ++r) {
                const Level* route = c.infiniteLevels[r].get();
                ExpectLevel(route, Level::LevelType::Inifinte, "route " + std::to_string(r));
                // ExpectLevel has already reported a null route but could return only from itself,
                // so the pointer is tested again before use. The route must begin at one of the
                // container's two stops; where it ends is not tied to the container.
                if (route) {
                    EXPECT_TRUE(route->start.get() == c.stops[0].get() || route->start.get() == c.stops[1].get());
                }
            }
        }
        EXPECT_GE(stops.size(), 12u);
        ASSERT_GE(gc.vehicles.size(), numbers) << "a garage vehicle number without a template";
        // Runs over all templates, including those beyond the number the garage offers, so a spare
        // one must be complete too.
        for (size_t v = 0; v < gc.vehicles.size(); ++v) ExpectVehicleTemplate(gc.vehicles[v].get(), v);
    }
    // Keeps the test from passing when every scene was skipped.
    EXPECT_GE(driving, 1);
}

TEST_F(SceneValidator, TheYardHoldsSevenCoursesWiredToTheirCheckpointsAndTheGarageLeadsThere) {
    auto garage = Build("Garage");
    bool way = false;
    // Looks through every click binding of every button for a LoadLevel call with the text
    // "drift". The order of the conditions matters: the method may be null, and std::get throws if
    // the argument holds another type. One match anywhere is enough.
    for (engine::Button* b : AllOf<engine::Button>(*garage))
        for (const engine::Binding& binding : b->onClick.bindings)
            way |= binding.method && binding.method->name == "LoadLevel" && std::holds_alternative<std::string>(binding.arg) &&
                   std::get<std::string>(binding.arg) == "drift";
    EXPECT_TRUE(way) << "no button in the garage loads the yard";

    auto yard = Build("drift");
    auto loaders = AllOf<LevelLoader>(*yard);
    ASSERT_EQ(loaders.size(), 1u);
    // Seven is the minimum; further courses are accepted and go through the same checks below.
    ASSERT_GE(loaders[0]->Levels.size(), 7u);
    auto rigs = AllOf<InputSystem>(*yard);
    ASSERT_EQ(rigs.size(), 1u);
    // Horn and camera manager must sit on the same object as the input system, not just somewhere
    // in the yard.
    EXPECT_TRUE(rigs[0]->GetComponent<engine::KitHorn>() && rigs[0]->GetComponent<engine::CameraManager>());
    EXPECT_TRUE(rigs[0]->steeringWheel && rigs[0]->sWheel && rigs[0]->arrowKeys);
    auto cars = AllOf<engine::CarController>(*yard);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(cars[0]->gameObject().tag(), "Player");
    // Each wheel's skid marks sit on its collider and must point back to that same collider. A
    // wheel copied without updating the reference would fail here.
    for (const auto& w : cars[0]->wheels) {
        auto* marks = w.collider ? w.collider->GetComponent<SkidMarks>() : nullptr;
        EXPECT_TRUE(marks && marks->skidMarkPrefab && marks->CorrespondingCollider.get() == w.collider.get()) << "a wheel without skid marks";
    }
    EXPECT_FALSE(AllOf<Timer>(*yard).empty());
    int surfaces = 0;
    for (SurfaceScript* s : AllOf<SurfaceScript>(*yard)) {
        // Only the direct parent is looked at, so a surface nested one level deeper below its road
        // piece fails.
        auto* parent = s->transform().parent();
        EXPECT_TRUE(parent && parent->gameObject().GetComponent<engine::RoadMarker>()) << "a surface outside a marked road piece";
        ++surfaces;
    }
    EXPECT_GT(surfaces, 0);

    int trailers = 0, buses = 0;
    for (const auto& level : loaders[0]->Levels) {
        // Unlike in the helpers above, a fatal check here ends the whole test, so the courses
        // after a failing one are not examined and the tallies at the end are not reached.
        ASSERT_TRUE(level);
        SCOPED_TRACE(level->name());
        auto* course = level->GetComponent<YardCourse>();
        ASSERT_NE(course, nullptr);
        // A course is driven either with the city bus or with the yard's one truck. The bus field
        // decides which set of rules applies, and a bus course must leave the vehicle field empty.
        if (course->bus) {
            // The city bus with its stop trigger: on the bus, braking that bus, showing the
            // arrival the course waits for and hiding the guide; a stop obstacle in the bay; the
            // truck's rig out of the way and the bus's own on-screen controls in.
            ++buses;
            EXPECT_EQ(course->vehicle.get(), nullptr);
            EXPECT_EQ(course->bus->gameObject().tag(), "Player");
            EXPECT_EQ(course->bus->wheels.size(), 4u);
            auto triggers = course->bus->GetComponentsInChildren<dur>(true);
            ASSERT_EQ(triggers.size(), 1u);
            EXPECT_EQ(triggers[0]->muhtardur.get(), course->bus.get());
            ASSERT_TRUE(course->arrival && triggers[0]->finish);
            EXPECT_EQ(triggers[0]->finish.get(), course->arrival.get());
            EXPECT_FALSE(course->arrival->activeSelf());
            ASSERT_TRUE(triggers[0]->yonet);
            EXPECT_TRUE(triggers[0]->GetComponent<engine::BoxCollider>() && triggers[0]->GetComponent<engine::BoxCollider>()->isTrigger());
            int stops = 0;
            for (auto* c : level->GetComponentsInChildren<engine::BoxCollider>(true)) stops += c->gameObject().tag() == "engel2";
            EXPECT_GT(stops, 0) << "no stop obstacle on the bus course";
            // The truck and the input rig are shared by the yard, not owned by the course, so a
            // bus course has to list both among the objects it hides.
            std::set<engine::GameObject*> hidden;
            for (const auto& o : course->hide) hidden.insert(o.get());
            EXPECT_TRUE(hidden.count(&cars[0]->gameObject()) && hidden.count(&rigs[0]->gameObject())) << "the truck and its rig stay";
            bool touch = false;
            for (const auto& o : course->show) touch |= o && o->GetComponent<engine::VehicleTouchControls>();
            EXPECT_TRUE(touch) << "the bus course shows no on-screen controls for the bus";
            EXPECT_FALSE(level->GetComponentsInChildren<engine::VehicleCamera>(true).empty());
        } else {
            EXPECT_EQ(course->vehicle.get(), cars[0]);
        }
        ASSERT_TRUE(course->checkpoints);
        EXPECT_EQ(course->checkpoints->currentCheckpoint, -1) << "the first call must light checkpoint 0";
        EXPECT_GE(course->checkpoints->checkpoints.size(), 3u);
        for (const auto& cp : course->checkpoints->checkpoints) {
            // An empty checkpoint slot gives a null marker and fails the next line instead of
            // being dereferenced. Each marker then needs exactly one binding, aimed at this
            // course's own manager and not at that of a neighbouring course.
            auto* marker = cp ? cp->GetComponent<engine::CheckpointMarker>() : nullptr;
            ASSERT_NE(marker, nullptr);
            ASSERT_EQ(marker->onReached.bindings.size(), 1u);
            EXPECT_EQ(marker->onReached.bindings[0].target.get(), course->checkpoints.get());
        }
        ASSERT_TRUE(course->bay);
        EXPECT_EQ(course->bay->gameObject().tag(), "park");
        EXPECT_TRUE(course->successPanel && course->successPanel->GetComponent<Success>());
        if (course->trailer) {
            ++trailers;
            ASSERT_TRUE(course->coupling);
            EXPECT_TRUE(course->coupling->joint);
            // The two flags may be set by different bindings in any order, and extra bindings are
            // ignored. Both the target and the method name must match, so a SetActive on another
            // object does not count.
            bool lights = false, checkpoint = false;
            for (const engine::Binding& b : course->coupling->onCoupled.bindings) {
                lights |= b.target.get() == course->trailer.get() && b.method && b.method->name == "SetActive";
                checkpoint |= b.target.get() == course->checkpoints.get() && b.method && b.method->name == "NextCheckpoint";
            }
            EXPECT_TRUE(lights && checkpoint) << "coupling must set the trailer going and light the first checkpoint";
            auto zones = level->GetComponentsInChildren<TrailerCamera>(true);
            ASSERT_EQ(zones.size(), 1u);
            // This field refers to the manager's game object, not to the manager component, hence
            // the address of gameObject().
            EXPECT_EQ(zones[0]->checkPoints.get(), &course->checkpoints->gameObject());
            EXPECT_TRUE(zones[0]->helpArrow);
            EXPECT_GE(course->trailer->Wheel_Colliders.size(), 2u);
            // Colliders and visible wheels must be equal in number, so no wheel lacks its
            // counterpart.
            EXPECT_EQ(course->trailer->Wheel_Colliders.size(), course->trailer->Wheel_Transforms.size());
        }
    }
    // The tallies make sure that the optional branches above really ran: without them, a yard with
    // no trailer or no bus would pass unnoticed.
    EXPECT_GE(trailers, 2);
    EXPECT_EQ(buses, 1);
    int obstacles = 0;
    for (engine::CollisionItem* item : AllOf<engine::CollisionItem>(*yard)) {
        // Collision items that do not fail the course are left out. Those that do need the tag
        // "engel2" and a single binding on failure, and at least one must exist.
        if (!item->failsCourse) continue;
        ++obstacles;
        EXPECT_EQ(item->gameObject().tag(), "engel2");
        EXPECT_EQ(item->onFailed.bindings.size(), 1u);
    }
    EXPECT_GT(obstacles, 0);
}

}  // namespace
