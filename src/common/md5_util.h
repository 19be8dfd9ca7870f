// MD5 (RFC 1321) of a file, written as lower-case hex into "md5.txt".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zov {

class Md5 {
 public:
  Md5();
  void update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 16> finish();

 private:
  void block(const std::uint8_t* p);
  std::uint32_t state_[4];
  std::uint64_t length_ = 0;
  std::uint8_t buffer_[64];
  std::size_t buffered_ = 0;
};

namespace Md5Util {

// Lower-case hex, two digits per byte, high nibble first.
std::string toHex(std::span<const std::uint8_t> bytes);

// The MD5 of the file as hex, or nothing when the file is missing, not a
// regular file or empty.
std::optional<std::string> digestFile(std::string_view file);

// Writes the hex digest of file to folder + "md5.txt" (no line end) and
// returns it; nothing when the file is missing or empty or writing fails.
std::optional<std::string> writeMd5(std::string_view file, std::string_view folder);

}  // namespace Md5Util
}  // namespace zov
