/*
 * Turns Base64 text into bytes by gathering 6-bit values until four of them make 24 bits, then
 * emitting three bytes; a shorter last group is finished after the loop.
 */
#include "common/base64.h"

namespace zov {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Result<std::string> decodeBase64(std::string_view text) {
  std::size_t length = text.size();
  std::size_t padding = 0;
  while (length > 0 && text[length - 1] == '=' && padding < 2) --length, ++padding;
  if (padding > 0 && text.size() % 4 != 0) return Error{"Input byte array has an incorrect ending"};
  // A single leftover character carries 6 bits, too few for a byte.
  if (length % 4 == 1) return Error{"Last unit does not have enough valid bits"};
  std::string out;
  out.reserve(length / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int v = sextet(text[i]);
    if (v < 0) return Error{"Illegal base64 character at " + std::to_string(i)};
    bits = (bits << 6) | std::uint32_t(v);
    if (++count == 4) {
      out.push_back(char(bits >> 16));
      out.push_back(char(bits >> 8));
      out.push_back(char(bits));
      bits = 0;
      count = 0;
    }
  }
  // "TQ" gives 19 and 16, so bits is 1232; dropping the 4 spare bits leaves 77, the letter "M".
  if (count == 2) out.push_back(char(bits >> 4));
  if (count == 3) {
    out.push_back(char(bits >> 10));
    out.push_back(char(bits >> 2));
  }
  return out;
}

}  // namespace zov
