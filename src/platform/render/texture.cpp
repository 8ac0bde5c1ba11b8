/*
 * Holds the CPU side of textures: RGBA bytes for images, and only size, depth and a created flag
 * for render textures. An image from a file passes through pixels() before its bytes are read or
 * written, and that call decodes it once. Changes reach a backend through the version counter,
 * which the render texture setters bump themselves while SetPixel leaves it to Apply.
 */
#include "platform/render/texture.h"

#include <stdexcept>

#include "platform/core/log.h"
#include "platform/render/image_io.h"

namespace engine {

namespace {
uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

Texture2D::Texture2D(int width, int height, Color fill) : width_(Mathf::Max(width, 1)), height_(Mathf::Max(height, 1)) {
    // Widened to size_t before multiplying, so a large image cannot overflow int.
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = ToByte(fill.r);
        pixels_[i + 1] = ToByte(fill.g);
        pixels_[i + 2] = ToByte(fill.b);
        pixels_[i + 3] = ToByte(fill.a);
    }
}

std::unique_ptr<Texture2D> Texture2D::FromFile(const std::string& path) {
    auto t = std::make_unique<Texture2D>();
    std::string error;
    if (!image_io::ReadSize(path, t->width_, t->height_, &error)) throw std::runtime_error(error);
    t->sourcePath_ = path;
    // A default-built texture counts as decoded; clearing this makes pixels() read the file.
    t->decoded_ = false;
    return t;
}

const std::vector<uint8_t>& Texture2D::pixels() const {
    if (!decoded_) {
        // Set before the attempt, so a broken file is logged once and not decoded again on every
        // call.
        decoded_ = true;
        int w = 0, h = 0;
        std::string error;
        if (!image_io::Decode(sourcePath_, pixels_, w, h, &error) || w != width_ || h != height_) {
            // The file changed or broke after its size was read: show magenta, loudly.
            Debug::LogError(error.empty() ? "image '" + sourcePath_ + "' changed size while loading" : error);
            pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
            for (size_t i = 1; i < pixels_.size(); i += 4) pixels_[i] = 0;
        }
    }
    return pixels_;
}

Color Texture2D::GetPixel(int x, int y) const {
    const auto& p = pixels();
    // Reads outside the image return the nearest edge pixel, whereas SetPixel ignores such writes.
    x = Mathf::Clamp(x, 0, width_ - 1);
    y = Mathf::Clamp(y, 0, height_ - 1);
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return {p[i] / 255.0f, p[i + 1] / 255.0f, p[i + 2] / 255.0f, p[i + 3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // Decodes first: otherwise the buffer could still be empty, and a later decode would overwrite
    // the edit.
    pixels();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    pixels_[i] = ToByte(c.r);
    pixels_[i + 1] = ToByte(c.g);
    pixels_[i + 2] = ToByte(c.b);
    pixels_[i + 3] = ToByte(c.a);
}

RenderTexture::RenderTexture(int width, int height, int depth) {
    SetSize(width, height);
    SetDepth(depth);
}

void RenderTexture::SetSize(int width, int height) {
    width = Mathf::Clamp(width, 1, 8192);
    height = Mathf::Clamp(height, 1, 8192);
    // An unchanged size keeps the version, so calling this every frame causes no new upload.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    Touch();
}

void RenderTexture::SetDepth(int bits) {
    // Only the sizes every GL driver offers; anything else rounds to the nearest of them.
    int d = bits <= 0 ? 0 : (bits <= 16 ? 16 : 24);
    // Compared after rounding: asking for 32 bits on a 24-bit texture changes nothing.
    if (d == depth_) return;
    depth_ = d;
    Touch();
}

bool RenderTexture::Create() {
    created_ = true;
    return true;
}

void RenderTexture::Release() {
    // Without a GPU copy there is nothing to announce, so repeated calls leave the version alone.
    if (!created_) return;
    created_ = false;
    Touch();
}

namespace {
// Asks the loader for Texture, not T, and narrows afterwards, so both field types share one object
// per path. A null field gives a null pointer; an asset of the other kind ends in Fail.
template <class T>
T* LoadTextureAs(const FieldReader& in, const char* what) {
    if (in.IsNull()) return nullptr;
    std::string path = in.AssetPath();
    Object* o = LoadAssetFor(in.assets(), typeid(Texture), path, in);
    auto* t = dynamic_cast<T*>(o);
    if (!t) in.Fail("asset '" + path + "' is not " + what);
    return t;
}
}  // namespace

void FieldCodec<Ref<RenderTexture>>::Read(Ref<RenderTexture>& v, const FieldReader& in) {
    v = LoadTextureAs<RenderTexture>(in, "a render texture");
}
void FieldCodec<Ref<Texture2D>>::Read(Ref<Texture2D>& v, const FieldReader& in) {
    v = LoadTextureAs<Texture2D>(in, "an image texture");
}

}  // namespace engine
