#include "ui/pick_level_ui.h"

#include <string>

#include "game/game_controller.h"
#include "game/level.h"
#include "game/waypoint.h"
#include "game/waypoints_container.h"
#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gestures/gestures.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/ui/graphics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"
#include "ui/gesture_target.h"

namespace Orvane::UI {

namespace {

void SetTextIfSet(const engine::Ref<engine::Text>& target, std::string text) {
    if (engine::Text* t = target.get()) t->text = std::move(text);
}

}  // namespace

void PickLevelUI::OnEnable() {
    gestureConnection_ =
        engine::GestureManager::OnGestureEvent().Add(this, [this](const engine::Gesture& g) { OnGestureEvent(g); });

    Game::GameController* game = Game::GameController::Instance();
    Game::Level* level = game ? game->selectedLevel.get() : nullptr;
    // Without a route, Close could not hand the vehicle back (the game controller refuses to
    // close an offer it has no route for), so the vehicle is not frozen in the first place.
    if (!level) {
        engine::Debug::LogError("PickLevelUI: no route is selected to offer");
        return;
    }

    if (engine::VehicleController* vehicle = engine::VehicleSceneManager::activePlayerVehicle()) {
        if (engine::Rigidbody* body = vehicle->rigidbody()) body->SetIsKinematic(true);
        vehicle->StopEngine();
        vehicle->canControl = false;
    }

    SetTextIfSet(costText, "$ " + engine::Format::Int(level->coins));
    SetTextIfSet(timerText, engine::Format::Fixed0(level->minutes) + ":" + engine::Format::Fixed0(level->seconds));

    game->ShowInfiniteLevel(true);
    // Counted once the route is drawn: until then its path is inactive and its points would
    // count as none. Only the points the map shows count.
    std::size_t points = 0;
    if (Game::WaypointsContainer* path = level->path.get())
        points = path->gameObject().GetComponentsInChildren<Game::Waypoint>(false).size();
    SetTextIfSet(distanceText, engine::Format::Int(static_cast<long long>(points) * distanceModifier_) + " m");
}

void PickLevelUI::OnDisable() {
    engine::GestureManager::OnGestureEvent().Remove(gestureConnection_);
    gestureConnection_ = {};
}

void PickLevelUI::Close() {
    if (Game::GameController* game = Game::GameController::Instance()) game->ShowInfiniteLevel(false);
}

void PickLevelUI::OnGestureEvent(const engine::Gesture& gesture) {
    GestureTarget* surface = target.get();
    engine::Camera* camera = wholeCamera.get();
    if (!surface || !surface->Dragging() || !camera) return;
    GestureTarget::Pan(camera->transform(), gesture, movingSpeed);
}

void PickLevelUI::Reflect(engine::Reflector<PickLevelUI>& r) {
    r.Field("wholeCamera", &PickLevelUI::wholeCamera)
        .Field("target", &PickLevelUI::target)
        .Field("costText", &PickLevelUI::costText)
        .Field("distanceText", &PickLevelUI::distanceText)
        .Field("timerText", &PickLevelUI::timerText)
        .Field("movingSpeed", &PickLevelUI::movingSpeed);
    r.Method("Close", &PickLevelUI::Close);
}

}  // namespace Orvane::UI
