/*
 * Start, OnEnable and the camera event all lead to Apply, which gathers the matching records from
 * the table and then switches their parts. The mode is optional, so having no active camera leaves
 * the objects as they are. OnEnable and OnDisable pair the event subscription.
 */
#include "ui/activator.h"

#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace Orvane::UI {

using CameraMode = engine::VehicleCamera::CameraMode;

void Activator::Start() {
    // Must come before Apply, which compares this reference with the active vehicle.
    rController_ = GetComponent<engine::VehicleController>();
    Apply(CurrentMode());
}

void Activator::OnEnable() {
    Apply(CurrentMode());
    cameraConnection_ = engine::VehicleCamera::OnCameraChanged.Add(this, [this](CameraMode mode) { Apply(mode); });
}

void Activator::OnDisable() {
    // The handler captures this, so it must not stay subscribed after the component is disabled.
    engine::VehicleCamera::OnCameraChanged.Remove(cameraConnection_);
    cameraConnection_ = {};
}

std::optional<CameraMode> Activator::CurrentMode() {
    if (const engine::VehicleCamera* camera = engine::VehicleSceneManager::activePlayerCamera()) return camera->mode();
    return std::nullopt;
}

void Activator::Apply(std::optional<CameraMode> mode) {
    if (!mode) return;
    // Both absent counts as the same vehicle.
    if (engine::VehicleSceneManager::activePlayerVehicle() != rController_.get()) return;
    // The records are taken first: switching an object runs its components' callbacks, which
    // may edit this table.
    std::vector<ActivatorObjects> records;
    // Several entries may share a mode; their records are joined in table order.
    for (const ActivatorList& entry : activators)
        if (entry.mode == *mode) records.insert(records.end(), entry.objects.begin(), entry.objects.end());
    for (const ActivatorObjects& record : records)
        for (const engine::Ref<engine::GameObject>& part : record.parts)
            if (engine::GameObject* object = part.get()) object->SetActive(record.enable);
}

void Activator::Reflect(engine::Reflector<Activator>& r) { r.Field("activators", &Activator::activators); }

}  // namespace Orvane::UI
