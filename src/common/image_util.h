// Decoding one image into the engine's ARGB image, and writing PNG frames.
// PNG goes through libspng; other formats through Qt's image reader, chosen
// by content, never by the file name's suffix. Every decoded image is 8-bit
// ARGB; an image without alpha comes out opaque.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/image.h"
#include "common/result.h"

namespace zov::ImageUtil {

// Nothing when the file is missing, unreadable, damaged or not an image;
// input/output failures are reported on standard error, nothing is logged.
std::optional<Image> read(std::string_view path);
std::optional<Image> read(std::span<const std::uint8_t> bytes);

// How hard to compress a PNG that is read back at once (packed frames) or
// kept. kFastOpaque is kFast for images whose every pixel is opaque: the
// alpha channel is left out, which changes no decoded pixel.
enum class PngSpeed { kFast, kFastOpaque, kDefault };

// Writes the image as an 8-bit RGBA PNG, replacing an existing file.
Status writePng(const Image& image, std::string_view path, PngSpeed speed = PngSpeed::kDefault);

}  // namespace zov::ImageUtil
