/*
 * Each frame, works out how the bus stands against its target bay and draws that as a diagram with
 * a hint. LateUpdate finds the target stop, its front and back sensors and the vehicle's two
 * markers; if one is missing or the nose is too far off, it hides the panel and stops. Otherwise
 * it builds a ground frame from the sensors, measures the markers in it to fill a BayPose for
 * Hint, and scales the same local coordinates to place the shapes. The lights and the all-six test
 * read flags shared through BusStop, not the geometry measured here.
 */
#include "ui/parking_aid.h"

#include <algorithm>
#include <cmath>

#include "game/level.h"  // before bus_stop.h, which uses Level in inline functions
#include "game/bus_stop.h"
#include "game/bus_stop_trigger_item.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"
#include "ui/route_guide.h"

namespace Orvane::UI {

using Game::BusStop;
using Game::BusStopTriggerItem;

namespace {

// Drops the height: the result's y holds the world z.
engine::Vector2 Ground(const engine::Vector3& v) { return {v.x, v.z}; }

// Called every frame, so SetActive is reached only when the state really changes.
void SetShown(engine::GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

bool AllSix() {
    return BusStop::back && BusStop::backLeft && BusStop::backRight && BusStop::front && BusStop::frontLeft && BusStop::frontRight;
}

bool Flag(BusStopTriggerItem::BusStopTriggerType t) {
    using T = BusStopTriggerItem::BusStopTriggerType;
    switch (t) {
        case T::Back: return BusStop::back;
        case T::BackLeft: return BusStop::backLeft;
        case T::BackRight: return BusStop::backRight;
        case T::Front: return BusStop::front;
        case T::FrontLeft: return BusStop::frontLeft;
        case T::FrontRight: return BusStop::frontRight;
    }
    // Reached for a value outside the six types, which then counts as unlit.
    return false;
}

// A stop's bay frame on the ground: the middle of the marking, the direction of travel and the
// kerb side.
struct Frame {
    engine::Vector2 centre, along, across;
    // The result's x is metres across and its y metres along. The dot products give metres because
    // both axes have unit length.
    engine::Vector2 Local(const engine::Vector3& world) const {
        const engine::Vector2 d = Ground(world) - centre;
        return {engine::Vector2::Dot(d, across), engine::Vector2::Dot(d, along)};
    }
};

}  // namespace

std::string ParkingAid::Hint(const BayPose& p) {
    if (p.allSix) return "Hold still";
    const float tol = p.acrossTolerance;
    // A bus standing out beside the bay is told to come in even when it is a little askew; one
    // that stands in line but turned is told to straighten.
    const float off = (p.noseAcross + p.tailAcross) / 2, skew = std::fabs(p.noseAcross - p.tailAcross);
    // Comparing with skew / 2 asks whether nose and tail lie on the same side of the centre line.
    // With a tolerance of 0.5, nose 0.9 and tail 0.7 give off 0.8 and skew 0.2, so the bus is sent
    // away from the kerb. Nose 0.8 and tail -0.6 give off 0.1 and skew 1.4, which falls through to
    // "Straighten".
    if (std::fabs(off) > tol && std::fabs(off) >= skew / 2) return off < 0 ? "Closer to the kerb" : "Away from the kerb";
    if (skew > tol) return "Straighten";
    if (p.noseAlong < -p.alongTolerance) return "Move forward";
    if (p.noseAlong > p.alongTolerance) return "Back up";
    return "Hold still";
}

namespace {

bool StillMarker(const engine::Collider* c, const char* tag) {
    return c && !c->isDestroyed() && c->gameObject().activeInHierarchy() && c->gameObject().CompareTag(tag);
}

}  // namespace

void ParkingAid::FindMarkers(engine::Component& vehicle) {
    // A vehicle lacking one of the markers never passes this test, so it is searched on each call
    // and a marker added later is found.
    if (markersOf_ == vehicle.GetInstanceID() && StillMarker(nose_.get(), "Front") && StillMarker(tail_.get(), "Back")) return;
    // The last of each tag wins, as the colliders come in hierarchy order.
    nose_ = nullptr;
    // Both are cleared first, so a marker of the previous vehicle cannot survive when the new one
    // has none.
    tail_ = nullptr;
    for (engine::Collider* c : vehicle.GetComponentsInChildren<engine::Collider>(false)) {
        if (c->gameObject().CompareTag("Front")) nose_ = c;
        if (c->gameObject().CompareTag("Back")) tail_ = c;
    }
    markersOf_ = vehicle.GetInstanceID();
}

void ParkingAid::LateUpdate() {
    engine::VehicleController* vehicle = engine::VehicleSceneManager::activePlayerVehicle();
    const GuideTarget target = vehicle ? FindGuideTarget(vehicle->transform().position()) : GuideTarget{};
    const BusStop* stop = target.stop;
    const BusStopTriggerItem *front = nullptr, *back = nullptr;
    if (stop)
        for (const auto& item : stop->items) {
            if (!item) continue;
            if (item->triggerType == BusStopTriggerItem::BusStopTriggerType::Front) front = item.get();
            if (item->triggerType == BusStopTriggerItem::BusStopTriggerType::Back) back = item.get();
        }
    const engine::Transform *nose = nullptr, *tail = nullptr;
    // Stays 0 when the nose collider is not a box; the tolerances then come from the sensor's box
    // alone.
    float markerHalf = 0;
    if (vehicle) {
        FindMarkers(*vehicle);
        if (engine::Collider* c = nose_.get()) {
            nose = &c->transform();
            if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c)) markerHalf = box->size().x / 2;
        }
        if (engine::Collider* c = tail_.get()) tail = &c->transform();
    }
    const bool near = front && back && nose && tail &&
                      engine::Vector2::Distance(Ground(nose->position()), Ground(front->transform().position())) < showWithin;
    SetShown(panel.get(), near);
    // Past this point the stop, both sensors and both markers are known to be non-null; the code
    // below dereferences them unchecked.
    if (!near) return;

