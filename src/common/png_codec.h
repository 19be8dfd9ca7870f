// PNG decoding and encoding through libspng, private to ImageUtil.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/image.h"
#include "common/result.h"

namespace zov::PngCodec {

// The most bytes one decoded image may take (16384 × 16384 ARGB); a larger
// header is refused as damaged rather than exhausting memory.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t(1) << 30;

// The eight bytes every PNG stream starts with.
bool hasSignature(std::span<const std::uint8_t> bytes);

// Decodes a whole PNG stream into straight 8-bit ARGB. Grey, palette and
// 16-bit images are converted; tRNS transparency is applied; an image without
// alpha comes out opaque. The error names what libspng rejected.
Result<Image> decode(std::span<const std::uint8_t> bytes);

// Row filters the encoder may choose from, adaptively when more than one.
inline constexpr int kFilterNone = 8;
inline constexpr int kFilterSub = 16;
inline constexpr int kFilterUp = 32;
inline constexpr int kFilterAll = 0xF8;

// Encoder settings: the zlib level (0 to 9), the filters and the zlib strategy.
struct EncodeOptions {
  int zlibLevel = 6;
  int filterChoice = kFilterAll;
  int zlibStrategy = 0;  // Z_DEFAULT_STRATEGY
  // Leaves the alpha channel out: only for images known to be fully opaque.
  bool opaque = false;
};

// Writes an 8-bit RGBA PNG (RGB when opaque) to the path, replacing an existing file.
Status encodeFile(const Image& image, const std::string& path, const EncodeOptions& options);

}  // namespace zov::PngCodec
