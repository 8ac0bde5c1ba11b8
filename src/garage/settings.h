// Graphics and sound settings: the panel (Settings) and the scene-start side (SettingsLoader).
//
// Saved progress, plain keys (the whole list is in garage/garage_keys.h):
//   "AmbientSound", "Shaft", "amplifyColor"  3 on, 0 off; anything but 3 reads as off
//   "Quality"      the quality drop-down's index (the buttons dusuk/orta/yuksek store nothing);
//                  before any choice the drop-down shows the level the game runs at
//   "Resolution"   the resolution drop-down's index into Settings::Resolutions()
//   "SoundVolume"  float 0-1, the volume of all sound (AudioListener::volume); 1 when absent
//   "Fullscreen"   3 = full screen, 0 = a window
//   "ControlType"  the steering scheme: 0 on-screen wheel, 1 arrow buttons, 3 tilt
//   "RenderScale"  the render-scale drop-down's index into Settings::RenderScales(), or
//                  Settings::kAutoRenderScaleIndex (4) for AUTO; absent until the player picks
//                  one, so the platform's default (a lower one on HiDPI phones) holds until then
//   "TouchControls" 3 = the on-screen driving controls also without a touch screen, 0 = not
//
// The stored resolution and full-screen choice are applied to the window by SettingsLoader at the
// next scene start; the panel's full-screen toggle also switches at once. The render scale applies
// at once and, stored, at start-up (ApplyStoredRenderScale); the touch controls and the steering
// scheme reach the scene's on-screen controls at once. The panel is built to
// be opened from any scene: Open and Close show and hide `panel`; a scene without a loader still
// stores every choice.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine {
class AudioSource;
class Camera;
class Dropdown;
class Slider;
class Toggle;
struct Resolution;
}  // namespace engine

class Settings : public engine::Component {
public:
    engine::Ref<engine::Toggle> AmbientSound, Shaft, amplifyColor;
    engine::Ref<engine::Dropdown> resolutionDrop, qualityDrop;
    // Added to the panel: volume slider (0-1), full-screen toggle, steering-scheme drop-down
    // (wheel, arrows, tilt), and the panel object Open and Close show and hide.
    engine::Ref<engine::Slider> volumeSlider;
    engine::Ref<engine::Toggle> fullscreenToggle;
    engine::Ref<engine::Dropdown> controlDrop;
    engine::Ref<engine::GameObject> panel;
    // The render-scale drop-down ("100%" … "50%", then "AUTO") and the touch-controls toggle.
    engine::Ref<engine::Dropdown> renderScaleDrop;
    engine::Ref<engine::Toggle> touchToggle;

    void Set_AmbientSound();
    void Set_Shaft();
    void Set_AmplifyColor();
    void SetQualityLevel();
    void SetResolution();
    void dusuk();
    void orta();
    void yuksek();
    void SetVolume();
    void SetFullscreen();
    void SetControlType();
    void SetRenderScale();
    void SetTouchControls();
    void Open();
    void Close();

    // The window sizes of the resolution drop-down, by index, and their texts ("1280 x 720").
    static const std::vector<engine::Resolution>& Resolutions();
    static std::vector<std::string> ResolutionNames();
    // "ControlType" from the scheme drop-down's index and back (wheel 0, arrows 1, tilt 3).
    static int ControlTypeOf(int dropIndex);
    static int DropIndexOf(int controlType);
    static bool IsOn(const char* key);
    // The render scales of the drop-down by index, and the index whose scale is nearest `scale`.
    static const std::vector<float>& RenderScales();
    static int RenderScaleIndexOf(float scale);
    // The drop-down's entry after the scales: the automatic render scale, which lowers and raises
    // the scale to hold 60 frames a second (QualitySettings::SetRenderScaleAuto).
    static constexpr int kAutoRenderScaleIndex = 4;
    // The stored render scale, when the player chose one (an index outside the list counts as no
    // choice; AUTO turns the automatic scale on, a scale turns it off); returns whether it applied
    // one.
    static bool ApplyStoredRenderScale();

    void Start() override;

    static void Reflect(engine::Reflector<Settings>& r);

private:
    engine::Routine AmbiantSound_Save();
    engine::Routine Shaft_Save();
    engine::Routine amplifyColor_Save();
    void UpdateSettings();
};

class SettingsLoader : public engine::Component {
public:
    engine::Ref<engine::AudioSource> AmbiantSound;
    engine::Ref<engine::Camera> mainCamera;  // left empty: the camera tagged "MainCamera"

    // Switches the camera's light shafts and bloom on exactly when their keys hold 3 (adding the
    // effect components, off, when the camera has none).
    void ApplyEffects();
    // The stored volume, and the stored window size and full-screen choice when there are any.
    static void ApplyWindowAndSound();

    void Start() override;

    static void Reflect(engine::Reflector<SettingsLoader>& r);
};
