// PNG decoding and encoding through libspng. Whole pictures go through
// ImageUtil; the row readers and writers serve the steps that stream a
// picture instead of holding it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/fd.h"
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

// The same from an open file, read through a small buffer rather than whole;
// `name` names it in errors.
Result<Image> decodeFile(Fd file, const std::string& name);

// A PNG decoded one row at a time into straight 8-bit ARGB, with the same
// conversions as decode, holding a few rows instead of the whole image.
// Interlaced images cannot be read this way: their passes revisit every row.
class RowReader {
 public:
  // The file is read through a small buffer, never whole. Fails when it is
  // not a regular file, cannot be opened or its header is refused, as decode
  // refuses it.
  static Result<std::unique_ptr<RowReader>> openFile(const std::string& path);
  // From an open file, at its current offset.
  static Result<std::unique_ptr<RowReader>> openFile(Fd file, const std::string& name);
  // The bytes must outlive the reader.
  static Result<std::unique_ptr<RowReader>> openBytes(std::span<const std::uint8_t> bytes);
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  std::int32_t width() const;
  std::int32_t height() const;
  bool interlaced() const;
  // The next row, top to bottom, into width() words; every check of the data
  // is still made. Not for interlaced images.
  Status readRow(std::uint32_t* argb);

  struct State;

 private:
  friend Result<Image> decodeAll(RowReader& reader);
  explicit RowReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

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

// An 8-bit RGBA PNG (RGB when opaque) written to a file one row at a time,
// replacing an existing file. The file is complete once finish succeeds.
class RowWriter {
 public:
  static Result<std::unique_ptr<RowWriter>> create(const std::string& path, std::int32_t width, std::int32_t height,
                                                   const EncodeOptions& options);
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // The next row, top to bottom: width() straight ARGB words.
  Status writeRow(const std::uint32_t* argb);
  // After the last row: ends the stream and closes the file.
  Status finish();

  struct State;

 private:
  explicit RowWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Writes an 8-bit RGBA PNG (RGB when opaque) to the path, replacing an existing file.
Status encodeFile(const Image& image, const std::string& path, const EncodeOptions& options);

}  // namespace zov::PngCodec
