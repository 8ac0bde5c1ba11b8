// One course of the practice yard ("drift"): the kit truck placed at the course's start, its
// checkpoints (shown one at a time by its CheckpointManager), an optional trailer to couple at
// a pick-up zone, and a finish bay tagged "park" to stop in. The scene's LevelLoader shows one
// course, chosen by "TruckLevelID".
//
// Start moves `vehicle` to the course's own place (this object's transform) at rest. A course
// without a trailer shows its first checkpoint at its first frame; a trailer course shows it
// when the trailer is coupled (the coupling calls NextCheckpoint). The course is finished once
// every checkpoint has been reached and the parked thing (the trailer, or else the truck)
// stands still inside `bay`: the success panel shows, and the kit's plain "Coins" and "LevelXP"
// are paid. Fail (bound to the barriers' collision items) shows the failure panel instead.
// Either ends the course: the truck's handbrake is pulled and the controls are hidden.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {
class CarController;
class TrailerCoupling;
class Text;
}  // namespace engine

class CheckpointManager;
class Trailer;

class YardCourse : public engine::Component {
public:
    static void Reflect(engine::Reflector<YardCourse>& r);

    std::string title;
    engine::Ref<engine::CarController> vehicle;
    engine::Ref<CheckpointManager> checkpoints;
    engine::Ref<Trailer> trailer;
    engine::Ref<engine::TrailerCoupling> coupling;
    engine::Ref<engine::Transform> bay;  // its x and z scale are the bay's width and length
    engine::Ref<engine::GameObject> successPanel;
    engine::Ref<engine::GameObject> failurePanel;
    engine::Ref<engine::GameObject> controls;  // the on-screen controls, hidden at the end
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> resultText;
    int coins = 100;
    int xp = 10;
    float parkedSpeed = 1.5f;  // km/h at most, to count as stopped in the bay
    bool lastCourse = false;   // the yard's hardest: its success panel has nothing to continue to

    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    bool checkpointsDone() const;
    // Whether a world point lies inside the bay's rectangle (height ignored).
    bool InBay(engine::Vector3 p) const;
    // The thing that must stop in the bay: the trailer's body, else the truck's.
    engine::Transform* parkedThing() const;
    // Seconds of game time since the course started.
    float elapsed() const;

    void Fail();

    void Start() override;
    void Update() override;

private:
    void End();
    bool shownFirst_ = false;
    bool finished_ = false;
    bool failed_ = false;
    float startTime_ = 0;
};
