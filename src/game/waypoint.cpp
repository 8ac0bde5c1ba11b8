/*
 * Runs a route marker from set-up to being passed. Setup clears the passed flag, shows the marker
 * that matches the type and paints the point white; OnTriggerEnter then sets the flag and the
 * point's colour when the player enters. Enabling the object starts this cycle again, so hiding
 * and showing a route loses its progress.
 */
#include "game/waypoint.h"

#include <string>

#include "game/waypoints_container.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace Orvane::Game {

void Waypoint::Setup() {
    // These checks only log, and set-up carries on with the type as it is. With both flags set no
    // type satisfies them: Point fails the first check, Start and End fail the second.
    if (isInBusStop && type != WaypointType::Start && type != WaypointType::End)
        engine::Debug::LogError("This waypoint's type is must be Start or End");
    if (isIntersected && type != WaypointType::Point)
        engine::Debug::LogError("This waypoint's type is must be Point");

    isPassed_ = false;

    struct Marker {
        const char* name;
        engine::GameObject* object;
        WaypointType shownFor;
    };
    // Pairs each marker with the one type that shows it. For type Forward, the loop turns the
    // forward marker on and the other four off.
    const Marker markers[] = {
        {"backward", backward.get(), WaypointType::Backward}, {"forward", forward.get(), WaypointType::Forward},
        {"end", end.get(), WaypointType::End},                {"start", start.get(), WaypointType::Start},
        {"point", point.get(), WaypointType::Point},
    };
    // A missing marker is reported and skipped; the others are still switched, so one bad
    // reference does not leave a route showing stale arrows.
    for (const Marker& m : markers) {
        if (m.object) m.object->SetActive(type == m.shownFor);
        else engine::Debug::LogError("Waypoint '" + gameObject().name() + "' has no " + m.name + " marker");
    }

    // Not limited to type Point: the material is whitened on any waypoint whose point marker has a
    // renderer, even while that marker is hidden.
    if (engine::GameObject* p = point.get())
        if (auto* renderer = p->GetComponent<engine::MeshRenderer>())
            if (engine::Material* shared = renderer->sharedMaterial()) shared->SetColor(engine::Color::white());
}

void Waypoint::OnEnable() { Setup(); }

void Waypoint::Start() { Setup(); }

void Waypoint::OnTriggerEnter(engine::Collider& other) {
    if (type != WaypointType::Point) return;
    // The tag is read from the object of the collider itself, so a vehicle part whose own object
    // lacks it does not pass the point.
    if (!other.gameObject().CompareTag("Player")) return;
    // The renderer's own copy: the shared material belongs to every other point as well.
    if (engine::GameObject* p = point.get())
        if (auto* renderer = p->GetComponent<engine::MeshRenderer>())
            if (engine::Material* own = renderer->material()) own->SetColor(pointColor);
    // Set even if the marker, renderer or material is missing, so a point that cannot change
    // colour still counts as passed.
    isPassed_ = true;
}

void Waypoint::Reflect(engine::Reflector<Waypoint>& r) {
    r.Field("type", &Waypoint::type)
        .Field("isInBusStop", &Waypoint::isInBusStop)
        .Field("isIntersected", &Waypoint::isIntersected)
        .Field("pointColor", &Waypoint::pointColor)
        .Field("container", &Waypoint::container)
        .Field("intersectedContainers", &Waypoint::intersectedContainers)
        .Field("backward", &Waypoint::backward)
        .Field("forward", &Waypoint::forward)
        .Field("end", &Waypoint::end)
        .Field("start", &Waypoint::start)
        .Field("point", &Waypoint::point);
}

}  // namespace Orvane::Game
