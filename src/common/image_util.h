// Decoding one image into the engine's ARGB image, and writing PNG frames.
// PNG goes through libspng; other formats through Qt's image reader, chosen
// by content, never by the file name's suffix. Every decoded image is 8-bit
// ARGB; an image without alpha comes out opaque.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/file_util.h"
#include "common/image.h"
#include "common/png_codec.h"
#include "common/result.h"

namespace zov::ImageUtil {

// Nothing when the file is missing, unreadable, damaged or not an image;
// input/output failures are reported on standard error, nothing is logged.
std::optional<Image> read(std::string_view path);
std::optional<Image> read(std::span<const std::uint8_t> bytes);

struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t fileBytes = 0;    // the file's length
  bool png = false;               // decoded as it is read, its bytes never held whole
  std::int32_t bitsPerPixel = 0;  // what a PNG header's colour type and depth give; 0 when not known
};

// The size a file's header claims, read without decoding a pixel (for a PNG
// its first 24 bytes); nothing when the file is missing or no image header
// can be read. Nothing is reported.
std::optional<PictureSize> readSize(std::string_view path);

// The same for a picture held in memory; fileBytes is the bytes' length.
std::optional<PictureSize> readSize(std::span<const std::uint8_t> bytes);

// The largest frame there is: a side above kMaxFrameSide or more than
// kMaxFramePixels pixels is taken for a forged header.
inline constexpr std::int32_t kMaxFrameSide = 16384;
inline constexpr std::int64_t kMaxFramePixels = std::int64_t(1) << 28;

// Whether a header's size can be a frame's, so that a size read from a file
// never decides alone how much is allocated: refuses a side below 1 or beyond
// the limits above, and a PNG whose pixels could not fit in its file even at
// the densest compression its format allows. The error says which, without
// the file's name.
Status checkFrameSize(const PictureSize& size);

// The bytes of a decoded w × h picture; 0 for a side below 1.
std::uint64_t pixelBytes(std::int64_t width, std::int64_t height);

// How many times the pixels of the area it is drawn on a picture's header may
// claim, beyond the process's picture budget (checkClaimedSize).
inline constexpr std::uint64_t kClaimedAreaFactor = 16;

// Checks, before a pixel is decoded, the size a picture's header claims
// against the area it is drawn on (an SVGA view box, a Lottie canvas; a side
// below 1 counts as 0): allowed are as many pixels as the process's picture
// budget holds, or kClaimedAreaFactor times the area's when that is more.
// The Error gives the claimed size and the limit: "claims 16000 x 16000
// pixels, more than the 16777216 allowed on an area of 400 x 400".
Status checkClaimedSize(const PictureSize& size, std::int64_t areaWidth, std::int64_t areaHeight);

// What a PNG encoder holds beside the rows it is given: zlib's state and the file buffer.
inline constexpr std::uint64_t kEncoderBytes = std::uint64_t(1) << 20;

// A picture file opened once: its size is read from its header before any
// pixel is decoded (for a size limit or a memory request), and the decoding
// reads the same open file.
class PictureFile {
 public:
  // Nothing where readSize gives nothing; nothing is reported.
  static std::optional<PictureFile> open(std::string_view path);
  const PictureSize& size() const { return size_; }
  // The pixels, as read(path) gives them, failures reported the same way.
  // Only once: the file is given to the decoder.
  std::optional<Image> decode();
  // For a PNG, a row reader over the same open file, instead of decode: the
  // header is not read from the file a second time. Only once; an Error for
  // another format or a header the reader refuses. Nothing is reported.
  Result<std::unique_ptr<PngCodec::RowReader>> rowReader();

 private:
  PictureFile(std::string path, OpenedFile file, PictureSize size)
      : path_(std::move(path)), file_(std::move(file)), size_(size) {}
  std::string path_;
  OpenedFile file_;
  PictureSize size_;
};

// What read holds at its peak for such a file: the decoded pixels and, for
// pictures other than PNG, the file's bytes.
std::uint64_t decodingBytes(const PictureSize& size);

// How hard to compress a PNG. Work frames, read back within the same
// conversion by this program or by ffmpeg, are written stored (no compression:
// the least CPU for the writer and the reader, several times the disk) or at
// zlib's fastest level; workFrameSpeed chooses between the two. kDefault is
// for files that are kept. The Opaque forms leave the alpha channel out, for
// images whose every pixel is opaque; that changes no decoded pixel.
enum class PngSpeed { kFast, kFastOpaque, kStored, kStoredOpaque, kDefault };

// What the stored work frames of one folder may take on disk together.
inline constexpr std::uint64_t kStoredFolderLimitBytes = std::uint64_t(1) << 30;

// The cheapest way to write `count` work frames of width × height into one
// folder: stored while they stay within kStoredFolderLimitBytes, else fast.
PngSpeed workFrameSpeed(std::int64_t width, std::int64_t height, std::int64_t count, bool opaque);

// The encoder settings of a speed, for pictures written row by row.
PngCodec::EncodeOptions encodeOptions(PngSpeed speed);

// Writes the image as an 8-bit RGBA PNG, replacing an existing file.
Status writePng(const Image& image, std::string_view path, PngSpeed speed = PngSpeed::kDefault);

}  // namespace zov::ImageUtil
