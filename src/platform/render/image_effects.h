// Image effects: post passes a camera runs over its finished picture while the component is
// enabled. Both sit on the camera's object; the settings panel switches them on and off.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {

// Light shafts: the bright sky around the sun, blurred outwards from the sun's screen point and
// added back, so light seems to stream past what stands in front of it.
class SunShafts final : public Component {
public:
    static void Reflect(Reflector<SunShafts>& r);

    // Where the sun is; without it, far away against the first directional light.
    Ref<Transform> sunTransform;
    Color sunColor{1, 0.92f, 0.8f, 1};
    float sunShaftIntensity = 1.15f;
    // How far each blur pass reaches, as a fraction of the screen.
    float sunShaftBlurRadius = 2.5f;
    // Beyond this distance from the sun's screen point (fraction of the screen), no shafts.
    float maxRadius = 0.75f;
};

// Bloom: parts brighter than the threshold are blurred and added back as a glow.
class Bloom final : public Component {
public:
    static void Reflect(Reflector<Bloom>& r);

    float intensity = 0.4f;
    // Brightness (0…1 of the brightest channel) from which a pixel glows.
    float threshold = 0.85f;
    // Blur spread in pixels of the quarter-size glow buffer.
    float blurSize = 1.5f;
    int blurIterations = 2;
};

}  // namespace engine
