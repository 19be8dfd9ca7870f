// Image reading and PNG writing (common/image_util.h).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/image_util.h"
#include "packing_test_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v with its highest byte first, the order PNG uses for every integer: 258 becomes 00 00
// 01 02. The shift count must be signed, because the loop ends when it falls to -8.
void put32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

// Appends one PNG chunk: length, four-letter type, data, CRC. The length counts the data alone,
// while the CRC covers type and data, so those two are joined in one buffer first. With empty
// data, as for IEND, the chunk is 12 bytes long.
void chunk(Bytes& out, const char* type, const Bytes& data) {
  put32(out, std::uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A PNG of any colour type, bit depth 8 or 16, one filter-0 row per `rows` entry
// (for an interlaced one, the rows of its passes in order).
Bytes makePng(int w, int h, int depth, int colourType, const std::vector<Bytes>& rows, const Bytes& plte = {},
              const Bytes& trns = {}, bool interlaced = false) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put32(ihdr, std::uint32_t(w));
  put32(ihdr, std::uint32_t(h));
  // After the two sides come depth, colour type, compression method, filter method and interlace
  // flag. PNG defines only 0 for the two methods.
  ihdr.insert(ihdr.end(), {std::uint8_t(depth), std::uint8_t(colourType), 0, 0, std::uint8_t(interlaced ? 1 : 0)});
  chunk(out, "IHDR", ihdr);
  // PNG wants the palette before tRNS and both before IDAT, so the order of these calls matters.
  // An empty vector leaves its chunk out altogether.
  if (!plte.empty()) chunk(out, "PLTE", plte);
  if (!trns.empty()) chunk(out, "tRNS", trns);
  Bytes raw;
  for (const Bytes& row : rows) {
    // Filter type 0 means the row is stored unfiltered, so the bytes a test passes are exactly the
    // samples the decoder must see.
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  // zlib takes size as the room in the buffer and sets it to the length written, hence the
  // worst-case allocation before the call and the resize after it.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes z(size);
  compress(z.data(), &size, raw.data(), uLong(raw.size()));
  z.resize(size);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

// A 24-bit bottom-up BMP.
Bytes makeBmp(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // BMP rows are padded to a multiple of four bytes: 2 pixels take 6 bytes and fill 8, 3 pixels
  // take 9 and fill 12.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  const std::uint32_t dataSize = std::uint32_t(rowBytes) * std::uint32_t(h);
  Bytes out;
  auto le32 = [&](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(std::uint8_t(v >> s));
  };
  auto le16 = [&](std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
  };
  out.push_back('B');
  out.push_back('M');
  // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40. The
  // same 54 is written below as the offset of the data.
  le32(54 + dataSize);
  le32(0);
  le32(54);
  le32(40);
  le32(std::uint32_t(w));
  // A positive height is what makes the BMP bottom-up. All rows here are alike, so a test on such
  // a picture can't tell whether the rows were flipped.
  le32(std::uint32_t(h));
  le16(1);
  le16(24);
  le32(0);
  le32(dataSize);
  le32(2835);
  le32(2835);
  le32(0);
  le32(0);
  // Reserving once keeps the large pictures from being copied again and again as they grow: 8200 ×
  // 8200 takes 24600 bytes a row, about 202 MB.
  out.reserve(out.size() + dataSize);
  for (int y = 0; y < h; ++y) {
    // BMP stores blue first, so the channels go in reversed.
    for (int x = 0; x < w; ++x) out.insert(out.end(), {b, g, r});
    for (int p = w * 3; p < rowBytes; ++p) out.push_back(0);
  }
  return out;
}

std::string writeBytes(const std::string& name, const Bytes& bytes) {
  const std::string path = test::makeScratchDir("image") + "/" + name;
  // The view is given its length, so zero bytes in the picture don't end it early.
  test::writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return path;
}

// One RGBA row of `w` pixels, each with its own bytes, and the ARGB words it decodes to.
Bytes distinctRgbaRow(int w) {
  Bytes row;
  // Each channel starts 0x40 above the one before, so for up to 64 pixels no byte value occurs
  // twice in the row. Swapped channels or a shifted pixel therefore always change the result.
  for (int x = 0; x < w; ++x)
    row.insert(row.end(), {std::uint8_t(x), std::uint8_t(0x40 + x), std::uint8_t(0x80 + x), std::uint8_t(0xC0 + x)});
  return row;
}
std::vector<std::uint32_t> distinctArgbRow(int w) {
  std::vector<std::uint32_t> argb;
  // The alpha goes first here but last in the PNG row. Pixel 1 has the bytes 01 41 81 C1 and must
  // come out as 0xC1014181.
  for (int x = 0; x < w; ++x) argb.push_back(packArgb(0xC0u + x, x, 0x40u + x, 0x80u + x));
  return argb;
}

// One encoded picture and the pixels it must give. The test compares only the pixels, not the
// width and height.
struct DecodeCase {
  const char* name;
  Bytes bytes;
  std::vector<std::uint32_t> expected;  // row-major ARGB
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodesToArgb : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesToArgb, EveryPngKindComesOutAs8BitArgb) {
  const DecodeCase& c = GetParam();
  const auto image = ImageUtil::read(std::span<const std::uint8_t>(c.bytes));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->pixels, c.expected);
}

// The expected words follow from the samples. Grey 100 is 0x64 in all three channels. The
// palette's tRNS has one entry, 128, so colour 0 gets alpha 0x80 and colour 1, which has none,
// stays opaque. The key colour is given as 16-bit samples 0 1, 0 2, 0 3 and matches the pixel 1,
// 2, 3, which loses its alpha but keeps its colour. In the 16-bit case 0x4040 comes down to 0x40.
INSTANTIATE_TEST_SUITE_P(
    ImageUtil, DecodesToArgb,
    ::testing::Values(
        DecodeCase{"Grey", makePng(2, 1, 8, 0, {{100, 7}}), {0xFF646464, 0xFF070707}},
        DecodeCase{"GreyAlpha", makePng(1, 1, 8, 4, {{200, 50}}), {0x32C8C8C8}},
        DecodeCase{"PaletteWithTransparency",
                   makePng(2, 1, 8, 3, {{0, 1}}, {10, 20, 30, 40, 50, 60}, {128}),
                   {0x800A141E, 0xFF28323C}},
        DecodeCase{"RgbIsOpaque", makePng(1, 1, 8, 2, {{1, 2, 3}}), {0xFF010203}},
        DecodeCase{"RgbKeyColourIsTransparent",
                   makePng(2, 1, 8, 2, {{1, 2, 3, 4, 5, 6}}, {}, {0, 1, 0, 2, 0, 3}),
                   {0x00010203, 0xFF040506}},
        DecodeCase{"Rgba16", makePng(1, 1, 16, 6, {{0x80, 0x80, 0x40, 0x40, 0xFF, 0xFF, 0x80, 0x80}}), {0x808040FF}},
        // Wider than the blocks the conversion works in, with a remainder.
        DecodeCase{"RgbaRowOf19", makePng(19, 1, 8, 6, {distinctRgbaRow(19)}), distinctArgbRow(19)},
        // Adam7 puts the two pixels of a 2 × 1 image in passes 1 and 6.
        DecodeCase{
            "Interlaced", makePng(2, 1, 8, 6, {{1, 2, 3, 4}, {5, 6, 7, 8}}, {}, {}, true), {0x04010203, 0x08050607}},
        DecodeCase{"Bmp", makeBmp(2, 2, 9, 8, 7), {0xFF090807, 0xFF090807, 0xFF090807, 0xFF090807}}),
    test::caseName);

TEST(ImageUtil, PngRoundTripKeepsStraightArgbAtEverySpeed) {
  Image image(37, 5);
  // The factor is odd, so the products are all different modulo 2^32 and no two of the 185 pixels
  // are equal. The top byte serves as alpha. Premultiplying anywhere on the way would lose colour
  // under low alpha and fail the comparison.
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = std::uint32_t(i * 2654435761u);  // colours under every alpha, alpha 0 included
  const std::string dir = test::makeScratchDir("roundtrip");
  for (auto speed : {ImageUtil::PngSpeed::kFast, ImageUtil::PngSpeed::kStored, ImageUtil::PngSpeed::kDefault}) {
    const std::string path = dir + "/a.png";
    ASSERT_TRUE(ImageUtil::writePng(image, path, speed).ok());
    const auto back = ImageUtil::read(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, image);
    const std::string raw = test::readFile(path);
    // The same file read from memory must give the same image as reading it by path.
    EXPECT_EQ(ImageUtil::read(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size())), back);
  }
}

TEST(ImageUtil, OpaqueSpeedsKeepOpaquePixelsAndStoredOnesCompressNothing) {
  Image image(64, 32);
  // The product outgrows 24 bits, up to 2047 * 40503 = 82909641, but whatever reaches the top byte
  // is covered by the 0xFF, so every pixel stays opaque.
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = 0xFF000000u | std::uint32_t(i * 40503u);
  const std::string dir = test::makeScratchDir("opaque");
  // kStoredOpaque has to come last: both speeds write the same path, and the size check after the
  // loop looks at the file left there. It expects at least 32 * 193 = 6176 bytes.
  for (auto speed : {ImageUtil::PngSpeed::kFastOpaque, ImageUtil::PngSpeed::kStoredOpaque}) {
    const std::string path = dir + "/o.png";
    ASSERT_TRUE(ImageUtil::writePng(image, path, speed).ok());
    EXPECT_EQ(ImageUtil::read(path), image);
  }
  // Stored: every row's filter byte and its three channels per pixel are on disk as they are.
  EXPECT_GE(test::readFile(dir + "/o.png").size(), std::size_t(32 * (64 * 3 + 1)));
}

struct SpeedCase {
  const char* name;
  // 64 bits wide, so that the bytes of a whole folder, here above 4 * 10^9, can be worked out
  // without overflow.
  std::int64_t width, height, count;
  bool opaque;
  ImageUtil::PngSpeed expected;
};
class WorkFrameSpeed : public ::testing::TestWithParam<SpeedCase> {};
TEST_P(WorkFrameSpeed, StoresWhileTheFolderStaysWithinItsDiskLimit) {
  const SpeedCase& c = GetParam();
  EXPECT_EQ(ImageUtil::workFrameSpeed(c.width, c.height, c.count, c.opaque), c.expected);
}
// With three bytes a pixel for opaque frames and four with alpha, the rows kept stored come to 843
// MB and 270 MB. The ones that must be compressed come to 4.1 GB, 1.18 GB and, for the single
// frame, 16384 * 16384 * 4 = 1.07 GB. The opaque flag also decides which variant of each speed is
// expected.
INSTANTIATE_TEST_SUITE_P(
    ImageUtil, WorkFrameSpeed,
    ::testing::Values(
        // 300 packed frames of 976 × 960 take 843 MB stored; 1000 of 1072 × 1280 would take 4.1 GB.
        SpeedCase{"PackedFramesOfAShortAnimation", 976, 960, 300, true, ImageUtil::PngSpeed::kStoredOpaque},
        SpeedCase{"PackedFramesOfALongAnimation", 1072, 1280, 1000, true, ImageUtil::PngSpeed::kFastOpaque},
        SpeedCase{"WorkFramesWithAlpha", 750, 750, 120, false, ImageUtil::PngSpeed::kStored},
        SpeedCase{"WorkFramesWithAlphaPastTheLimit", 1056, 1400, 200, false, ImageUtil::PngSpeed::kFast},
        SpeedCase{"OneFrameBeyondTheLimitAlone", 16384, 16384, 1, false, ImageUtil::PngSpeed::kFast}),
    test::caseName);

TEST(ImageUtil, FormatIsChosenByContentNotBySuffix) {
  // The suffix says PNG and the content is a BMP; below, a PNG is named .jpg. A reader that picked
  // its decoder by name would fail on both.
  const auto bmp = ImageUtil::read(writeBytes("picture.png", makeBmp(3, 2, 1, 2, 3)));
  ASSERT_TRUE(bmp.has_value());
  EXPECT_EQ(bmp->width, 3);
  const auto png = ImageUtil::read(writeBytes("picture.jpg", makePng(1, 1, 8, 0, {{5}})));
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->pixels, std::vector<std::uint32_t>{0xFF050505});
}

