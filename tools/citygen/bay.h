// A bus stop's bay and its six parking sensors, and the vehicle shapes they are laid out for.
//
// Bay frame: origin at the middle of the bay marking on the ground, +z along the direction of
// travel, +x to the right (towards the kerb), +y up. Every vehicle template puts its origin on
// its centre line kOriginBehindNose metres behind its nose, so one spawn point per bay fits
// every template and a parked vehicle's nose always stands at the same place.
//
// What the sensors see (the tags are the vehicle templates' side of the contract):
//   Front — the "Front" marker at the nose; its box fixes where the nose may stand.
//   Back  — the "Back" marker at the tail; long enough for the tails of every template.
//   the four corners — the "Player" body; they keep the body inside the marking.
// So the parked position is decided by the nose (along) and by nose and tail (across and yaw).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "citygen/geom.h"

namespace citygen {

constexpr double kOriginBehindNose = 6.0;
constexpr double kMarkerSize = 0.4;      // the "Front" and "Back" marker cubes
constexpr double kMarkerInset = 0.3;     // marker centre from nose or tail
constexpr double kMarkerHeight = 1.0;    // marker centre above the vehicle origin
constexpr double kBodyBottom = 0.35;     // body collider, above the vehicle origin

struct VehicleShape {
    std::string id;        // prefab file name, "bus_city"
    std::string name;      // showroom name
    double length = 12;
    double width = 2.55;
    double height = 3.1;
    double wheelbase = 6;
    double frontOverhang = 2.7;  // nose to front axle
    int price = 0;
    // Handling: top speed (km/h) and lock at walking pace (degrees).
    double maxSpeed = 70;
    double maxSteer = 38;
};
// Vehicle numbers 0, 1, 2: the city bus (owned from the start), the midibus, the long bus.
const std::vector<VehicleShape>& VehicleShapes();
double MinVehicleLength();
double MaxVehicleLength();
double MinVehicleWidth();

// How far a parked nose may stand from its mark: along the bay and across it.
struct Tolerance {
    std::string name;
    double along = 0.8;
    double across = 0.45;
};
// Easiest first: the first level ends in an Easy bay, later levels in tighter ones.
enum class Tightness { Easy = 0, Wide = 1, Normal = 2, Tight = 3 };
Tolerance ToleranceOf(Tightness t);

struct BaySizes {
    double length = 17.0;       // the marking
    double width = 3.5;
    double noseMargin = 0.5;    // parked nose to the front line of the marking
    double entryTaper = 20.0;   // lane to bay
    double exitTaper = 16.0;    // bay to lane
};
const BaySizes& Bay();
// Where a parked nose stands, along the bay frame's z.
double NoseMark();

// The sensor types in the order of BusStopTriggerItem.BusStopTriggerType.
enum class SensorType { Back = 0, BackLeft = 1, BackRight = 2, Front = 3, FrontLeft = 4, FrontRight = 5 };
const char* SensorTypeName(SensorType t);

struct Box3 {
    double x = 0, y = 0, z = 0;       // centre
    double sx = 1, sy = 1, sz = 1;    // size
};
struct Sensor {
    SensorType type;
    Box3 box;  // in the bay frame, axis-aligned there
};
std::vector<Sensor> BaySensors(const Tolerance& tol);

// A vehicle's origin in the bay frame (or the world) and its heading in degrees.
struct Pose {
    Vec2 pos;
    double heading = 0;
};
Pose ParkedPose();
// Which sensors report a vehicle of this shape standing at `pose` (bay frame), by shape overlap
// of its markers and body with each sensor: what the physics triggers will report.
std::array<bool, 6> SensorsSatisfied(const VehicleShape& v, const Pose& pose, const Tolerance& tol);

}  // namespace citygen
