// An interface graphic that shows a texture as it is: an image file or a render texture (the
// minimap's camera picture on its panel).
#pragma once

#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/camera.h"
#include "platform/render/texture.h"
#include "platform/ui/graphics.h"

namespace engine {

class RawImage final : public Graphic {
public:
    static void Reflect(Reflector<RawImage>& r);

    Ref<Texture> texture;
    // The part of the texture shown, in texture coordinates.
    Rect uvRect{0, 0, 1, 1};
};

// Keeps `camera` on exactly while this object is active and enabled: put beside the RawImage
// that shows the camera's render texture, so a hidden panel's camera costs nothing. The camera
// should start disabled when this object starts inactive (nothing runs on an inactive object).
class CameraViewer final : public Component {
public:
    static void Reflect(Reflector<CameraViewer>& r);

    Ref<Camera> camera;

    void OnEnable() override;
    void OnDisable() override;
};

// Keeps the render texture that the RawImage beside it shows at the size, in screen pixels, that
// the image covers: the camera drawing into it then draws no pixel the screen does not show, and
// the screen shows each of them once, unscaled. Resized only when that size changes (a new
// window size or layout), which makes the camera's target again on its next render.
class RenderTextureFit final : public Component {
public:
    static void Reflect(Reflector<RenderTextureFit>& r);

    std::int32_t maxSize = 2048;  // neither side grows past this

    void LateUpdate() override;
};

}  // namespace engine
