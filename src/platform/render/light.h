// Lights and the scene's lighting environment (ambient light, fog, skybox).
//
// Directional lights shine along their object's forward direction and always light per pixel
// (up to four); point lights light per pixel up to the quality level's pixelLightCount per camera
// (the ones nearest the camera, weighted by intensity), the rest are left out. A light lights
// only renderers on the layers of its cullingMask. The first directional light with shadows casts
// them (see QualitySettings); shadowStrength is how much of its light a shadow takes away.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/material.h"

namespace engine {

class Light final : public Component {
public:
    enum class Type { Directional, Point };
    enum class Shadows { None, Hard, Soft };

    static void Reflect(Reflector<Light>& r);

    Type type = Type::Point;
    Color color = Color::white();
    float intensity = 1;
    // Point lights: the distance at which their light has faded to nothing.
    float range = 10;
    Shadows shadows = Shadows::None;
    float shadowStrength = 1;
    int cullingMask = -1;

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

    static const std::vector<Light*>& Enabled();

private:
    void Unregister();
    int registrySlot_ = -1;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

// The lighting environment of the running scene. A scene switch restores the defaults; a
// SceneRenderSettings component in the new scene then sets its own.
struct RenderSettings {
    static inline Color ambientLight{0.21f, 0.22f, 0.25f, 1};
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline float fogDensity = 0.01f;
    static inline float fogStartDistance = 0;
    static inline float fogEndDistance = 300;
    // Cameras that clear to the skybox and carry no Skybox component of their own use this one.
    static inline Ref<Material> skybox;

    static void Reset();
};

// Sets RenderSettings when its scene starts (at Awake), so scene files can carry them.
class SceneRenderSettings final : public Component {
public:
    static void Reflect(Reflector<SceneRenderSettings>& r);

    Color ambientLight = RenderSettings::ambientLight;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    Ref<Material> skybox;

    void Awake() override;
};

}  // namespace engine

ENGINE_ENUM(engine::Light::Type, {"Directional", engine::Light::Type::Directional}, {"Point", engine::Light::Type::Point});
ENGINE_ENUM(engine::Light::Shadows, {"None", engine::Light::Shadows::None}, {"Hard", engine::Light::Shadows::Hard},
            {"Soft", engine::Light::Shadows::Soft});
ENGINE_ENUM(engine::FogMode, {"Linear", engine::FogMode::Linear}, {"Exponential", engine::FogMode::Exponential},
            {"ExponentialSquared", engine::FogMode::ExponentialSquared});
