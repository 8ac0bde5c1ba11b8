// Image files: decoding PNG/JPEG/BMP/TGA into RGBA8 and writing PNG screenshots (stb).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::image_io {

// The size of an image file without decoding it.
bool ReadSize(const std::string& path, int& width, int& height, std::string* error = nullptr);
// RGBA8 pixels with the bottom row first (texture order).
bool Decode(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height,
            std::string* error = nullptr);
// `rgba` holds `height` rows of `width` pixels, bottom row first (as OpenGL reads them back);
// the file gets the top row first, as viewers expect. Creates missing parent folders.
bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error = nullptr);

}  // namespace engine::image_io
