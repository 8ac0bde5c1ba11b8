// Drives a vehicle along a DrivePath by its own controls: steering by pure pursuit towards a
// point ahead on the path, throttle and brake towards the path's planned speed, and a stop at
// the path's end. It reads only what a driver sees (where the vehicle is, where it points, how
// fast it goes) and answers with pedal and wheel demands; it never moves the vehicle itself.
#pragma once

#include "driving/drive_path.h"
#include "platform/vehicle/vehicle_input.h"

namespace citybus::driving {

// What the follower knows of the vehicle this frame.
struct VehicleView {
    Vector2 origin;        // the vehicle's reference point (its origin), on the ground
    Vector2 forward;       // unit
    float speed = 0;       // m/s along forward (negative while reversing)
    float wheelbase = 6;   // metres
    float rearAxle = -3;   // rear axle along forward from the origin (metres, negative behind)
    float maxSteer = 38;   // degrees of lock at the current speed
};

class PathFollower {
public:
    // The path for the vehicle's origin. `reverse`: driven backwards, tail first.
    void SetPath(DrivePath path, bool reverse = false);
    void Clear() { path_ = {}; }
    bool hasPath() const { return !path_.empty(); }
    const DrivePath& path() const { return path_; }
    bool reversing() const { return reverse_; }

    // One frame of driving. The result holds the pedals when the end is reached.
    engine::VehicleInputs Step(const VehicleView& v);
    // The origin has reached the end of the path and the vehicle stands.
    bool Arrived() const { return arrived_; }
    // How far the origin still has to go along the path.
    float Remaining() const { return path_.length() - s_; }
    // Sideways distance of the origin from the path where it stands.
    float CrossTrackError() const { return crossTrack_; }
    // The speed the last step aimed at, m/s along the vehicle's forward axis (negative while
    // reversing; 0 at the end).
    float TargetSpeed() const { return target_; }

private:
    DrivePath path_;
    bool reverse_ = false;
    float s_ = 0;
    float crossTrack_ = 0;
    float target_ = 0;
    bool arrived_ = false;
    float speedError_ = 0;  // integral term of the speed control
};

}  // namespace citybus::driving
