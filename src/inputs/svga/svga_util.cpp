#include "inputs/svga/svga_util.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "common/fd.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/path_text.h"

namespace zov::SvgaUtil {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTag = "SvgaUtil";

// libarchive may have no text for an error, and building a std::string from a null pointer is
// undefined, hence the fallback.
std::string archiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// Ends a started inflater on every way out of inflate.
struct InflateEnd {
  // Frees only zlib's internal state; the z_stream itself is a local of inflate and must not be
  // deleted.
  void operator()(z_stream* z) const { inflateEnd(z); }
};

Status writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"writing " + path + " failed: " + std::strerror(errno)};
    }
    data += n;
    size -= std::size_t(n);
  }
  return okStatus();
}

// The entry's name as its local header stores it, or none when the header
// cannot be found where the reader says it starts. The reader's own name
// stops at a NUL and may turn a backslash into a folder separator; here a
// backslash is a plain character.
std::optional<std::string> storedName(archive* a, std::span<const std::uint8_t> bytes) {
  // The fixed fields of a zip local header take 30 bytes; the name follows them directly.
  constexpr std::size_t kNameOffset = 30;
  const la_int64_t at = archive_read_header_position(a);
  // The sign is tested first, since a negative position would turn into a huge unsigned one.
  if (at < 0 || std::uint64_t(at) + kNameOffset > bytes.size()) return std::nullopt;
  const std::uint8_t* header = bytes.data() + at;
  if (header[0] != 0x50 || header[1] != 0x4B || header[2] != 0x03 || header[3] != 0x04) return std::nullopt;
  // The name length is stored low byte first: bytes 0x0C, 0x01 give 12 + 256 = 268.
  const std::size_t length = std::size_t(header[26]) | std::size_t(header[27]) << 8;
  if (std::uint64_t(at) + kNameOffset + length > bytes.size()) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(header + kNameOffset), length);
}

Error damaged(archive* a) { return Error{std::string("damaged archive: ") + archiveError(a)}; }

// The name of the next entry, checked: none at the end of the archive.
Result<std::optional<std::string>> nextEntryName(archive* a, archive_entry*& entry, std::span<const std::uint8_t> bytes,
                                                 std::uint64_t& entries, const ArchiveLimits& limits) {
  const int r = archive_read_next_header(a, &entry);
  if (r == ARCHIVE_EOF) return std::optional<std::string>();
  if (r < ARCHIVE_WARN) return damaged(a);
  if (++entries > limits.maxEntries) return Error{"the archive holds too many entries"};
  const char* raw = archive_entry_pathname(entry);
  std::string name = storedName(a, bytes).value_or(raw ? raw : "");
  if (name.find('\0') != std::string::npos) return Error{"damaged archive: an entry name holds NUL"};
  if (name.empty() || repairUtf8(name) != name) return Error{"damaged archive: an entry name is not UTF-8"};
  return std::optional<std::string>(std::move(name));
}

// Copies the entry's data into target, counting it against the bounds.
Status writeEntry(archive* a, const fs::path& target, const std::string& name, std::uint64_t& total,
                  const ArchiveLimits& limits) {
  const Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out.valid()) return Error{"cannot create " + target.string() + ": " + std::strerror(errno)};
  std::uint64_t written = 0;
  char buf[2048];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
    if (n < 0) return damaged(a);
    if (n == 0) return okStatus();
    written += std::uint64_t(n);
    total += std::uint64_t(n);
    if (written > limits.maxEntryBytes) return Error{"an archive entry is larger than allowed: " + name};
    if (total > limits.maxTotalBytes) return Error{"the archive unpacks to more than allowed"};
    if (Status done = writeAll(out.get(), buf, std::size_t(n), target.string()); !done) return done;
  }
}

// The file system calls here throw on a folder that cannot be resolved; the
// caller takes that as the reason too.
Status unpackEntries(archive* a, std::span<const std::uint8_t> bytes, const std::string& destDir,
                     const ArchiveLimits& limits) {
  const fs::path canonicalDir = fs::canonical(destDir);
  std::uint64_t entries = 0, total = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    auto name = nextEntryName(a, entry, bytes, entries, limits);
    if (!name) return name.error();
    if (!*name) return okStatus();
    const std::string& entryName = **name;
    if (entryName.find("../") != std::string::npos || entryName.find('/') != std::string::npos) continue;
    // Only plain files are written; links are never created or followed.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;

    const fs::path target = fs::path(destDir) / entryName;
    const fs::path canonicalTarget = fs::weakly_canonical(target);
    if (canonicalTarget == canonicalDir || !isWithin(canonicalTarget.string(), canonicalDir.string()))
      return Error{"Found Zip Path Traversal Vulnerability with $dstDirCanonicalPath"};
    if (Status written = writeEntry(a, target, entryName, total, limits); !written) return written;
  }
}