    Frame f;
    f.centre = Ground(BayCentre(*stop));
    f.along = (Ground(front->transform().position()) - Ground(back->transform().position())).normalized();
    // A quarter turn clockwise seen from above: travel along +z, (0, 1), gives (1, 0), which is
    // +x.
    f.across = {f.along.y, -f.along.x};

    BayPose pose;
    const engine::Vector2 n = f.Local(nose->position()), t = f.Local(tail->position());
    // Measured from the front sensor, not the bay's centre: a nose at 3 with the sensor at 5 gives
    // -2, two metres short.
    pose.noseAlong = n.y - f.Local(front->transform().position()).y;
    pose.noseAcross = n.x;
    pose.tailAcross = t.x;
    // The marker counts once any of it is inside the sensor's box.
    if (const auto* box = front->GetComponent<engine::BoxCollider>()) {
        // A sensor box 2 long and 1 wide with a marker half of 0.2 gives 1.2 along and 0.7 across.
        // Without a box, BayPose's defaults stand.
        pose.alongTolerance = box->size().z / 2 + markerHalf;
        pose.acrossTolerance = box->size().x / 2 + markerHalf;
    }
    pose.allSix = AllSix();
    if (engine::Text* hint = hintText.get()) hint->text = Hint(pose);

    // Diagram units: metres across × kx, along × k.
    const float k = pixelsPerMetre, kx = pixelsPerMetre * acrossStretch;
    auto toDiagram = [&](engine::Vector2 local) { return engine::Vector2{local.x * kx, local.y * k}; };
    if (engine::RectTransform* bay = bayShape.get(); bay && stop->parkRenderer) {
        // The marking's local scale serves as its size in metres, x across and z along.
        const engine::Vector3 s = stop->parkRenderer->transform().localScale();
        bay->SetSizeDelta({s.x * kx, s.z * k});
        bay->SetAnchoredPosition({0, 0});
        if (engine::RectTransform* kerb = kerbShape.get()) {
            // The line runs 12 units past each end of the bay, and its middle lies 8 units outside
            // the kerb-side edge.
            kerb->SetSizeDelta({4, s.z * k + 24});
            kerb->SetAnchoredPosition({s.x * kx / 2 + 8, 0});
        }
    }
    for (const auto& item : stop->items) {
        if (!item) continue;
        // The type's numeric value picks the light, so the order of `sensors` must match the enum.
        const size_t i = static_cast<size_t>(item->triggerType);
        engine::Image* light = i < sensors.size() ? sensors[i].get() : nullptr;
        if (!light) continue;
        light->color = Flag(item->triggerType) ? litColor : unlitColor;
        engine::RectTransform* r = light->gameObject().GetComponent<engine::RectTransform>();
        if (!r) continue;
        const engine::Vector2 at = f.Local(item->transform().position());
        r->SetAnchoredPosition(toDiagram(at));
        // The floor of 12 keeps a thin sensor visible: 0.3 m along would otherwise be 3.6 units.
        if (const auto* box = item->GetComponent<engine::BoxCollider>())
            r->SetSizeDelta({std::max(box->size().x * kx, 12.0f), std::max(box->size().z * k, 12.0f)});
    }
    if (engine::RectTransform* bus = busShape.get()) {
        const engine::Vector2 mid = (n + t) * 0.5f, dir = n - t;
        const float length = dir.magnitude() + 0.6f;  // the markers sit inside nose and tail
        // Until the bus's middle is over the diagram it is not drawn: it would hang out of the
        // panel. The sensors and the hint carry the approach.
        const engine::Vector2 at = toDiagram(mid);
        bool over = true;
        if (const engine::RectTransform* area = bus->parentRect()) {
            const engine::Vector2 half = area->size() * 0.5f;
            // Lengthwise the middle must lie a quarter of the bus's length inside the edge. A 12 m
            // bus is 144 units long, so in an area 300 high its middle may reach 150 - 36 = 114.
            over = std::fabs(at.x) <= half.x && std::fabs(at.y) <= half.y - length * k / 4;
        }
        SetShown(&bus->gameObject(), over);
        bus->SetAnchoredPosition(at);
        bus->SetSizeDelta({2.5f * kx, length * k});
        // The angle is taken after scaling, so the bus lines up with the stretched diagram. A nose
        // 1 m nearer the kerb over 10 m along gives atan2(-24, 120), about -11 degrees, where the
        // real turn is about 6.
        bus->SetLocalRotation(engine::Quaternion::Euler(0, 0, std::atan2(-dir.x * kx, dir.y * k) * engine::Mathf::Rad2Deg));
    }
}

void ParkingAid::Reflect(engine::Reflector<ParkingAid>& r) {
    // The marker cache is not listed, since FindMarkers rebuilds it at run time.
    r.Field("panel", &ParkingAid::panel)
        .Field("sensors", &ParkingAid::sensors)
        .Field("bayShape", &ParkingAid::bayShape)
        .Field("busShape", &ParkingAid::busShape)
        .Field("kerbShape", &ParkingAid::kerbShape)
        .Field("acrossStretch", &ParkingAid::acrossStretch)
        .Field("hintText", &ParkingAid::hintText)
        .Field("showWithin", &ParkingAid::showWithin)
        .Field("pixelsPerMetre", &ParkingAid::pixelsPerMetre)
        .Field("litColor", &ParkingAid::litColor)
        .Field("unlitColor", &ParkingAid::unlitColor);
}

}  // namespace Orvane::UI