TEST(ImageUtil, NotAnImageGivesNothingWithoutTrace) {
  const std::string text = writeBytes("notes.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  // Content of no known format and empty input are ordinary answers, so standard error must stay
  // empty. Contrast the next test, where a failure has to leave a trace.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ImageUtil::read(text).has_value());
  EXPECT_FALSE(ImageUtil::read(std::span<const std::uint8_t>()).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ImageUtil, InputFailuresGiveNothingAfterATrace) {
  // Four rows of four RGBA pixels. The 20 bytes cut off below are the 12 of IEND, the 4 of the
  // IDAT checksum and the last 4 of the zlib stream, which are its own checksum. Even so small a
  // loss at the end must make the read fail.
  Bytes truncated = makePng(4, 4, 8, 6, std::vector<Bytes>(4, Bytes(16, 0x7F)));
  // Erased, not resized: GCC 12 at -O3 takes resize(size() - 20) for a growth past any object's size.
  truncated.erase(truncated.end() - 20, truncated.end());
  const std::string dir = test::makeScratchDir("failures");
  // An empty path, a missing file, a folder and a damaged PNG. Each is captured separately, so one
  // trace can't stand in for another.
  for (const std::string& path : {std::string(), dir + "/missing.png", dir, writeBytes("cut.png", truncated)}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ImageUtil::read(path).has_value()) << path;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << path;
  }
}

// The PNG with a zTXt chunk after its header whose text inflates to textBytes zero bytes.
Bytes withCompressedText(Bytes png, std::size_t textBytes) {
  const Bytes text(textBytes, 0);
  uLongf size = compressBound(uLong(text.size()));
  // A zTXt chunk holds a keyword, its terminating zero, the compression method 0 and then the zlib
  // stream, which therefore starts at offset 3.
  Bytes data{'k', 0, 0};
  data.resize(3 + size);
  compress2(data.data() + 3, &size, text.data(), uLong(text.size()), 9);
  data.resize(3 + size);
  Bytes chunkBytes;
  chunk(chunkBytes, "zTXt", data);
  // The 33 bytes are 8 of signature, then 4 of length, 4 of type, 13 of data and 4 of CRC. png was
  // passed by value, so the caller's copy stays as it was.
  png.insert(png.begin() + 33, chunkBytes.begin(), chunkBytes.end());  // signature and IHDR take 33 bytes
  return png;
}

TEST(ImageUtil, MetadataThatInflatesBeyondItsBoundIsRefused) {
  const Bytes png = makePng(1, 1, 8, 6, {{1, 2, 3, 4}});
  // A few kilobytes that would inflate to 64 MiB: eight frames of them at once take half a gigabyte.
  for (const auto& [textBytes, decodes] :
       {std::pair{std::size_t(1000), true}, std::pair{std::size_t(64) << 20, false}}) {
    const Bytes bytes = withCompressedText(png, textBytes);
    // The file itself has to stay small, so that a refusal can only be due to what the text
    // inflates to.
    ASSERT_LT(bytes.size(), std::size_t(128) << 10);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImageUtil::read(writeBytes("text.png", bytes)).has_value(), decodes) << textBytes;
    EXPECT_EQ(ImageUtil::read(std::span<const std::uint8_t>(bytes)).has_value(), decodes) << textBytes;
    // Ends the capture, which must happen before the next round starts another. The text is
    // dropped, since only the result counts here.
    testing::internal::GetCapturedStderr();
  }
}