// Opens the archive in memory and unpacks it.
Status unpackArchive(std::span<const std::uint8_t> bytes, const std::string& destDir, const ArchiveLimits& limits) {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  if (!a) return Error{"cannot start the archive reader"};
  // The streaming reader walks the local headers in stored order, so the
  // entries before a damaged one are still written.
  archive_read_support_format_zip_streamable(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return Error{std::string("not a zip archive: ") + archiveError(a.get())};
  return unpackEntries(a.get(), bytes, destDir, limits);
}

}  // namespace

Status unzip(std::span<const std::uint8_t> bytes, const std::string& destDir, const ArchiveLimits& limits) {
  LogUtil::logInfo(kTag, "================ unzip prepare ================");
  Status unpacked = okStatus();
  try {
    unpacked = unpackArchive(bytes, destDir, limits);
  } catch (const std::exception& e) {  // the file system's, or no memory
    unpacked = Error{e.what()};
  }
  if (!unpacked) {
    const std::string reason = "unzip stopped: " + unpacked.error().text;
    LogUtil::trace(kTag, reason);
    return Error{reason};
  }
  LogUtil::logError(kTag, "================ unzip complete ================");
  return okStatus();
}

bool isLinkEntry(std::span<const std::uint8_t> bytes, std::string_view name) {
  // Read by hand: the archive reader that goes by the central directory holds
  // every entry of it at once, as many as a forged one claims.
  const auto le16 = [&](std::size_t at) { return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8; };
  const auto le32 = [&](std::size_t at) { return le16(at) | le16(at + 2) << 16; };
  const auto signature = [&](std::size_t at, std::uint8_t kind) {
    return bytes[at] == 0x50 && bytes[at + 1] == 0x4B && bytes[at + 2] == kind && bytes[at + 3] == kind + 1;
  };
  // The end record (22 bytes and a comment of up to 65535) says where the directory lies.
  constexpr std::size_t kEndBytes = 22, kEntryBytes = 46;
  if (bytes.size() < kEndBytes) return false;
  std::size_t end = bytes.size() - kEndBytes;
  const std::size_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
  while (!signature(end, 0x05)) {
    if (end == lowest) return false;
    --end;
  }
  const std::size_t count = le16(end + 10), size = le32(end + 12), offset = le32(end + 16);
  if (offset > end || size > end - offset) return false;
  bool link = false;
  for (std::size_t k = 0, at = offset; k < count && at + kEntryBytes <= offset + size && signature(at, 0x01); ++k) {
    const std::size_t nameBytes = le16(at + 28);
    const std::size_t next = at + kEntryBytes + nameBytes + le16(at + 30) + le16(at + 32);
    if (next > offset + size) break;
    if (std::string_view(reinterpret_cast<const char*>(bytes.data() + at + kEntryBytes), nameBytes) == name) {
      // Unix (3) and macOS (19) keep the file mode in the upper half of the external attributes.
      const std::uint32_t system = le16(at + 4) >> 8, mode = le32(at + 38) >> 16;
      link = (system == 3 || system == 19) && (mode & S_IFMT) == S_IFLNK;
    }
    at = next;
  }
  return link;
}

// Empty input gives an empty result, not an error. An output of exactly maxBytes is still
// accepted.
Result<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> compressed, std::uint64_t maxBytes) {
  std::vector<std::uint8_t> out;
  if (compressed.empty()) return out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Error{"cannot start the zlib inflater"};
  const std::unique_ptr<z_stream, InflateEnd> started(&z);
  z.next_in = const_cast<Bytef*>(compressed.data());
  // zlib counts input in 32 bits; the caller's bound keeps files below that.
  z.avail_in = uInt(std::min<std::size_t>(compressed.size(), 0xFFFFFFFFu));
  std::uint8_t step[2048];
  for (;;) {
    z.next_out = step;
    z.avail_out = sizeof step;
    const int r = ::inflate(&z, Z_NO_FLUSH);
    if (r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_STREAM_ERROR) {
      const std::string why = z.msg ? z.msg : "data error";
      return Error{"the file is not a valid zlib stream: " + why};
    }
    // With 548 bytes of the step left unused, 2048 - 548 = 1500 were produced. A round that
    // produces nothing ends the loop, which otherwise could spin once the input is used up.
    const std::size_t produced = sizeof step - z.avail_out;
    if (produced == 0) break;
    if (out.size() + produced > maxBytes)
      return Error{"the movie inflates past " + std::to_string(maxBytes) + " bytes"};
    out.insert(out.end(), step, step + produced);
    if (r == Z_STREAM_END || r == Z_NEED_DICT) break;
  }
  return out;
}

}  // namespace zov::SvgaUtil
