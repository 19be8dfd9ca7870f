/*
 * Builds test input as byte strings in memory (protobuf fields, zlib streams, zip archives, PNG
 * images) and unpacks zlib and zip data for tests that start from finished files. The wire helpers
 * stack: varint is the base, key is a varint, and each field is a key followed by its payload. A
 * nested message is made by passing the joined fields to bytesField. The functions share no state,
 * and the zlib and libarchive handles are opened and freed within one call.
 */
#include "svga/svga_test_util.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>

#include "support/test_files.h"

namespace zov::test {

namespace wire {

// Emits seven bits per byte, lowest first, with the top bit set while more follow. 300 gives 0xAC
// 0x02. The loop tests at the end so that zero still yields one byte.
std::string varint(std::uint64_t value) {
  std::string out;
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value);
  return out;
}

// The wire type fills the low three bits, so it must be 0 to 7 or it would alter the field number.
// Field 1 with type 5 gives 0x0D; from field 16 on the key takes two bytes.
std::string key(int number, int wireType) { return varint((static_cast<std::uint64_t>(number) << 3) | wireType); }

std::string int32Field(int number, std::int64_t value) {
  // The cast keeps the 64-bit two's complement pattern, so -1 becomes nine 0xFF bytes and a final
  // 0x01.
  return key(number, 0) + varint(static_cast<std::uint64_t>(value));
}

std::string floatField(int number, float value) {
  std::string out = key(number, 5);
  char bytes[4];
  std::memcpy(bytes, &value, 4);  // the test machines are little-endian
  return out + std::string(bytes, 4);
}

std::string fixed64Field(int number, std::uint64_t value) {
  char bytes[8];
  std::memcpy(bytes, &value, 8);
  return key(number, 1) + std::string(bytes, 8);
}

std::string bytesField(int number, std::string_view bytes) {
  // The length counts bytes, not characters: field 1 holding "ab" gives 0A 02 61 62.
  return key(number, 2) + varint(bytes.size()) + std::string(bytes);
}

std::string packedFloats(int number, std::initializer_list<float> values) {
  std::string run;
  // The key of field 1 is a single byte, so substr(1) leaves just the four value bytes that a
  // packed run needs.
  for (float v : values) run += floatField(1, v).substr(1);
  return bytesField(number, run);
}

std::string packedVarints(int number, std::initializer_list<std::int64_t> values) {
  std::string run;
  for (std::int64_t v : values) run += varint(static_cast<std::uint64_t>(v));
  return bytesField(number, run);
}

}  // namespace wire

std::string inflateZlib(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("inflateInit");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    // Input that ends before the stream does lands here too: with nothing left to read, inflate
    // reports Z_BUF_ERROR, which keeps the loop from spinning.
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&stream);
      throw std::runtime_error("damaged zlib stream");
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return out;
}

std::string deflateZlib(std::string_view data) {
  // size goes in as the room available, a worst-case bound, and comes back as the length used,
  // which the final resize relies on.
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
               uLong(data.size())) != Z_OK) {
    throw std::runtime_error("compress");
  }
  out.resize(size);
  return out;
}

std::string zipOf(const std::vector<ZipEntry>& entries) {
  // The finished archive has to fit in these 8 MiB, since the memory writer does not grow the
  // buffer.
  std::vector<char> buffer(8 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    if (e.isLink) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.bytes.c_str());
    } else {
      // The last character decides folder or file, so a name must not be empty.
      archive_entry_set_filetype(entry, e.name.back() == '/' ? AE_IFDIR : AE_IFREG);
      archive_entry_set_size(entry, la_int64_t(e.bytes.size()));
    }
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    if (!e.isLink && !e.bytes.empty()) archive_write_data(a, e.bytes.data(), e.bytes.size());
    archive_entry_free(entry);
  }
  // Closing writes the central directory and end record, so the buffer is a complete zip only
  // after this call.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

void unzipTopLevel(const std::string& archivePath, const std::string& folder) {
  // The reader works directly on this string, which must therefore outlive it.
  const std::string bytes = readFile(archivePath);
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    archive_read_free(a);
    throw std::runtime_error("not a zip archive: " + archivePath);
  }
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(entry);
    // Data of a skipped entry may stay unread, as the next header call moves past it.
    if (name.find('/') != std::string::npos || archive_entry_filetype(entry) != AE_IFREG) continue;
    std::string content;
    char buffer[8192];
    for (la_ssize_t n; (n = archive_read_data(a, buffer, sizeof buffer)) > 0;) content.append(buffer, n);
    writeFile(folder + "/" + name, content);
  }
  archive_read_free(a);
}

std::string pngBytes(int width, int height, std::uint32_t argb) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(argb);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string png = pngBytes(1, 1, 0xFFFF0000u);
  const auto put32 = [&](std::size_t at, std::uint32_t value) {
    // PNG stores numbers with the high byte first: 256 becomes 00 00 01 00.
    for (int i = 0; i < 4; ++i) png[at + std::size_t(i)] = char(value >> (24 - 8 * i));
  };
  // IHDR: type at 12, width at 16, height at 20, 13 bytes of data, the checksum of type and data at 29.
  put32(16, width);
  put32(20, height);
  // Must follow both size writes, because the checksum covers them: 4 type bytes and 13 data bytes
  // make the 17 from offset 12.
  put32(29, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  return png;
}

}  // namespace zov::test
