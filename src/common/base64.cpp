/*
 * Decodes in two passes: the first strips the padding and refuses bad text, so the second can pack
 * six bits per character without checking again.
 */
#include "common/base64.h"

#include <cstdio>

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

// A printable character as itself, any other byte by its code.
std::string characterText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // A space counts as unprintable here and shows as 0x20.
  if (byte > 32 && byte < 127) return std::string("'") + c + "'";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", byte);
  return code;
}

}  // namespace

Result<std::string> decodeBase64(std::string_view text) {
  std::size_t length = text.size();
  std::size_t padding = 0;
  while (length > 0 && text[length - 1] == '=' && padding < 2) --length, ++padding;
  // A stray character is the likelier fault than the length, and says where it is.
  for (std::size_t i = 0; i < length; ++i)
    if (sextet(text[i]) < 0)
      return Error{"Illegal base64 character " + characterText(text[i]) + " at " + std::to_string(i)};
  // "QQ==" and "QQ" both give "A", but "QQ=" has three characters and is refused.
  if (padding > 0 && text.size() % 4 != 0) return Error{"Input byte array has an incorrect ending"};
  // One leftover character holds six bits, less than a byte.
  if (length % 4 == 1) return Error{"Last unit does not have enough valid bits"};
  std::string out;
  out.reserve(length / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    bits = (bits << 6) | std::uint32_t(sextet(text[i]));
    if (++count == 4) {
      out.push_back(char(bits >> 16));
      out.push_back(char(bits >> 8));
      out.push_back(char(bits));
      bits = 0;
      count = 0;
    }
  }
  // Two leftover characters hold 12 bits, of which the low four are dropped: "QQ" is 16 and 16,
  // packed as 1040, and 1040 >> 4 is 65, "A".
  if (count == 2) out.push_back(char(bits >> 4));
  if (count == 3) {
    out.push_back(char(bits >> 10));
    out.push_back(char(bits >> 2));
  }
  return out;
}

}  // namespace zov
