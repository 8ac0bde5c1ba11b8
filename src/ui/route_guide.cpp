/*
 * Chooses the one place the driver should head for and shows it as an arrow, a distance, a column
 * in the world and marks on the minimap. LateUpdate finds the goal once per frame from the bus's
 * position and passes the same result to each display, so they agree. While a route or level is
 * played, the goal is the next unpassed point and then the end stop; while routes are offered, it
 * is the nearest offered stop. Distances and directions are taken on the ground plane, without
 * height. Map marks are pooled, and those a frame does not use are hidden.
 */
#include "ui/route_guide.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/level.h"  // before bus_stop.h, which uses Level in inline functions
#include "game/bus_stop.h"
#include "game/game_controller.h"
#include "game/waypoint.h"
#include "game/waypoints_container.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace Orvane::UI {

using Game::BusStop;
using Game::GameController;
using Game::Waypoint;
using GameMode = GameController::GameMode;
using GameState = GameController::GameState;

namespace {

// World x and z become the 2D x and y, so a height difference between bus and goal adds no
// distance.
engine::Vector2 Ground(const engine::Vector3& v) { return {v.x, v.z}; }

// Degrees counter-clockwise from "up" for a direction given in a frame's (right, up) parts.
float UpAngle(float right, float up) { return std::atan2(-right, up) * engine::Mathf::Rad2Deg; }

// Called every frame for many objects, so SetActive runs only on a real change. The test uses
// activeSelf, since the object's own flag is what is being set, whatever its parents do.
void SetShown(engine::GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

// The offered start stops: those of the controller's stop pairs whose start icon is up. The
// pairs list every stop of the scene, so no search through the scene is needed each frame.
template <class F>
void ForEachOffer(const GameController& gc, F&& f) {
    // Duplicates are not filtered: a stop listed in two containers reaches `f` twice. That takes
    // two map marks but cannot change which stop is nearest.
    for (const auto& container : gc.stopContainers)
        for (const auto& ref : container.stops)
            if (BusStop* stop = ref.get(); stop && stop->gameObject().activeInHierarchy() && stop->startIcon && stop->startIcon->activeSelf())
                f(*stop);
}

// The route's waypoints that GetComponentsInChildren<Waypoint>(false) would give, in its order,
// from the container's cached list: this runs several times a frame.
template <class F>
void ForEachActiveWaypoint(const Game::WaypointsContainer& path, F&& f) {
    // The callback returns true to go on and false to end the walk. While the path is inactive
    // none of its points count, so a search for the next point finds nothing and falls back to the
    // end stop.
    for (const auto& ref : path.AllWaypoints()) {
        Waypoint* w = ref.get();
        if (!w || w->isDestroyed() || !w->gameObject().activeInHierarchy()) continue;
        if (!f(*w)) return;
    }
}

}  // namespace

// The goal is the parking marking, which can lie apart from the stop's own origin; the origin
// serves only when there is no marking.
engine::Vector3 BayCentre(const BusStop& stop) {
    if (const engine::MeshRenderer* marking = stop.parkRenderer.get()) return marking->transform().position();
    return stop.transform().position();
}

namespace {
// Mode Infinite with no route played: the offered start stops are the goals.
bool OffersRoutes(const GameController* gc) {
    return gc && gc->State() == GameState::Starting && gc->Mode() == GameMode::Infinite;
}
}  // namespace

// `from` matters only for offers, where the nearest stop wins. A valid target has either `point`
// or `stop` set, not both, and callers rely on it: the bay test needs a stop, the miss notice a
// point.
GuideTarget FindGuideTarget(const engine::Vector3& from) {
    GuideTarget t;
    GameController* gc = GameController::Instance();
    if (!gc) return t;
    const GameState state = gc->State();
    // Starting counts as playing in mode Levels, so the guide is already up before the state
    // becomes Started. In mode Infinite the same state means that routes are on offer.
    const bool playing = state == GameState::Started || (state == GameState::Starting && gc->Mode() == GameMode::Levels);
    if (playing) {
        Game::Level* level = gc->selectedLevel.get();
        if (!level) return t;
        if (level->path) {
            // The route's own order is the hierarchy's: the first point not yet passed is next.
            ForEachActiveWaypoint(*level->path, [&](Waypoint& w) {
                if (w.type != Waypoint::WaypointType::Point || w.IsPassed()) return true;
                t.valid = true;
                t.point = &w;
                t.position = w.transform().position();
                return false;
            });
            // With points A passed, B and C not, the walk stops at B. Once all are passed, or the
            // level has no path, the end stop becomes the goal; without that too, the target stays
            // invalid.
            if (t.valid) return t;
        }
        if (BusStop* end = level->end.get()) {
            t.valid = true;
            t.stop = end;
            t.position = BayCentre(*end);
        }
        return t;
    }
    if (OffersRoutes(gc)) {
        float best = std::numeric_limits<float>::max();
        ForEachOffer(*gc, [&](BusStop& stop) {
            const engine::Vector3 c = BayCentre(stop);
            const float d = engine::Vector2::Distance(Ground(c), Ground(from));
            // The strict comparison keeps the first of two equally near stops, so the goal does
            // not depend on later ones in a tie.
            if (d < best) {
                best = d;
                t.valid = true;
                t.stop = &stop;
                t.position = c;
            }
        });
    }
    return t;
}

float RouteGuide::ArrowAngle(engine::Vector2 viewForward, engine::Vector2 toGoal) {
    // `right` is the view direction turned 90 degrees clockwise: (0, 1) gives (1, 0). A goal at
    // (5, 0) then has parts right 5 and up 0, and the angle is -90, a clockwise turn. Only the
    // ratio of the parts counts, so neither argument needs unit length.
    const engine::Vector2 right{viewForward.y, -viewForward.x};
    return UpAngle(engine::Vector2::Dot(toGoal, right), engine::Vector2::Dot(toGoal, viewForward));
}

bool RouteGuide::MapPosition(const engine::Vector3& world, engine::Vector2* local) const {
    const engine::Camera* camera = minimapCamera.get();
    const engine::RectTransform* map = mapRect.get();
    if (!camera || !map || camera->orthographicSize <= 0) return false;
    const engine::Vector2 size = map->size();
    if (size.x <= 0 || size.y <= 0) return false;
    // The map's picture fills the image: its height spans twice the orthographic size, its
    // width the same times the image's aspect.
    const engine::Transform& cam = camera->transform();
    // The offset is split along the camera's own axes, so a turned map works too. With
    // orthographicSize 10 and a 200 by 100 image, halfH is 10 and halfW 20; a point 5 right and 5
    // up gives u 0.25 and v 0.5, hence (25, 25) from the centre.
    const engine::Vector3 d = world - cam.position();
    const float halfH = camera->orthographicSize, halfW = halfH * size.x / size.y;
    const float u = engine::Vector3::Dot(d, cam.right()) / halfW, v = engine::Vector3::Dot(d, cam.up()) / halfH;
    *local = {u * size.x / 2, v * size.y / 2};
    return std::fabs(u) <= 1 && std::fabs(v) <= 1;
}

void RouteGuide::Place(engine::RectTransform* mark, const engine::Vector3& world) {
    if (!mark) return;
    engine::Vector2 at;
    // `at` is meaningful only when this returns true, as a missing camera or an empty map leaves
    // it unset. It is an offset from the map's centre, so a mark must be anchored there.
    const bool inside = MapPosition(world, &at);
    SetShown(&mark->gameObject(), inside);
    if (inside) mark->SetAnchoredPosition(at);
}

engine::RectTransform* RouteGuide::Mark(std::vector<engine::Ref<engine::RectTransform>>& pool, const engine::RectTransform* templ,
                                        size_t i) {
    if (!templ || !mapRect) return nullptr;
    // Copies are made only when an index is first needed and are reused afterwards. A failed copy
    // is stored as null, which keeps the indices in step and avoids a new attempt each frame;
    // Place accepts the null.
    while (pool.size() <= i) {
        engine::GameObject* copy = engine::Instantiate(templ->gameObject(), mapRect.get());
        pool.emplace_back(copy ? copy->GetComponent<engine::RectTransform>() : nullptr);
    }
    return pool[i].get();
}

void RouteGuide::PlaceMarks(const GuideTarget& target, bool offers) {
    size_t points = 0, stops = 0;
    GameController* gc = GameController::Instance();
    if (offers) {
        // `gc` needs no test here, because OffersRoutes is true only with a controller.
        ForEachOffer(*gc, [&](BusStop& stop) { Place(Mark(stops_, stopMark.get(), stops++), BayCentre(stop)); });
    } else if (target.valid && gc && gc->selectedLevel) {
        // The route ahead: the points not yet passed from the next one on, then the end stop.
        Game::Level& level = *gc->selectedLevel;
        if (level.path)
            ForEachActiveWaypoint(*level.path, [&](Waypoint& w) {
                // The clamp comes before the cast because a negative limit would turn into a huge
                // unsigned one. Points off the map use up the limit as well, since the count rises
                // whether or not Place shows the mark; the end stop is not counted.
                if (points >= static_cast<size_t>(std::max(0, maxPointMarks))) return false;
                if (w.type == Waypoint::WaypointType::Point && !w.IsPassed())
                    Place(Mark(points_, pointMark.get(), points++), w.transform().position());
                return true;
            });
        if (level.end) Place(Mark(stops_, stopMark.get(), stops++), BayCentre(*level.end));
    }
    // Hides what earlier frames used and this one did not: with 5 point marks in the pool and 4
    // points left, marks 0 to 3 are placed and mark 4 is hidden. This must run without a goal too,
    // or old marks would stay on the map.
    for (size_t i = points; i < points_.size(); ++i)
        if (points_[i]) SetShown(&points_[i]->gameObject(), false);
    for (size_t i = stops; i < stops_.size(); ++i)
        if (stops_[i]) SetShown(&stops_[i]->gameObject(), false);
}

void RouteGuide::WatchForMiss(const GuideTarget& target, float distance) {
    if (target.point != watched_) {
        watched_ = target.point;  // only compared, never followed: a new goal starts afresh
        closest_ = distance;
    }
    // The notice compares the distance with the closest approach so far. If missedWithin were 15
    // and missedAfter 10, a bus that came within 12 m and drew away would see it beyond 22 m, and
    // lose it on coming back inside that. A bus that never got within 15 m would not see it.
    closest_ = std::min(closest_, distance);
    const bool missed = target.point && closest_ < missedWithin && distance > closest_ + missedAfter;
    SetShown(missedNotice.get(), missed);
}

void RouteGuide::LateUpdate() {
    engine::VehicleController* vehicle = engine::VehicleSceneManager::activePlayerVehicle();
    const engine::Vector3 bus = vehicle ? vehicle->transform().position() : engine::Vector3::zero();
    // Without a vehicle the target is empty, but the method still runs to the end, so that the
    // displays of the last goal are hidden.
    const GuideTarget target = vehicle ? FindGuideTarget(bus) : GuideTarget{};
    // Close to a bay the parking aid takes over: an arrow or a column there would only stand in
    // the bus's way.
    const bool atBay = target.stop && engine::Vector2::Distance(Ground(target.position), Ground(bus)) < beaconHideNearBay;
    // Only a stop can make atBay true, so the panel stays up however near a route point is.
    SetShown(directionPanel.get(), target.valid && !atBay);
    const bool offers = OffersRoutes(GameController::Instance());
    SetShown(offerNotice.get(), offers && target.valid && !atBay);

    if (engine::RectTransform* a = arrow.get()) {
        SetShown(&a->gameObject(), target.valid);
        const engine::Camera* view = viewCamera ? viewCamera.get() : engine::Camera::main();
        const engine::Transform* from = view ? &view->transform() : vehicle ? &vehicle->transform() : nullptr;
        if (target.valid && from) {
            engine::Vector2 forward = Ground(from->forward());
            // A camera facing straight down has almost no ground part in its forward vector, and
            // normalizing it would give no usable direction. Its up vector then points across the
            // ground towards the top of the screen.
            if (forward.magnitude() < 1e-4f) forward = Ground(from->up());  // looking straight down
            // The heading is the camera's but the direction runs from the bus, so the arrow shows
            // the way from the bus as the driver sees the scene.
            a->SetLocalRotation(engine::Quaternion::Euler(0, 0, ArrowAngle(forward.normalized(), Ground(target.position - bus))));
        }
    }
    const float distance = target.valid ? engine::Vector2::Distance(Ground(target.position), Ground(bus)) : 0.0f;
    // Rounded to the nearest ten metres, which keeps the figure from flickering: 47 shows as 50
    // and 44 as 40.
    if (engine::Text* text = distanceText.get(); text && target.valid)
        text->text = std::to_string(static_cast<int>(std::lround(distance / 10.0) * 10)) + " m";
    WatchForMiss(target, distance);
    if (engine::GameObject* b = beacon.get()) {
        SetShown(b, target.valid && !atBay);
        // Only x and z follow the goal; the column keeps its own height. It is moved even while
        // hidden, so it is in place when it appears.
        if (target.valid) b->transform().SetPosition({target.position.x, b->transform().position().y, target.position.z});
    }

    if (engine::RectTransform* mark = busMark.get()) {
        SetShown(&mark->gameObject(), vehicle != nullptr);
        if (vehicle && minimapCamera) {
            Place(mark, bus);
            const engine::Transform& cam = minimapCamera->transform();
            // The heading is measured against the map camera's axes: driving along its up gives 0,
            // along its right -90, so the mark stays true on a turned map.
            const engine::Vector3 f = vehicle->transform().forward();
            mark->SetLocalRotation(
                engine::Quaternion::Euler(0, 0, UpAngle(engine::Vector3::Dot(f, cam.right()), engine::Vector3::Dot(f, cam.up()))));
        }
    }
    PlaceMarks(target, offers);
}

void RouteGuide::Reflect(engine::Reflector<RouteGuide>& r) {
    r.Field("arrow", &RouteGuide::arrow)
        .Field("distanceText", &RouteGuide::distanceText)
        .Field("directionPanel", &RouteGuide::directionPanel)
        .Field("viewCamera", &RouteGuide::viewCamera)
        .Field("beacon", &RouteGuide::beacon)
        .Field("beaconHideNearBay", &RouteGuide::beaconHideNearBay)
        .Field("minimapCamera", &RouteGuide::minimapCamera)
        .Field("mapRect", &RouteGuide::mapRect)
        .Field("busMark", &RouteGuide::busMark)
        .Field("pointMark", &RouteGuide::pointMark)
        .Field("stopMark", &RouteGuide::stopMark)
        .Field("maxPointMarks", &RouteGuide::maxPointMarks)
        .Field("missedNotice", &RouteGuide::missedNotice)
        .Field("missedWithin", &RouteGuide::missedWithin)
        .Field("missedAfter", &RouteGuide::missedAfter)
        .Field("offerNotice", &RouteGuide::offerNotice);
}

}  // namespace Orvane::UI
