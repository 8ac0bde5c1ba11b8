/*
 * Tracks the enabled lights in one shared list and carries a scene's ambient, fog and skybox
 * values into the static RenderSettings. Enabling a light appends it and stores its index;
 * disabling or destroying it takes it out and renumbers those behind it. Reset puts the lighting
 * defaults back, so it has to run before a new scene's Awake, whose values it would otherwise
 * wipe. The Reflect functions tie field names to members, here also for the two image effects.
 */
#include "platform/render/light.h"

#include "platform/render/image_effects.h"

namespace engine {

namespace {
std::vector<Light*>& Registry() {
    static std::vector<Light*> list;
    return list;
}
}  // namespace

void Light::Reflect(Reflector<Light>& r) {
    // A component entry's "type" key names its type, so the light's own type goes by "lightType".
    r.Field("lightType", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("cullingMask", &Light::cullingMask);
}

void Light::OnEnable() {
    // A light that already holds a slot stays where it is; a second entry would outlive the single
    // erase in Unregister.
    if (registrySlot_ >= 0) return;
    registrySlot_ = static_cast<int>(Registry().size());
    Registry().push_back(this);
}
void Light::OnDisable() { Unregister(); }
Light::~Light() { Unregister(); }

// Reached from both OnDisable and the destructor, so the slot of -1 turns the second call into a
// no-op.
void Light::Unregister() {
    if (registrySlot_ < 0) return;
    // Erase rather than swap: the order decides which of two equal lights wins a slot.
    auto& list = Registry();
    list.erase(list.begin() + registrySlot_);
    // Slots must equal list positions. With A, B, C in 0, 1, 2, erasing B moves C to index 1, and
    // this loop lowers its slot from 2 to 1.
    for (size_t i = static_cast<size_t>(registrySlot_); i < list.size(); ++i) list[i]->registrySlot_ = static_cast<int>(i);
    registrySlot_ = -1;
}

const std::vector<Light*>& Light::Enabled() { return Registry(); }

// These values repeat the initialisers in the header; change both together, or the first scene
// starts with different lighting from later ones.
void RenderSettings::Reset() {
    ambientLight = {0.21f, 0.22f, 0.25f, 1};
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = {0.5f, 0.5f, 0.5f, 1};
    fogDensity = 0.01f;
    fogStartDistance = 0;
    fogEndDistance = 300;
    skybox = nullptr;
}

void SceneRenderSettings::Reflect(Reflector<SceneRenderSettings>& r) {
    r.Field("ambientLight", &SceneRenderSettings::ambientLight)
        .Field("fog", &SceneRenderSettings::fog)
        .Field("fogMode", &SceneRenderSettings::fogMode)
        .Field("fogColor", &SceneRenderSettings::fogColor)
        .Field("fogDensity", &SceneRenderSettings::fogDensity)
        .Field("fogStartDistance", &SceneRenderSettings::fogStartDistance)
        .Field("fogEndDistance", &SceneRenderSettings::fogEndDistance)
        .Field("skybox", &SceneRenderSettings::skybox);
}

// Copies the fields unconditionally, so one the scene leaves unset still replaces the current
// setting with the component's own default.
void SceneRenderSettings::Awake() {
    RenderSettings::ambientLight = ambientLight;
    RenderSettings::fog = fog;
    RenderSettings::fogMode = fogMode;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogDensity = fogDensity;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
    RenderSettings::skybox = skybox.get();
}

void SunShafts::Reflect(Reflector<SunShafts>& r) {
    r.Field("sunTransform", &SunShafts::sunTransform)
        .Field("sunColor", &SunShafts::sunColor)
        .Field("sunShaftIntensity", &SunShafts::sunShaftIntensity)
        .Field("sunShaftBlurRadius", &SunShafts::sunShaftBlurRadius)
        .Field("maxRadius", &SunShafts::maxRadius);
}

void Bloom::Reflect(Reflector<Bloom>& r) {
    r.Field("intensity", &Bloom::intensity)
        .Field("threshold", &Bloom::threshold)
        .Field("blurSize", &Bloom::blurSize)
        .Field("blurIterations", &Bloom::blurIterations);
}

}  // namespace engine
