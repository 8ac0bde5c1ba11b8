/*
 * Turns the active player vehicle's state into three HUD texts and a marker object, once per
 * Update. Two static functions decide the gear and marker wording from plain values; Update
 * gathers those values and writes a widget only when it differs. Nothing is stored between frames,
 * since the widgets themselves hold what was last shown.
 */
#include "ui/drive_gauges.h"

#include <cmath>

#include "platform/core/format.h"
#include "platform/ui/graphics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace Orvane::UI {

namespace {

// Below this a bus counts as standing: the wheels' creep on their springs reads a few cm/s.
constexpr float kStandingKmh = 0.5f;

void SetIfChanged(engine::Text* text, const std::string& value) {
    if (text && text->text != value) text->text = value;
}

}  // namespace

std::string DriveGauges::Gear(bool engineRunning, float speedKmh, float throttle) {
    if (!engineRunning) return "N";
    if (speedKmh < -kStandingKmh) return "R";
    // At 0.3 km/h a throttle of -1 reads R, but at 5 km/h the same pedal still reads D until the
    // bus has slowed to a stand.
    if (std::fabs(speedKmh) <= kStandingKmh && throttle < 0) return "R";
    return "D";
}

std::string DriveGauges::EngineMarker(bool engineRunning, bool engineStarting, float fuel) {
    if (fuel <= 0) return "OUT OF FUEL";
    if (engineStarting) return "ENGINE STARTING";
    if (!engineRunning) return "ENGINE OFF";
    return "";
}

void DriveGauges::Update() {
    const engine::VehicleController* v = engine::VehicleSceneManager::activePlayerVehicle();
    const float kmh = v ? v->speed() : 0;
    SetIfChanged(speedText.get(), engine::Format::Int(static_cast<long long>(std::lround(std::fabs(kmh)))));
    SetIfChanged(gearText.get(), Gear(v && v->engineRunning, kmh, v ? v->inputs().throttle : 0));
    // Without a vehicle EngineMarker is not asked, because a fuel of 0 would make it answer "OUT
    // OF FUEL".
    const std::string marker = v ? EngineMarker(v->engineRunning, v->engineStarting(), v->fuel) : "";
    SetIfChanged(engineMarkerText.get(), marker);
    // The marker's text is already set here, so it never appears with an old message.
    if (engine::GameObject* m = engineMarker.get(); m && m->activeSelf() != !marker.empty()) m->SetActive(!marker.empty());
}

void DriveGauges::Reflect(engine::Reflector<DriveGauges>& r) {
    r.Field("speedText", &DriveGauges::speedText)
        .Field("gearText", &DriveGauges::gearText)
        .Field("engineMarker", &DriveGauges::engineMarker)
        .Field("engineMarkerText", &DriveGauges::engineMarkerText);
}

}  // namespace Orvane::UI
