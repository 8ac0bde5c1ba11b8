#include "platform/render/image_io.h"

#include <cstring>
#include <filesystem>

// Static implementations keep stb's symbols private to this file, so another library of the
// program may carry its own copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine::image_io {

bool ReadSize(const std::string& path, int& width, int& height, std::string* error) {
    int comp = 0;
    if (stbi_info(path.c_str(), &width, &height, &comp)) return true;
    if (error) *error = std::string("cannot read image '") + path + "': " + stbi_failure_reason();
    return false;
}

bool Decode(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height, std::string* error) {
    int comp = 0;
    // stb's flip switch is process-wide state; flipping here keeps the decoder stateless.
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &comp, 4);
    if (!data) {
        if (error) *error = std::string("cannot decode image '") + path + "': " + stbi_failure_reason();
        return false;
    }
    size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + row * static_cast<size_t>(y), data + row * static_cast<size_t>(height - 1 - y), row);
    stbi_image_free(data);
    return true;
}

bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error) {
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    int stride = width * 4;
    // A negative stride from the last row writes the rows top first without a copy.
    const uint8_t* last = rgba + static_cast<size_t>(stride) * static_cast<size_t>(height - 1);
    if (stbi_write_png(path.c_str(), width, height, 4, last, -stride)) return true;
    if (error) *error = "cannot write '" + path + "'";
    return false;
}

}  // namespace engine::image_io
