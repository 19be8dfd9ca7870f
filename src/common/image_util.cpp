#include "common/image_util.h"

#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "common/log_util.h"
#include "common/picture_budget.h"
#include "common/png_codec.h"

namespace zov::ImageUtil {
namespace {

// What the caller only sees as an empty result goes to standard error, as
// a trace of the failure; nothing is logged.
void reportFailure(std::string_view what) { LogUtil::trace("ImageUtil", what); }

// Qt refuses images above 128 MB by default; frames of large animations are
// bigger than that. Same bound as the PNG decoder's.
void raiseQtAllocationLimit() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(int(PngCodec::kMaxDecodedBytes >> 20)); });
}

std::optional<Image> readWithQt(std::span<const std::uint8_t> bytes, std::string_view source) {
  raiseQtAllocationLimit();
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  // No format and no file name: the reader chooses its plugin from the content.
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);  // pixels as stored, no EXIF rotation
  if (!reader.canRead()) return std::nullopt;
  QImage decoded;
  if (!reader.read(&decoded)) {
    reportFailure(std::string(source) + ": " + reader.errorString().toStdString());
    return std::nullopt;
  }
  // In place where the depth allows it: large frames are not held twice.
  const QImage argb = std::move(decoded).convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull() || argb.width() < 1 || argb.height() < 1) {
    reportFailure(std::string(source) + ": cannot convert the decoded image");
    return std::nullopt;
  }
  Image image(argb.width(), argb.height());
  for (std::int32_t y = 0; y < image.height; ++y)
    std::memcpy(image.row(y), argb.constScanLine(y), std::size_t(image.width) * sizeof(std::uint32_t));
  return image;
}

std::optional<Image> decodeBytes(std::span<const std::uint8_t> bytes, std::string_view source) {
  if (bytes.empty()) return std::nullopt;
  if (PngCodec::hasSignature(bytes)) {
    Result<Image> image = PngCodec::decode(bytes);
    if (!image) {
      reportFailure(std::string(source) + ": " + image.error().text);
      return std::nullopt;
    }
    return std::move(image).value();
  }
  return readWithQt(bytes, source);
}

// Decodes a file opened for reading, from its start. A PNG is decoded as it
// is read, without holding its bytes too.
std::optional<Image> decodeOpened(OpenedFile& opened, const std::string& file) {
  std::uint8_t head[8] = {};
  if (::pread(opened.fd.get(), head, sizeof head, 0) == ssize_t(sizeof head) && PngCodec::hasSignature(head)) {
    Result<Image> image = PngCodec::decodeFile(std::move(opened.fd), file);
    if (!image) {
      reportFailure(file + ": " + image.error().text);
      return std::nullopt;
    }
    return std::move(image).value();
  }
  const auto bytes = readOpenedFile(opened, file);
  if (!bytes) {
    reportFailure(bytes.error().text);
    return std::nullopt;
  }
  return decodeBytes(*bytes, file);
}

// The bits of one pixel of a PNG of that colour type and bit depth; 0 for a
// combination the format does not define, which the decoder refuses anyway.
std::int32_t pngBitsPerPixel(std::uint8_t bitDepth, std::uint8_t colourType) {
  std::int32_t samples = 0;
  switch (colourType) {
    case 0: samples = 1; break;  // grey
    case 2: samples = 3; break;  // RGB
    case 3: samples = 1; break;  // palette index
    case 4: samples = 2; break;  // grey and alpha
    case 6: samples = 4; break;  // RGBA
    default: return 0;
  }
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16) return 0;
  return samples * bitDepth;
}

// Deflate codes at best 258 repeated bytes in two bits: no zlib stream
// inflates to more than 1032 times its length.
constexpr std::uint64_t kMostInflation = 1032;

