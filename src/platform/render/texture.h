// Textures: images decoded from files (Texture2D) and images that cameras render into
// (RenderTexture). Both are assets: scene files name them with {"asset": "textures/x.png"} or,
// for a render texture, {"asset": "textures/minimap.json"} whose file gives
// {"width": 512, "height": 512, "depth": 16}. Either kind is loaded as a Texture, so a camera's
// target and an interface panel showing it get the same object.
//
// The data here is all a backend needs; a backend keeps its own GPU copy and re-uploads when
// `version()` changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace engine {


enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

class Texture : public Asset {
public:
    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // Bumped whenever the pixels or the size change.
    unsigned version() const { return version_; }

protected:
    void Touch() { ++version_; }

private:
    unsigned version_ = 1;
};

// An RGBA8 image, rows bottom to top (the first row is the bottom of the picture, as texture
// coordinates count). Files are decoded on first access to the pixels, so headless runs that
// never draw never pay for decoding.
class Texture2D final : public Texture {
public:
    Texture2D() = default;
    Texture2D(int width, int height, Color fill = Color::white());
    // Reads the size now (throws std::runtime_error for a missing or unreadable file) and the
    // pixels later.
    static std::unique_ptr<Texture2D> FromFile(const std::string& path);

    int width() const override { return width_; }
    int height() const override { return height_; }
    const std::vector<uint8_t>& pixels() const;
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // Marks the pixel changes for upload.
    void Apply() { Touch(); }

private:
    int width_ = 0, height_ = 0;
    std::string sourcePath_;
    mutable bool decoded_ = true;
    mutable std::vector<uint8_t> pixels_;
};

// A colour image with an optional depth buffer that a camera renders into.
class RenderTexture final : public Texture {
public:
    RenderTexture() = default;
    // depth: 0 (none), 16 or 24 bits.
    RenderTexture(int width, int height, int depth = 24);

    int width() const override { return width_; }
    int height() const override { return height_; }
    int depth() const { return depth_; }
    void SetSize(int width, int height);
    void SetDepth(int bits);
    bool isPowerOfTwo = false;

    // Create is implied by the first render into it; Release frees the GPU copy (the next
    // render creates it again).
    bool Create();
    void Release();
    bool IsCreated() const { return created_; }

private:
    int width_ = 256, height_ = 256, depth_ = 24;
    bool created_ = false;
};

// Ref<RenderTexture> and Ref<Texture2D> fields load through the Texture loader, so a path means
// one object whatever type the field asks for.
template <>
struct FieldCodec<Ref<RenderTexture>> {
    static void Read(Ref<RenderTexture>& v, const FieldReader& in);
    static void Copy(Ref<RenderTexture>& d, const Ref<RenderTexture>& s, const CloneMap& map) { d = map.Map(s.get()); }
};
template <>
struct FieldCodec<Ref<Texture2D>> {
    static void Read(Ref<Texture2D>& v, const FieldReader& in);
    static void Copy(Ref<Texture2D>& d, const Ref<Texture2D>& s, const CloneMap& map) { d = map.Map(s.get()); }
};

}  // namespace engine
