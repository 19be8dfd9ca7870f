/*
 * Converts between raw big-endian bytes and box headers. Reading goes through readBoxHeader, which
 * turns the three size encodings into one resolved size. Writing takes a header length, which
 * headerSizeFor can pick, and hands it to appendBoxHeader together with the total size. The
 * functions share no state.
 */
#include "box_header.h"

#include <limits>

namespace zov::mp4edit {

std::uint32_t readBe32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

std::uint64_t readBe64(const std::uint8_t* p) { return (std::uint64_t(readBe32(p)) << 32) | readBe32(p + 4); }

void appendBe32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

void appendBe64(std::string& out, std::uint64_t value) {
  appendBe32(out, std::uint32_t(value >> 32));
  appendBe32(out, std::uint32_t(value));
}

bool isPrintableType(const std::string& type) {
  if (type.size() != 4) return false;
  for (const char c : type) {
    // Works whether char is signed or not: a byte of 0x80 or more is either negative or above
    // 0x7E, and refused both ways.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

namespace {

// Box types go into messages; a damaged one must not put control bytes there.
std::string typeForMessage(const std::string& type) {
  std::string shown = type;
  for (char& c : shown) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return shown;
}

}  // namespace

Result<BoxHeader> readBoxHeader(const std::uint8_t* bytes, std::size_t available, std::uint64_t offset,
                                std::uint64_t limit) {
  const std::string where = " at offset " + std::to_string(offset);
  // The offset test has to come first: with an offset beyond the limit the subtraction would wrap
  // to a huge value.
  if (offset > limit || available < 8 || limit - offset < 8) return Error{"truncated box header" + where};
  BoxHeader header;
  header.type.assign(reinterpret_cast<const char*>(bytes + 4), 4);
  header.offset = offset;
  const std::uint32_t size32 = readBe32(bytes);
  const std::string what = "'" + typeForMessage(header.type) + "' box" + where;
  if (size32 == 1) {
    if (available < 16 || limit - offset < 16) return Error{"truncated 64-bit size of " + what};
    header.headerSize = 16;
    header.size = readBe64(bytes + 8);
    if (header.size < 16) return Error{"invalid size " + std::to_string(header.size) + " of " + what};
  } else if (size32 == 0) {
    header.headerSize = 8;
    header.size = limit - offset;
    header.extendsToEnd = true;
  } else {
    header.headerSize = 8;
    header.size = size32;
    if (header.size < 8) return Error{"invalid size " + std::to_string(header.size) + " of " + what};
  }
  // Comparing with the remainder, instead of adding offset and size, cannot overflow, and it
  // guarantees that end() stays within the limit.
  if (header.size > limit - offset) {
    return Error{"truncated " + what + ": it needs " + std::to_string(header.size) + " bytes, " +
                 std::to_string(limit - offset) + " remain"};
  }
  return header;
}

std::uint64_t headerSizeFor(std::uint64_t contentSize, bool forceLarge) {
  // The bound leaves room for the header itself: 4294967287 content bytes make a box of
  // 4294967295, the largest 32-bit size, and one byte more needs the 16-byte header.
  if (forceLarge || contentSize > std::numeric_limits<std::uint32_t>::max() - 8) return 16;
  return 8;
}

void appendBoxHeader(std::string& out, const std::string& type, std::uint64_t boxSize, std::uint64_t headerSize) {
  if (headerSize == 16) {
    appendBe32(out, 1);
    out += type;
    appendBe64(out, boxSize);
  } else {
    // The cast keeps only 32 bits, so the caller must have chosen 16 for a larger box.
    appendBe32(out, std::uint32_t(boxSize));
    out += type;
  }
}

}  // namespace zov::mp4edit