// The width and height in a PNG's first 24 bytes (the signature, then the
// IHDR chunk's length and type, then width and height, big-endian), and the
// bits per pixel from the next two (bit depth and colour type) when they are
// there; nothing when the size is not there or out of range.
std::optional<PictureSize> pngHeaderSize(std::span<const std::uint8_t> head, std::uint64_t fileBytes) {
  if (head.size() < 24 || !PngCodec::hasSignature(head)) return std::nullopt;
  const auto be32 = [&](int at) {
    return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 | std::uint32_t(head[at + 2]) << 8 |
           std::uint32_t(head[at + 3]);
  };
  if (std::memcmp(head.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  const std::uint32_t w = be32(16), h = be32(20);
  if (w < 1 || h < 1 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::nullopt;
  const std::int32_t bits = head.size() >= 26 ? pngBitsPerPixel(head[24], head[25]) : 0;
  return PictureSize{std::int32_t(w), std::int32_t(h), fileBytes, true, bits};
}

std::optional<PictureSize> qtHeaderSize(QImageReader& reader, std::uint64_t fileBytes) {
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() < 1 || size.height() < 1) return std::nullopt;
  return PictureSize{size.width(), size.height(), fileBytes};
}

}  // namespace

std::optional<Image> read(std::string_view path) {
  if (path.empty()) {
    reportFailure("cannot read an image from an empty path");
    return std::nullopt;
  }
  const std::string file(path);
  if (file.find('\0') != std::string::npos) {
    reportFailure("cannot read an image from a path that holds NUL");
    return std::nullopt;
  }
  auto opened = openRegularFile(file);
  if (!opened) {
    reportFailure(opened.error().text);
    return std::nullopt;
  }
  return decodeOpened(*opened, file);
}

std::optional<Image> read(std::span<const std::uint8_t> bytes) { return decodeBytes(bytes, "image bytes"); }

std::optional<PictureFile> PictureFile::open(std::string_view path) {
  std::string file(path);
  if (file.empty() || file.find('\0') != std::string::npos) return std::nullopt;
  // One open serves the length, the header and the decoding; only regular files have a size to claim.
  auto opened = openRegularFile(file);
  if (!opened) return std::nullopt;
  const std::uint64_t fileBytes = opened->size;
  std::uint8_t head[26] = {};
  const ssize_t headBytes = ::pread(opened->fd.get(), head, sizeof head, 0);
  if (headBytes < 24) return std::nullopt;
  std::optional<PictureSize> size;
  if (PngCodec::hasSignature(head)) {
    size = pngHeaderSize(std::span<const std::uint8_t>(head, std::size_t(headBytes)), fileBytes);
  } else {
    QImageReader reader(QString::fromStdString(file));
    size = qtHeaderSize(reader, fileBytes);
  }
  if (!size) return std::nullopt;
  return PictureFile(std::move(file), std::move(*opened), *size);
}

std::optional<Image> PictureFile::decode() {
  if (!file_.fd.valid()) return std::nullopt;
  return decodeOpened(file_, path_);
}

Result<std::unique_ptr<PngCodec::RowReader>> PictureFile::rowReader() {
  if (!file_.fd.valid()) return Error{"the file of " + path_ + " was given away"};
  if (!size_.png) return Error{path_ + " is not a PNG"};
  // The header was read with pread: the file still stands at its start.
  return PngCodec::RowReader::openFile(std::move(file_.fd), path_);
}

std::optional<PictureSize> readSize(std::string_view path) {
  const auto picture = PictureFile::open(path);
  if (!picture) return std::nullopt;
  return picture->size();
}

Status checkFrameSize(const PictureSize& size) {
  const std::string claimed = std::to_string(size.width) + "x" + std::to_string(size.height);
  if (size.width < 1 || size.height < 1 || size.width > kMaxFrameSide || size.height > kMaxFrameSide ||
      std::int64_t(size.width) * size.height > kMaxFramePixels)
    return Error{"is " + claimed + ", outside 1 to " + std::to_string(kMaxFrameSide) + " pixels a side or over " +
                 std::to_string(kMaxFramePixels) + " pixels"};
  // The pixels alone, without the rows' filter bytes and the other chunks:
  // what every PNG of that header holds in its compressed data at least.
  const std::uint64_t pixelDataBytes = std::uint64_t(size.width) * std::uint64_t(size.height) *
                                       std::uint64_t(std::max<std::int32_t>(size.bitsPerPixel, 0)) / 8;
  if (size.png && pixelDataBytes / kMostInflation > size.fileBytes)
    return Error{"claims " + claimed + " pixels, more than its " + std::to_string(size.fileBytes) + " bytes can hold"};
  return okStatus();
}

std::optional<PictureSize> readSize(std::span<const std::uint8_t> bytes) {
  if (PngCodec::hasSignature(bytes)) return pngHeaderSize(bytes, bytes.size());
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  return qtHeaderSize(reader, bytes.size());
}

Status checkClaimedSize(const PictureSize& size, std::int64_t areaWidth, std::int64_t areaHeight) {
  // An area side of 2^29 pixels allows everything a header can claim; the
  // clamp keeps the product within 64 bits.
  const auto side = [](std::int64_t value) {
    return std::uint64_t(std::clamp<std::int64_t>(value, 0, std::int64_t(1) << 29));
  };
  const std::uint64_t allowed =
      std::max(PictureBudget::kProcessLimitBytes / 4, kClaimedAreaFactor * side(areaWidth) * side(areaHeight));
  const std::uint64_t claimed = std::uint64_t(std::max(size.width, 0)) * std::uint64_t(std::max(size.height, 0));
  if (claimed <= allowed) return okStatus();
  return Error{"claims " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " pixels, more than the " + std::to_string(allowed) + " allowed on an area of " +
               std::to_string(side(areaWidth)) + " x " + std::to_string(side(areaHeight))};
}

std::uint64_t pixelBytes(std::int64_t width, std::int64_t height) {
  return std::uint64_t(std::max<std::int64_t>(width, 0)) * std::uint64_t(std::max<std::int64_t>(height, 0)) * 4;
}

std::uint64_t decodingBytes(const PictureSize& size) {
  // A PNG's reader holds a buffer of its file and a few rows.
  const std::uint64_t readerBytes = size.png ? std::uint64_t(256) << 10 : size.fileBytes;
  return pixelBytes(size.width, size.height) + readerBytes;
}

PngSpeed workFrameSpeed(std::int64_t width, std::int64_t height, std::int64_t count, bool opaque) {
  const std::int64_t channels = opaque ? 3 : 4;
  // A stored frame holds its rows (a filter byte each) and a few bytes per 64 KiB block.
  const double rowBytes = double(std::max<std::int64_t>(width, 0)) * double(channels) + 1.0;
  const double frameBytes = rowBytes * double(std::max<std::int64_t>(height, 0)) * (1.0 + 5.0 / 65535.0) + 1024.0;
  const bool stored = frameBytes * double(std::max<std::int64_t>(count, 0)) <= double(kStoredFolderLimitBytes);
  if (stored) return opaque ? PngSpeed::kStoredOpaque : PngSpeed::kStored;
  return opaque ? PngSpeed::kFastOpaque : PngSpeed::kFast;
}

PngCodec::EncodeOptions encodeOptions(PngSpeed speed) {
  PngCodec::EncodeOptions options;
  options.opaque = speed == PngSpeed::kFastOpaque || speed == PngSpeed::kStoredOpaque;
  if (speed == PngSpeed::kFast || speed == PngSpeed::kFastOpaque) {
    // The fastest zlib level and one cheap filter. "Up" encodes as fast as
    // "sub" and no filter, and gives the smallest files of the three.
    options.zlibLevel = 1;
    options.filterChoice = PngCodec::kFilterUp;
  } else if (speed == PngSpeed::kStored || speed == PngSpeed::kStoredOpaque) {
    // A filter would only cost time: nothing is compressed.
    options.zlibLevel = 0;
    options.filterChoice = PngCodec::kFilterNone;
  }
  return options;
}

Status writePng(const Image& image, std::string_view path, PngSpeed speed) {
  return PngCodec::encodeFile(image, std::string(path), encodeOptions(speed));
}

}  // namespace zov::ImageUtil
