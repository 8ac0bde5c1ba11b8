/*
 * Plays the horn bought in the garage and paints the vehicle in its saved colour. Both components
 * take their vehicle number from carID or, when that is negative, from the stored current vehicle,
 * and look up the saved choice under it. The horn reads its choice at each press, while the colour
 * is applied at Start and whenever Apply is called.
 */
#include "platform/kit/kit_vehicle.h"

#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/prefs.h"
#include "platform/kit/kit_shop.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/vehicle_controller.h"

namespace engine {

// ---- KitHorn -------------------------------------------------------------------------------------

int KitHorn::vehicle() const { return carID >= 0 ? carID : kit::CurrentVehicle(); }

// A saved part beyond the list falls back to horn 0: with three horns, a stored 5 gives 0. An
// empty list also gives 0, so Horn checks for that before indexing.
int KitHorn::ChosenIndex() const {
    const int chosen = kit::Selected(vehicle(), kit::Horn);
    return chosen >= 0 && chosen < static_cast<int>(horns.size()) ? chosen : 0;
}

void KitHorn::Awake() {
    if (source) return;
    GameObject* child = Engine::Get().CreateGameObject("KitHornSound", &gameObject());
    AudioSource* s = child->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->spatialBlend = 0;
    source = s;
    // Remembered apart from source so that OnDestroy removes only an object made here, not a
    // source assigned by the scene.
    ownSource_ = child;
}

void KitHorn::Horn() {
    AudioSource* s = source.get();
    if (!s || horns.empty()) return;
    // A press during a sound is ignored, so repeated presses do not restart the clip.
    if (s->isPlaying()) return;
    const Ref<AudioClip>& clip = horns[static_cast<size_t>(ChosenIndex())];
    if (!clip) return;
    s->clip = clip;
    s->loop = false;
    s->volume = volume;
    s->Play();
}

// Unlike Horn, this does not wait for a playing sound: it replaces the clip on the shared source
// with the air brake.
void KitHorn::HornOff() {
    AudioSource* s = source.get();
    if (!s || !airBrake) return;
    s->clip = airBrake;
    s->loop = false;
    s->volume = volume;
    s->Play();
}

void KitHorn::Update() {
    if (!useKey || !Input::GetKeyDown(KeyCode::H)) return;
    // The key is the driver's: not while the game is paused or the vehicle is out of the
    // player's hands (boarding countdown, a failed level). Horn() itself always sounds.
    if (Time::timeScale() == 0) return;
    // A vehicle without a VehicleController passes this test, so the key still works there.
    if (VehicleController* vehicle = GetComponent<VehicleController>(); vehicle && !vehicle->canControl) return;
    Horn();
}

void KitHorn::OnDestroy() {
    if (GameObject* own = ownSource_.get(); own && !own->isDestroyed()) Engine::Get().Destroy(own);
}

// ---- ColorLoader ---------------------------------------------------------------------------------

int ColorLoader::vehicle() const { return carID >= 0 ? carID : kit::CurrentVehicle(); }

void ColorLoader::Apply() {
    const std::string key = "TruckColor" + Format::Int(vehicle());
    // Without this check an unset key would read as 0 and paint the vehicle with the first palette
    // colour instead of leaving its own.
    if (!PlayerPrefs::HasKey(key)) return;
    const int index = PlayerPrefs::GetInt(key);
    if (index < 0 || index >= static_cast<int>(palette.size())) return;
    for (const auto& body : bodies)
        if (Renderer* r = body.get())
            if (Material* m = r->material()) m->SetColor("_Color", palette[static_cast<size_t>(index)]);
}

void ColorLoader::Start() { Apply(); }

}  // namespace engine
