#include "common/md5_util.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/log_util.h"
#include "common/work_file_names.h"

namespace zov {
namespace {

constexpr std::uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// c must lie in 1 to 31, since a shift by 32 would be undefined; kShift holds 4 to 23.
std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{} {}

void Md5::block(const std::uint8_t* p) {
  std::uint32_t m[16];
  // Words are assembled low byte first by shifts, so the result does not depend on the host's byte
  // order or on the alignment of p.
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t(p[i * 4]) | std::uint32_t(p[i * 4 + 1]) << 8 | std::uint32_t(p[i * 4 + 2]) << 16 |
           std::uint32_t(p[i * 4 + 3]) << 24;
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    // Each group of 16 steps has its own mixing function and its own order of reading the words:
    // step 16 takes word 81 % 16 = 1, step 17 word 86 % 16 = 6.
    if (i < 16) f = (b & c) | (~b & d), g = i;
    else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
    else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
    else f = c ^ (b | ~d), g = (7 * i) % 16;
    // The old d becomes the new a, but b's update still needs the old a, so d is parked here
    // first.
    const std::uint32_t next = d;
    d = c;
    c = b;
    b = b + rotl(a + f + kK[i] + m[g], kShift[i]);
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::update(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  std::size_t i = 0;
  if (buffered_) {
    const std::size_t take = std::min(bytes.size(), 64 - buffered_);
    std::memcpy(buffer_ + buffered_, bytes.data(), take);
    buffered_ += take;
    i = take;
    // Still short of a block: falling through would overwrite the buffered start with the tail
    // copy below.
    if (buffered_ < 64) return;
    block(buffer_);
    buffered_ = 0;
  }
  for (; i + 64 <= bytes.size(); i += 64) block(bytes.data() + i);
  std::memcpy(buffer_, bytes.data() + i, bytes.size() - i);
  buffered_ = bytes.size() - i;
}

std::array<std::uint8_t, 16> Md5::finish() {
  // Taken before the padding goes through update, which adds to length_ as well.
  const std::uint64_t bits = length_ * 8;
  std::uint8_t pad[72] = {0x80};
  // Padding brings the total to 56 modulo 64, leaving 8 bytes for the bit count. With 3 bytes
  // buffered it is 53 (3 + 53 + 8 = 64); with 60 it is 60 and spills into a second block (128).
  // The longest case, 56 buffered, needs 64 + 8 = 72 bytes, the size of pad.
  const std::size_t padLength = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
  for (int i = 0; i < 8; ++i) pad[padLength + i] = std::uint8_t(bits >> (8 * i));
  update({pad, padLength + 8});
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) out[i * 4 + k] = std::uint8_t(state_[i] >> (8 * k));
  return out;
}

namespace Md5Util {

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::optional<std::string> digestFile(std::string_view file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path{std::string(file)};
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) < 1 || ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Md5 md5;
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), std::streamsize(buf.size()));
    const auto n = in.gcount();
    if (n > 0) md5.update({reinterpret_cast<const std::uint8_t*>(buf.data()), std::size_t(n)});
  }
  if (in.bad()) {
    LogUtil::trace("Md5Util", "reading " + path.string() + " failed");
    return std::nullopt;
  }
  const auto digest = md5.finish();
  return toHex(digest);
}

std::optional<std::string> writeMd5(std::string_view file, std::string_view folder) {
  auto hex = digestFile(file);
  if (!hex) return std::nullopt;
  const std::string target = std::string(folder) + std::string(kMd5FileName);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << *hex;
  out.close();
  if (!out) {
    LogUtil::trace("Md5Util", "writing " + target + " failed");
    return std::nullopt;
  }
  return hex;
}

}  // namespace Md5Util
}  // namespace zov
