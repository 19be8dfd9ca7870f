// The header of one box of the ISO base media file format: a 32-bit size,
// a four-character type and, when the size field is 1, a 64-bit size. A size
// field of 0 means the box runs to the end of whatever holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/result.h"

namespace zov::mp4edit {

struct BoxHeader {
  std::string type;              // always four characters
  std::uint64_t offset = 0;      // where the box starts, in its file or buffer
  std::uint64_t headerSize = 0;  // 8, or 16 with the 64-bit size field
  std::uint64_t size = 0;        // the whole box, header included, resolved
  bool extendsToEnd = false;     // the size field was 0

  std::uint64_t payloadOffset() const { return offset + headerSize; }
  std::uint64_t payloadSize() const { return size - headerSize; }
  std::uint64_t end() const { return offset + size; }
};

// Bytes enough for any box header.
constexpr std::size_t kMaxHeaderSize = 16;

// Reads the header at `offset` from `bytes` (the `available` bytes that start
// there, fewer than kMaxHeaderSize only near the end) for a box that must end
// by `limit`. Refuses a header cut short, a size below the header's own
// length and a box that runs past `limit`.
Result<BoxHeader> readBoxHeader(const std::uint8_t* bytes, std::size_t available, std::uint64_t offset,
                                std::uint64_t limit);

// The smallest header for a box whose content (everything after the header)
// has this many bytes: 8 bytes while the size fits 32 bits, else 16.
std::uint64_t headerSizeFor(std::uint64_t contentSize, bool forceLarge = false);

// Appends a header of `headerSize` bytes (8 or 16) for a box of `boxSize` bytes.
void appendBoxHeader(std::string& out, const std::string& type, std::uint64_t boxSize, std::uint64_t headerSize);

// True when all four characters are printable ASCII, as every top-level box
// type of a real file is.
bool isPrintableType(const std::string& type);

std::uint32_t readBe32(const std::uint8_t* p);
std::uint64_t readBe64(const std::uint8_t* p);
void appendBe32(std::string& out, std::uint32_t value);
void appendBe64(std::string& out, std::uint64_t value);

}  // namespace zov::mp4edit
