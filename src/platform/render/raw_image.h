// An interface graphic that shows a texture as it is: an image file or a render texture (the
// minimap's camera picture on its panel).
#pragma once

#include "platform/core/math.h"
#include "platform/core/reflect.h"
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

}  // namespace engine
