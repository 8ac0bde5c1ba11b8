/*
 * Connects the settings panel's controls to stored preferences and to the running game.
 * Settings::Start fills the controls from the store, and each control's operation writes its key
 * and, for most of them, applies the choice at once. The sun shaft and colour toggles take effect
 * through the scene's SettingsLoader, which rereads the store, so the key must be written before
 * it is called. SettingsLoader also applies effects, volume and window choices when a scene
 * starts. Both classes share the key names, the on value and the resolution table.
 */
#include "garage/settings.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/image_effects.h"
#include "platform/render/quality.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/touch_controls.h"

namespace {

// The stored number for "on". IsOn compares for equality, so any other value, 1 included, reads as
// off.
constexpr std::int32_t kYes = 3;

void Store(const char* key, bool on) { engine::PlayerPrefs::SetInt(key, on ? kYes : 0); }

// A missing toggle counts as off.
bool ToggleOn(const engine::Ref<engine::Toggle>& t) { return t && t->isOn(); }

void SetToggle(const engine::Ref<engine::Toggle>& t, bool on) {
    if (engine::Toggle* toggle = t.get()) toggle->SetIsOn(on);
}

// Looked up on each use rather than kept, and null in a scene without a SettingsLoader; callers
// must test it.
SettingsLoader* Loader() { return engine::Engine::Get().FindObjectOfType<SettingsLoader>(); }

// The driving scene's on-screen controls follow a changed choice at once.
void ApplyToTouchControls() {
    for (engine::VehicleTouchControls* c : engine::Engine::Get().FindObjectsOfType<engine::VehicleTouchControls>()) c->ApplySettings();
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------------------

const std::vector<engine::Resolution>& Settings::Resolutions() {
    // The stored "Resolution" is a position in this list, so reordering it would change what saved
    // choices mean. Index 3 is 1024 x 576 although it is the smallest.
    static const std::vector<engine::Resolution> sizes{{1280, 720, 60}, {1600, 900, 60}, {1920, 1080, 60}, {1024, 576, 60}};
    return sizes;
}

std::vector<std::string> Settings::ResolutionNames() {
    std::vector<std::string> names;
    // Keeps the order of Resolutions(), so a position among the names is also the index to store.
    for (const auto& r : Resolutions()) names.push_back(engine::Format::Int(r.width) + " x " + engine::Format::Int(r.height));
    return names;
}

// The third entry maps to type 3, because the stored types skip 2. Other positions are limited to
// 0 and 1, so 5 gives 1 and -1 gives 0.
int Settings::ControlTypeOf(int dropIndex) { return dropIndex == 2 ? 3 : std::clamp(dropIndex, 0, 1); }

// The way back for showing a stored type: 3 gives entry 2, 1 gives entry 1, and any other number,
// 2 included, shows entry 0.
int Settings::DropIndexOf(int controlType) { return controlType == 3 ? 2 : controlType == 1 ? 1 : 0; }

bool Settings::IsOn(const char* key) { return engine::PlayerPrefs::GetInt(key) == kYes; }

const std::vector<float>& Settings::RenderScales() {
    // "RenderScale" stores a position in this list or kAutoRenderScaleIndex, so the order must
    // stay stable for saved choices.
    static const std::vector<float> scales{1.0f, 0.85f, 0.7f, 0.5f};
    return scales;
}

// Finds the nearest listed scale, since the scale in use need not be in the list: 0.8 is 0.05 from
// 0.85 and 0.1 from 0.7, so it gives index 1. On an exact tie the earlier entry stays.
int Settings::RenderScaleIndexOf(float scale) {
    const auto& scales = RenderScales();
    int best = 0;
    for (int i = 1; i < static_cast<int>(scales.size()); ++i)
        if (std::abs(scales[static_cast<size_t>(i)] - scale) < std::abs(scales[static_cast<size_t>(best)] - scale)) best = i;
    return best;
}

// Returns true only when a usable choice was found and applied. With no key or an index outside
// the list it returns false and leaves the quality settings as they are.
bool Settings::ApplyStoredRenderScale() {
    if (!engine::PlayerPrefs::HasKey("RenderScale")) return false;
    const int index = engine::PlayerPrefs::GetInt("RenderScale");
    const auto& scales = RenderScales();
    // Tested before the range check because the automatic choice is a marker, not a position to
    // look up in the list.
    if (index == kAutoRenderScaleIndex) {
        engine::QualitySettings::SetRenderScaleAuto(true);
        return true;
    }
    if (index < 0 || index >= static_cast<int>(scales.size())) return false;
    engine::QualitySettings::SetRenderScaleAuto(false);
    engine::QualitySettings::SetRenderScale(scales[static_cast<size_t>(index)]);
    return true;
}

void Settings::Start() {
    // Setting a control raises its change event, which runs the bound operation as a press would.
    SetToggle(AmbientSound, IsOn("AmbientSound"));
    SetToggle(Shaft, IsOn("Shaft"));
    SetToggle(amplifyColor, IsOn("amplifyColor"));
    // With no choice stored yet, the drop-down shows the level the game runs at rather than its
    // first entry, so that every entry, Low included, is a change the player can pick.
    if (engine::Dropdown* d = qualityDrop.get()) {
        // A stored level goes through SetValue, so the change event can apply it.
        if (engine::PlayerPrefs::HasKey("Quality")) d->SetValue(engine::PlayerPrefs::GetInt("Quality"));
        else d->SetValueWithoutNotify(engine::QualitySettings::GetQualityLevel());
    }
    if (engine::Dropdown* d = resolutionDrop.get()) d->SetValue(engine::PlayerPrefs::GetInt("Resolution"));
    // The added controls show their values without storing anything.
    if (engine::Slider* s = volumeSlider.get()) s->SetValueWithoutNotify(engine::PlayerPrefs::GetFloat("SoundVolume", 1));
    if (engine::Toggle* t = fullscreenToggle.get()) t->SetIsOnWithoutNotify(IsOn("Fullscreen"));
    // The key holds a control type, not a drop-down position, so it is converted first: a stored 3
    // selects entry 2.
    if (engine::Dropdown* d = controlDrop.get()) d->SetValueWithoutNotify(DropIndexOf(engine::PlayerPrefs::GetInt("ControlType")));
    // The scale the game draws at now: the stored choice, or the platform's default before one.
    if (engine::Dropdown* d = renderScaleDrop.get())
        d->SetValueWithoutNotify(engine::QualitySettings::renderScaleAuto() ? kAutoRenderScaleIndex
                                                                           : RenderScaleIndexOf(engine::QualitySettings::renderScale()));
    // A touch screen always shows the controls, so there the toggle shows on and cannot be changed.
    if (engine::Toggle* t = touchToggle.get()) {
        const bool touchScreen = engine::Input::touchScreenPresent();
        // The forced "on" of a touch screen is only displayed; no change event runs, so the
        // player's stored choice is not replaced by it.
        t->SetIsOnWithoutNotify(touchScreen || IsOn("TouchControls"));
        t->interactable = !touchScreen;
    }
}

void Settings::Set_AmbientSound() { StartCoroutine(AmbiantSound_Save()); }
void Settings::Set_Shaft() { StartCoroutine(Shaft_Save()); }
void Settings::Set_AmplifyColor() { StartCoroutine(amplifyColor_Save()); }

// Reads the toggle only after the end of the frame, so the value stored is the one it settled on.
// The choice is stored even when the scene has no loader or no audio source to act on.
engine::Routine Settings::AmbiantSound_Save() {
    co_await engine::WaitForEndOfFrame{};
    const bool on = ToggleOn(AmbientSound);
    Store("AmbientSound", on);
    SettingsLoader* loader = Loader();
    engine::AudioSource* source = loader ? loader->AmbiantSound.get() : nullptr;
    if (!source) co_return;
    if (on) source->Play();
    else source->Stop();
}

engine::Routine Settings::Shaft_Save() {
    co_await engine::WaitForEndOfFrame{};
    // Stored first, because UpdateSettings makes the loader read the key and not the toggle.
    Store("Shaft", ToggleOn(Shaft));
    UpdateSettings();
}

engine::Routine Settings::amplifyColor_Save() {
    co_await engine::WaitForEndOfFrame{};
    Store("amplifyColor", ToggleOn(amplifyColor));
    UpdateSettings();
}

// Without a loader in the scene the change stays in the store until a SettingsLoader next starts.
void Settings::UpdateSettings() {
    if (SettingsLoader* loader = Loader()) loader->ApplyEffects();
}

void Settings::SetQualityLevel() {
    engine::Dropdown* d = qualityDrop.get();
    if (!d) return;
    engine::PlayerPrefs::SetInt("Quality", d->value());
    // Passing false leaves out the expensive quality changes, unlike the three fixed-level buttons
    // below, which pass true.
    engine::QualitySettings::SetQualityLevel(d->value(), false);
}

void Settings::SetResolution() {
    engine::Dropdown* d = resolutionDrop.get();
    if (!d) return;
    // Only stores the choice; the window changes size when SettingsLoader::ApplyWindowAndSound
    // next runs.
    engine::PlayerPrefs::SetInt("Resolution", d->value());
}

// These three set a level directly without writing "Quality", so a stored drop-down choice is
// unaffected.
void Settings::dusuk() { engine::QualitySettings::SetQualityLevel(0, true); }
void Settings::orta() { engine::QualitySettings::SetQualityLevel(1, true); }
void Settings::yuksek() { engine::QualitySettings::SetQualityLevel(2, true); }

void Settings::SetVolume() {
    engine::Slider* s = volumeSlider.get();
    if (!s) return;
    // Limited to 0-1 before it is stored, whatever range the slider was given.
    const float volume = std::clamp(s->value(), 0.0f, 1.0f);
    engine::PlayerPrefs::SetFloat("SoundVolume", volume);
    engine::AudioListener::volume = volume;
}

void Settings::SetFullscreen() {
    const bool on = ToggleOn(fullscreenToggle);
    Store("Fullscreen", on);
    engine::Screen::SetFullScreen(on);
}

void Settings::SetControlType() {
    engine::Dropdown* d = controlDrop.get();
    if (!d) return;
    // Stores the converted type, so choosing entry 2 writes 3. It must be written before the touch
    // controls are told to apply their settings.
    engine::PlayerPrefs::SetInt("ControlType", ControlTypeOf(d->value()));
    ApplyToTouchControls();
}

void Settings::SetRenderScale() {
    engine::Dropdown* d = renderScaleDrop.get();
    if (!d) return;
    // The clamp admits every index up to the automatic one, and those below it are looked up in
    // RenderScales(), so that list needs at least kAutoRenderScaleIndex entries.
    const int index = std::clamp(d->value(), 0, kAutoRenderScaleIndex);
    engine::PlayerPrefs::SetInt("RenderScale", index);
    if (index == kAutoRenderScaleIndex) {
        engine::QualitySettings::SetRenderScaleAuto(true);
        return;
    }
    // An earlier choice may have turned automatic scaling on, so a fixed scale has to turn it off
    // as well.
    engine::QualitySettings::SetRenderScaleAuto(false);
    engine::QualitySettings::SetRenderScale(RenderScales()[static_cast<size_t>(index)]);
}

void Settings::SetTouchControls() {
    // A missing toggle would read as off and overwrite the stored choice with 0, hence the early
    // return.
    if (!touchToggle) return;
    Store("TouchControls", ToggleOn(touchToggle));
    ApplyToTouchControls();
}

void Settings::Open() {
    if (engine::GameObject* p = panel.get()) p->SetActive(true);
}

void Settings::Close() {
    if (engine::GameObject* p = panel.get()) p->SetActive(false);
}

// The strings are separate from the C++ names, so renaming a member in code does not rename its
// registered entry.
void Settings::Reflect(engine::Reflector<Settings>& r) {
    r.Field("AmbientSound", &Settings::AmbientSound)
        .Field("Shaft", &Settings::Shaft)
        .Field("amplifyColor", &Settings::amplifyColor)
        .Field("resolutionDrop", &Settings::resolutionDrop)
        .Field("qualityDrop", &Settings::qualityDrop)
        .Field("volumeSlider", &Settings::volumeSlider)
        .Field("fullscreenToggle", &Settings::fullscreenToggle)
        .Field("controlDrop", &Settings::controlDrop)
        .Field("panel", &Settings::panel)
        .Field("renderScaleDrop", &Settings::renderScaleDrop)
        .Field("touchToggle", &Settings::touchToggle);
    r.Method("Set_AmbientSound", &Settings::Set_AmbientSound)
        .Method("Set_Shaft", &Settings::Set_Shaft)
        .Method("Set_AmplifyColor", &Settings::Set_AmplifyColor)
        .Method("SetQualityLevel", &Settings::SetQualityLevel)
        .Method("SetResolution", &Settings::SetResolution)
        .Method("dusuk", &Settings::dusuk)
        .Method("orta", &Settings::orta)
        .Method("yuksek", &Settings::yuksek)
        .Method("SetVolume", &Settings::SetVolume)
        .Method("SetFullscreen", &Settings::SetFullscreen)
        .Method("SetControlType", &Settings::SetControlType)
        .Method("SetRenderScale", &Settings::SetRenderScale)
        .Method("SetTouchControls", &Settings::SetTouchControls)
        .Method("Open", &Settings::Open)
        .Method("Close", &Settings::Close);
}

// ---- SettingsLoader ------------------------------------------------------------------------------

void SettingsLoader::ApplyEffects() {
    // Safe to repeat after each toggle change: effects found on the camera are reused, and only
    // missing ones are added.
    engine::Camera* cam = mainCamera.get();
    if (!cam) return;
    engine::GameObject& o = cam->gameObject();
    engine::SunShafts* shafts = o.GetComponent<engine::SunShafts>();
    engine::Bloom* bloom = o.GetComponent<engine::Bloom>();
    if (!shafts) {
        shafts = o.AddComponent<engine::SunShafts>();
        // A newly added effect starts disabled; the stored choice below then decides whether it is
        // on.
        shafts->SetEnabled(false);
    }
    if (!bloom) {
        bloom = o.AddComponent<engine::Bloom>();
        bloom->SetEnabled(false);
    }
    shafts->SetEnabled(Settings::IsOn("Shaft"));
    // The "amplifyColor" choice controls the Bloom effect.
    bloom->SetEnabled(Settings::IsOn("amplifyColor"));
}

void SettingsLoader::ApplyWindowAndSound() {
    // An absent key means full volume, and a stored number outside 0-1 is limited before use.
    engine::AudioListener::volume = std::clamp(engine::PlayerPrefs::GetFloat("SoundVolume", 1), 0.0f, 1.0f);
    const bool chosenSize = engine::PlayerPrefs::HasKey("Resolution");
    const bool chosenMode = engine::PlayerPrefs::HasKey("Fullscreen");
    // With neither choice stored the window is left exactly as it is.
    if (!chosenSize && !chosenMode) return;
    // If only a size was chosen, the present window mode is kept.
    const bool full = chosenMode ? Settings::IsOn("Fullscreen") : engine::Screen::fullScreen();
    const auto& sizes = Settings::Resolutions();
    const int index = engine::PlayerPrefs::GetInt("Resolution");
    // A stored index outside the table falls through to setting the mode alone. With "Resolution"
    // 2 and "Fullscreen" 3 the call is 1920 x 1080 in full screen.
    if (chosenSize && index >= 0 && index < static_cast<int>(sizes.size()))
        engine::Screen::SetResolution(sizes[static_cast<size_t>(index)].width, sizes[static_cast<size_t>(index)].height, full);
    else engine::Screen::SetFullScreen(full);
}

void SettingsLoader::Start() {
    // A camera already assigned takes precedence over the tag search. The search must come before
    // ApplyEffects, which does nothing without a camera; sound and window choices are applied
    // either way.
    if (!mainCamera) {
        if (engine::GameObject* tagged = engine::Engine::Get().FindWithTag("MainCamera")) mainCamera = tagged->GetComponent<engine::Camera>();
    }
    ApplyEffects();
    ApplyWindowAndSound();
}

void SettingsLoader::Reflect(engine::Reflector<SettingsLoader>& r) {
    r.Field("AmbiantSound", &SettingsLoader::AmbiantSound).Field("mainCamera", &SettingsLoader::mainCamera);
}
