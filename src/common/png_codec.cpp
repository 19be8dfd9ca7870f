#include "common/png_codec.h"

#include <spng.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace zov::PngCodec {
namespace {

static_assert(kFilterNone == SPNG_FILTER_CHOICE_NONE && kFilterSub == SPNG_FILTER_CHOICE_SUB &&
              kFilterUp == SPNG_FILTER_CHOICE_UP && kFilterAll == SPNG_FILTER_CHOICE_ALL);

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct CtxDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using CtxPtr = std::unique_ptr<spng_ctx, CtxDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};

Error spngError(std::string_view what, int code) { return Error{std::string(what) + ": " + spng_strerror(code)}; }

// The decoder leaves bytes R, G, B, A in memory; the engine's pixels are 0xAARRGGBB words.
constexpr std::uint32_t rgbaWordToArgb(std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    // The word reads 0xAABBGGRR: red and blue swap places.
    return (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
  } else {
    // The word reads 0xRRGGBBAA: alpha moves to the top.
    return (word >> 8) | (word << 24);
  }
}

// Turns the words in place. Blocks of a fixed length let the compiler turn the
// inner loop into vector instructions at the project's optimisation level.
void rgbaBytesToArgb(std::uint32_t* words, std::size_t count) {
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock)
    for (std::size_t k = 0; k < kBlock; ++k) words[i + k] = rgbaWordToArgb(words[i + k]);
  for (; i < count; ++i) words[i] = rgbaWordToArgb(words[i]);
}

}  // namespace

bool hasSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

Result<Image> decode(std::span<const std::uint8_t> bytes) {
  CtxPtr ctx(spng_ctx_new(0));
  if (!ctx) return Error{"PNG decoder: out of memory"};
  if (int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) return spngError("PNG stream", rc);

  spng_ihdr ihdr{};
  if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return spngError("PNG header", rc);
  if (ihdr.width > 0x7FFFFFFFu || ihdr.height > 0x7FFFFFFFu) return Error{"PNG header: size out of range"};
  if (std::uint64_t(ihdr.width) * ihdr.height * 4u > kMaxDecodedBytes)
    return Error{"PNG header: image of " + std::to_string(ihdr.width) + "x" + std::to_string(ihdr.height) +
                 " pixels is too large"};

  std::size_t size = 0;
  if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return spngError("PNG header", rc);

  Image image(std::int32_t(ihdr.width), std::int32_t(ihdr.height));
  if (size != image.pixels.size() * sizeof(std::uint32_t)) return Error{"PNG decoder: unexpected image size"};
  if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
    // Interlaced passes touch every row again and again: convert once at the end.
    if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
      return spngError("PNG data", rc);
    rgbaBytesToArgb(image.pixels.data(), image.pixels.size());
    return image;
  }
  // Row by row, each row is converted while it is still in the cache, instead of
  // a second pass over the whole image.
  if (int rc = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
    return spngError("PNG data", rc);
  const std::size_t rowWords = std::size_t(image.width);
  for (std::int32_t y = 0; y < image.height; ++y) {
    std::uint32_t* row = image.row(y);
    const int rc = spng_decode_row(ctx.get(), row, rowWords * sizeof(std::uint32_t));
    if (rc != 0 && !(rc == SPNG_EOI && y == image.height - 1)) return spngError("PNG data", rc);
    rgbaBytesToArgb(row, rowWords);
  }
  return image;
}

Status encodeFile(const Image& image, const std::string& path, const EncodeOptions& options) {
  if (image.empty()) return Error{"cannot write an empty image to " + path};
  // Declared before the file, so that it outlives the stream on every return.
  std::vector<char> fileBuffer(std::size_t(1) << 18);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return Error{"cannot create " + path + ": " + std::strerror(errno)};
  std::setvbuf(file.get(), fileBuffer.data(), _IOFBF, fileBuffer.size());

  CtxPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return Error{"PNG encoder: out of memory"};
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, options.zlibLevel);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, options.filterChoice);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, options.zlibStrategy);
  if (int rc = spng_set_png_file(ctx.get(), file.get())) return spngError("PNG encoder " + path, rc);

  spng_ihdr ihdr{};
  ihdr.width = std::uint32_t(image.width);
  ihdr.height = std::uint32_t(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = options.opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(ctx.get(), &ihdr)) return spngError("PNG encoder " + path, rc);
  if (int rc = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
    return spngError("PNG encoder " + path, rc);

  const std::size_t channels = options.opaque ? 3 : 4;
  std::vector<std::uint8_t> row(std::size_t(image.width) * channels);
  for (std::int32_t y = 0; y < image.height; ++y) {
    const std::uint32_t* src = image.row(y);
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint32_t p = src[x];
      std::uint8_t* out = row.data() + channels * std::size_t(x);
      out[0] = std::uint8_t(p >> 16);
      out[1] = std::uint8_t(p >> 8);
      out[2] = std::uint8_t(p);
      if (channels == 4) out[3] = std::uint8_t(p >> 24);
    }
    const int rc = spng_encode_row(ctx.get(), row.data(), row.size());
    if (rc != 0 && !(rc == SPNG_EOI && y == image.height - 1)) return spngError("PNG encoder " + path, rc);
  }
  ctx.reset();
  std::FILE* raw = file.release();
  const bool writeFailed = std::ferror(raw) != 0;
  const bool closeFailed = std::fclose(raw) != 0;
  if (writeFailed || closeFailed) return Error{"cannot write " + path + ": " + std::strerror(errno)};
  return okStatus();
}

}  // namespace zov::PngCodec