TEST(ImageUtil, FramesAboveQtsDefaultAllocationLimitDecode) {
  // 8200 × 8200 RGB32 is 269 MB, above what Qt refuses by default (128 MB in Qt 6.4).
  const Bytes bmp = makeBmp(8200, 8200, 200, 100, 50);
  const auto image = ImageUtil::read(std::span<const std::uint8_t>(bmp));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 8200);
  // The last pixel shows that the picture was decoded to its end: 200, 100, 50 are C8, 64, 32, and
  // BMP without alpha reads as opaque.
  EXPECT_EQ(image->at(8199, 8199), 0xFFC86432u);
}

// A blank PNG compressed as far as zlib goes: the real picture that claims
// the most pixels for the length of its file.
Bytes blankPng(int w, int h, int depth, int colourType, int samples) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put32(ihdr, std::uint32_t(w));
  put32(ihdr, std::uint32_t(h));
  ihdr.insert(ihdr.end(), {std::uint8_t(depth), std::uint8_t(colourType), 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  // Each row is a filter byte and its samples rounded up to whole bytes: 16384 one-bit pixels take
  // 1 + 2048 bytes. samples must agree with colourType, 1 for grey and 4 for RGBA, or the data
  // won't match the header. The casts keep the product in size_t.
  const Bytes raw(std::size_t(h) * (1 + (std::size_t(w) * samples * depth + 7) / 8), 0);
  uLongf size = compressBound(uLong(raw.size()));
  Bytes z(size);
  compress2(z.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION);
  z.resize(size);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

struct FrameSizeCase {
  const char* name;
  Bytes file;
  const char* refusal;  // empty when the header can be a frame's
};
void PrintTo(const FrameSizeCase& c, std::ostream* os) { *os << c.name; }

Bytes forged(std::uint32_t w, std::uint32_t h) {
  const std::string bytes = test::forgedPngHeader(w, h);
  return Bytes(bytes.begin(), bytes.end());
}
// Cuts the file to its first n bytes. n must not exceed its size, as resize would then append
// zeros.
Bytes firstBytes(Bytes bytes, std::size_t n) {
  bytes.resize(n);
  return bytes;
}

class FrameSize : public ::testing::TestWithParam<FrameSizeCase> {};

TEST_P(FrameSize, RefusesOnlyHeadersNoFrameCanHave) {
  const FrameSizeCase& c = GetParam();
  const auto size = ImageUtil::readSize(writeBytes("frame.png", c.file));
  // The size is read even from the forged and cut files, because their headers are intact. The
  // refusal must come from checkFrameSize.
  ASSERT_TRUE(size.has_value());
  const Status fits = ImageUtil::checkFrameSize(*size);
  EXPECT_EQ(fits.ok() ? "" : fits.error().text, c.refusal);
}

// Deflate shrinks data by at most about 1032 to 1. The blank RGBA frame has 4096 * 16385 bytes, 67
// MB, and so needs some 65 kB; 32768 bytes can yield only about 34 MB, which is why its first half
// is refused. 16384 x 16384 is exactly 268435456 pixels and passes, while 16385 x 1 fails on its
// side alone.
INSTANTIATE_TEST_SUITE_P(ImageUtil, FrameSize,
                         ::testing::Values(
                             // The largest sides at the densest compression, one bit a pixel: 32 kB for 2^28 pixels.
                             FrameSizeCase{"LargestBlankFrame", blankPng(16384, 16384, 1, 0, 1), ""},
                             FrameSizeCase{"BlankRgba", blankPng(4096, 4096, 8, 6, 4), ""},
                             FrameSizeCase{"HalfOfABlankRgba", firstBytes(blankPng(4096, 4096, 8, 6, 4), 32 << 10),
                                           "claims 4096x4096 pixels, more than its 32768 bytes can hold"},
                             FrameSizeCase{"ForgedKilobyte", forged(16000, 16000),
                                           "claims 16000x16000 pixels, more than its 1029 bytes can hold"},
                             FrameSizeCase{"SideOverTheLimit", forged(16385, 1),
                                           "is 16385x1, outside 1 to 16384 pixels a side or over 268435456 pixels"},
                             FrameSizeCase{
                                 "ForgedHuge", forged(20000, 20000),
                                 "is 20000x20000, outside 1 to 16384 pixels a side or over 268435456 pixels"}),
                         test::caseName);

TEST(ImageUtil, TheDensestRealFrameDecodes) {
  // The header check accepts this picture, so the decoder's own limits must not turn it away
  // either.
  const auto image = ImageUtil::read(writeBytes("blank.png", blankPng(4096, 4096, 8, 6, 4)));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 4096);
  EXPECT_EQ(image->at(4095, 4095), 0u);
}

// Resident memory now and at its peak, in KiB.
std::int64_t residentKib() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  // The first two fields of statm are the total and the resident size, both in pages. With pages
  // of 4096 bytes the result is resident * 4.
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}
std::int64_t peakResidentKib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, the unit of residentKib, so the two can be subtracted. It is the
  // peak over the whole life of the process and never falls.
  return usage.ru_maxrss;
}

