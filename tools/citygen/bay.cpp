/*
 * Turns one table of vehicle shapes and a parking tolerance into six sensor boxes, and tests which
 * of them a vehicle at a given pose would set off. The shortest, longest and narrowest shapes
 * decide where the tail and corner boxes go, so a changed table row can move the sensors for every
 * vehicle. BaySensors and ParkedPose both measure from NoseMark, which keeps boxes and parked
 * vehicle in step. SensorsSatisfied rebuilds the boxes on each call and compares them with the
 * vehicle's outline seen from above, then by height.
 */
#include "citygen/bay.h"

#include <algorithm>

namespace citygen {

const std::vector<VehicleShape>& VehicleShapes() {
    // Rows fill the struct by position, so reordering its fields would shift these values. Row
    // order is the vehicle number.
    static const std::vector<VehicleShape> shapes = {
        // The city bus is the vehicle module's tuned bus; the midibus is quicker and turns
        // tighter, the long bus slower and wider.
        {"bus_city", "City Bus", 12.0, 2.55, 3.05, 5.95, 2.9, 0, 70, 38},
        {"bus_midi", "Midibus", 8.6, 2.4, 2.9, 4.3, 1.9, 2500, 78, 40},
        {"bus_long", "Long Bus", 14.8, 2.55, 3.1, 7.4, 2.8, 6000, 64, 36},
    };
    return shapes;
}

double MinVehicleLength() {
    // The table must not be empty, or this start value would come back as a length and throw the
    // boxes far off.
    double m = 1e9;
    for (auto& v : VehicleShapes()) m = std::min(m, v.length);
    return m;
}
double MaxVehicleLength() {
    double m = 0;
    for (auto& v : VehicleShapes()) m = std::max(m, v.length);
    return m;
}
double MinVehicleWidth() {
    double m = 1e9;
    for (auto& v : VehicleShapes()) m = std::min(m, v.width);
    return m;
}

Tolerance ToleranceOf(Tightness t) {
    switch (t) {
        // A first bay for a new player: the nose anywhere in a stretch of three metres.
        case Tightness::Easy: return {"easy", 1.6, 0.55};
        case Tightness::Wide: return {"wide", 1.0, 0.55};
        case Tightness::Normal: return {"normal", 0.8, 0.45};
        case Tightness::Tight: return {"tight", 0.6, 0.35};
    }
    // Reached only by a value outside the enum; the struct's defaults then give the same distances
    // as Normal.
    return {};
}

const BaySizes& Bay() {
    static const BaySizes sizes;
    return sizes;
}

// With the default sizes 17 / 2 - 0.5 = 8.0, ahead of the bay's middle.
double NoseMark() { return Bay().length / 2 - Bay().noseMargin; }

const char* SensorTypeName(SensorType t) {
    switch (t) {
        case SensorType::Back: return "Back";
        case SensorType::BackLeft: return "BackLeft";
        case SensorType::BackRight: return "BackRight";
        case SensorType::Front: return "Front";
        case SensorType::FrontLeft: return "FrontLeft";
        case SensorType::FrontRight: return "FrontRight";
    }
    return "?";
}

std::vector<Sensor> BaySensors(const Tolerance& tol) {
    const double nose = NoseMark();
    // A marker already touches a box when its centre is half a marker outside, so the box is one
    // marker size smaller than the allowed range. Normal along: 1.6 - 0.4 = 1.2, and 0.6 + 0.2
    // gives back 0.8.
    const double across = 2 * tol.across - kMarkerSize;
    const double along = 2 * tol.along - kMarkerSize;
    const double h = kMarkerHeight, sy = 1.6;
    // Tails of the shortest and the longest template.
    const double tailNear = nose - MinVehicleLength() + kMarkerInset;
    const double tailFar = nose - MaxVehicleLength() + kMarkerInset;
    // Corner boxes sit just inside the narrowest body's sides when it stands within tolerance
    // (with a little slack, so that nose and tail decide the sideways fit).
    const double cornerHalf = 0.15;
    // For Normal, 1.2 + 0.15 - 0.55 = 0.8: the box's inner edge lies at 0.65, which a straight
    // midibus side leaves after sliding 0.55 away.
    const double cx = MinVehicleWidth() / 2 + cornerHalf - (tol.across + 0.1);
    const double frontZ = nose - 1.5, backZ = nose - MinVehicleLength() + 1.5;
    // For Normal the Back box is 6.2 + 1.2 = 7.4 long, centred at -3.4.
    return {
        {SensorType::Back, {0, h, (tailNear + tailFar) / 2, across, sy, (tailNear - tailFar) + along}},
        {SensorType::BackLeft, {-cx, h, backZ, 2 * cornerHalf, sy, 0.6}},
        {SensorType::BackRight, {cx, h, backZ, 2 * cornerHalf, sy, 0.6}},
        {SensorType::Front, {0, h, nose - kMarkerInset, across, sy, along}},
        {SensorType::FrontLeft, {-cx, h, frontZ, 2 * cornerHalf, sy, 0.6}},
        {SensorType::FrontRight, {cx, h, frontZ, 2 * cornerHalf, sy, 0.6}},
    };
}

// Needs no vehicle shape, since the origin is a fixed distance behind every nose: z = 8 - 6 = 2.
Pose ParkedPose() { return {{0, NoseMark() - kOriginBehindNose}, 0}; }

std::array<bool, 6> SensorsSatisfied(const VehicleShape& v, const Pose& pose, const Tolerance& tol) {
    const Vec2 axis = FromHeading(pose.heading);
    auto place = [&](double localZ, double halfLength, double halfWidth) {
        Rect2 r;
        r.center = pose.pos + axis * localZ;
        r.axis = axis;
        r.halfLength = halfLength;
        r.halfWidth = halfWidth;
        return r;
    };
    // Measured from the vehicle's origin here, unlike the bay-frame nose in BaySensors. The body's
    // centre is thus 6 - 12 / 2 = 0 for the city bus but 1.7 for the midibus.
    const double nose = kOriginBehindNose;
    const Rect2 front = place(nose - kMarkerInset, kMarkerSize / 2, kMarkerSize / 2);
    const Rect2 back = place(nose - v.length + kMarkerInset, kMarkerSize / 2, kMarkerSize / 2);
    const Rect2 body = place(nose - v.length / 2, v.length / 2, v.width / 2);
    struct Span {
        double lo, hi;
    };
    const Span markerY{kMarkerHeight - kMarkerSize / 2, kMarkerHeight + kMarkerSize / 2};
    const Span bodyY{kBodyBottom, v.height};

    std::array<bool, 6> out{};
    for (const Sensor& s : BaySensors(tol)) {
        Rect2 box;
        box.center = {s.box.x, s.box.z};
        // The length runs along the bay's z, so sz goes with halfLength and sx with halfWidth.
        box.axis = {0, 1};
        box.halfLength = s.box.sz / 2;
        box.halfWidth = s.box.sx / 2;
        const Span sy{s.box.y - s.box.sy / 2, s.box.y + s.box.sy / 2};
        bool marker = s.type == SensorType::Front || s.type == SensorType::Back;
        const Rect2& shape = s.type == SensorType::Front ? front : s.type == SensorType::Back ? back : body;
        const Span& y = marker ? markerY : bodyY;
        // The enum value is the index, so the types must stay numbered 0 to 5. Heights that merely
        // touch do not count.
        out[static_cast<int>(s.type)] = Overlaps(shape, box) && y.lo < sy.hi && sy.lo < y.hi;
    }
    return out;
}

}  // namespace citygen
