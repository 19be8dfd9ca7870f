// Test helpers for SVGA inputs: building message bytes by hand, and opening
// the sample files until the archive reader exists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zov::test {

// Protocol Buffers wire format, written by hand so tests can also write what
// no encoder would (bad wire types, cut values, repeated one-of members).
namespace wire {
std::string varint(std::uint64_t value);
std::string key(int number, int wireType);
std::string int32Field(int number, std::int64_t value);  // negative numbers take ten bytes
std::string floatField(int number, float value);
std::string fixed64Field(int number, std::uint64_t value);
std::string bytesField(int number, std::string_view bytes);  // strings and messages too
std::string packedFloats(int number, std::initializer_list<float> values);
std::string packedVarints(int number, std::initializer_list<std::int64_t> values);
inline std::span<const std::uint8_t> span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}
}  // namespace wire

// The whole zlib stream inflated; throws on damage.
std::string inflateZlib(std::string_view compressed);

// The data as one zlib stream.
std::string deflateZlib(std::string_view data);

// A zip archive of the entries in order; a name ending in "/" is a folder.
struct ZipEntry {
  std::string name;
  std::string bytes;
  bool isLink = false;  // bytes is the link's target
};
std::string zipOf(const std::vector<ZipEntry>& entries);

// Writes every top-level regular file of the zip archive into folder.
void unzipTopLevel(const std::string& archivePath, const std::string& folder);

// The bytes of a small valid PNG (w x h, one opaque colour).
std::string pngBytes(int width, int height, std::uint32_t argb);

// A PNG of a few hundred bytes whose header, checksum included, claims
// width x height: its data holds one pixel, so it cannot decode.
std::string pngClaiming(std::uint32_t width, std::uint32_t height);

}  // namespace zov::test