TEST(ImageUtil, DataThatEndsEarlyCostsOnlyTheRowsItGave) {
  // A header of 16000 x 16000 (1 GB decoded) with the data of ten rows, and
  // enough bytes after them that its length could hold the picture.
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put32(ihdr, 16000);
  put32(ihdr, 16000);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  // Ten rows of a filter byte and 64000 sample bytes, 640010 bytes in all.
  const Bytes rows(10 * (1 + 16000 * 4), 0);
  uLongf size = compressBound(uLong(rows.size()));
  Bytes idat(size);
  compress(idat.data(), &size, rows.data(), uLong(rows.size()));
  idat.resize(size);
  // The first resize drops the unused room, this one adds 1 MiB behind the end of the zlib stream.
  // The full picture has 16000 * 64001 bytes, which at 1032 to 1 needs at least about 992 kB, so
  // without the padding the file would be too short for its claim.
  idat.resize(size + (1 << 20), 0x5A);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", {});
  const std::string path = writeBytes("short.png", png);
  // Makes sure the header check lets the file through; otherwise the measurement below would say
  // nothing about the decoder.
  ASSERT_TRUE(ImageUtil::checkFrameSize(ImageUtil::readSize(path).value()).ok());

  // Measured in a process of its own, so that no other test's peak counts.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program anew and runs this test up to here, so the file
  // is built again in the child. The child exits with 0 only if the read gave nothing and the peak
  // rose by less than 128 MiB, where the whole picture would take 1 GB.
  EXPECT_EXIT(
      {
        const std::int64_t before = residentKib();
        testing::internal::CaptureStderr();
        const bool decoded = ImageUtil::read(path).has_value();
        testing::internal::GetCapturedStderr();
        std::_Exit(!decoded && peakResidentKib() - before < (std::int64_t(128) << 10) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ImageUtil, HeaderSizeOfBytesIsThatOfTheFile) {
  const Bytes png = makePng(3, 2, 8, 6, std::vector<Bytes>(2, Bytes(12, 0x7F)));
  const Bytes bmp = makeBmp(5, 4, 1, 2, 3);
  for (const Bytes& bytes : {png, bmp}) {
    const auto fromBytes = ImageUtil::readSize(std::span<const std::uint8_t>(bytes));
    const auto fromFile = ImageUtil::readSize(writeBytes("size", bytes));
    ASSERT_TRUE(fromBytes && fromFile);
    // Compares all four fields at once, including the byte count, which has to be the length of
    // the span or of the file.
    EXPECT_EQ(std::tie(fromBytes->width, fromBytes->height, fromBytes->fileBytes, fromBytes->png),
              std::tie(fromFile->width, fromFile->height, fromFile->fileBytes, fromFile->png));
  }
  // Only the header is read: a PNG cut after it still tells its size.
  const auto cut = ImageUtil::readSize(std::span<const std::uint8_t>(png.data(), 24));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->width, 3);
  // The height ends at byte 24: 8 of signature, 8 of chunk length and type, 4 for each side. With
  // 23 bytes its last byte is missing, and no size may be given.
  EXPECT_FALSE(ImageUtil::readSize(std::span<const std::uint8_t>(png.data(), 23)));
  EXPECT_FALSE(ImageUtil::readSize(std::span<const std::uint8_t>(Bytes{'h', 'e', 'l', 'l', 'o'})));
}

struct ClaimCase {
  const char* name;
  std::int32_t width, height;          // the header's claim
  std::int64_t areaWidth, areaHeight;  // what it is drawn on
  bool allowed;
};
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class ClaimedSize : public testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimedSize, AllowsTheBudgetOrSixteenTimesTheArea) {
  const ClaimCase& c = GetParam();
  // The 1000 is the file's length in bytes. It plays no part in this check: 4096 x 4096 must pass
  // with it on any area.
  const Status checked =
      ImageUtil::checkClaimedSize(ImageUtil::PictureSize{c.width, c.height, 1000, true}, c.areaWidth, c.areaHeight);
  EXPECT_EQ(checked.ok(), c.allowed);
}

// The budget is 4096 * 4096 = 16777216 pixels, and the limit is the larger of it and 16 times the
// area. For 400 x 400 that product is only 2560000, so the budget decides; for 4096 x 4096 it is
// 268435456, exactly 16384 * 16384, and one more row is refused. A negative or zero area falls
// back on the budget. In the last row the area is 2^80, beyond 64 bits, and the claim must still
// be allowed.
INSTANTIATE_TEST_SUITE_P(Table, ClaimedSize,
                         testing::Values(
                             // The real bitmap that most outgrows its view box among the sample movies.
                             ClaimCase{"RealBitmapLargerThanItsViewBox", 151, 136, 112, 112, true},
                             ClaimCase{"WhatTheBudgetHoldsOnAnyArea", 4096, 4096, 1, 1, true},
                             ClaimCase{"PastTheBudgetOnASmallArea", 4096, 4097, 400, 400, false},
                             ClaimCase{"NoAreaAtAll", 4096, 4096, -5, 0, true},
                             ClaimCase{"SixteenTimesTheLargestCanvas", 16384, 16384, 4096, 4096, true},
                             ClaimCase{"PastSixteenTimesTheArea", 16384, 16385, 4096, 4096, false},
                             ClaimCase{"ForgedHeader", 16000, 16000, 400, 400, false},
                             ClaimCase{"AreaPastAnyClaim", 2147483647, 2147483647, std::int64_t(1) << 40,
                                       std::int64_t(1) << 40, true}),
                         test::caseName);

TEST(ImageUtil, ClaimRefusalGivesTheSizeAndTheLimit) {
  const Status refused = ImageUtil::checkClaimedSize(ImageUtil::PictureSize{16000, 16000, 1000, true}, 400, 400);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text,
            "claims 16000 x 16000 pixels, more than the 16777216 allowed on an area of 400 x 400");
}

TEST(ImageUtil, WritingIntoAMissingFolderFails) {
  // The folders on the way are not created, and the failure comes back as a Status.
  const Status st = ImageUtil::writePng(Image(2, 2), test::tempDir() + "/no/such/dir/a.png");
  EXPECT_FALSE(st.ok());
}

}  // namespace
}  // namespace zov
