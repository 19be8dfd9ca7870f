/*
 * Streams entries into a zip archive through libarchive, in the order given. The public function
 * opens an output beside the target, each entry then sends its header followed by its data, and
 * the archive is closed before the commit. The first error stops the run and travels back as a
 * Status, so the commit is reached only when every earlier step succeeded.
 */
#include "zip_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "common/atomic_file.h"

namespace zov::converter {
namespace {

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;
using EntryPtr = std::unique_ptr<archive_entry, EntryDeleter>;

constexpr std::size_t kCopyBlockSize = std::size_t(1) << 16;

// Call this while the archive handle still lives, since libarchive keeps the text in it. The text
// can be null, hence the fallback.
Error archiveError(archive* a, const std::string& target) {
  const char* text = archive_error_string(a);
  return Error{"cannot write " + target + ": " + (text ? text : "archive error")};
}

Status writeData(archive* a, const char* data, std::size_t n, const std::string& target) {
  // libarchive may take fewer bytes than offered, so the rest is sent again. A result of 0 counts
  // as a failure too, or the loop would never end.
  while (n > 0) {
    const la_ssize_t written = archive_write_data(a, data, n);
    if (written <= 0) return archiveError(a, target);
    data += written;
    n -= std::size_t(written);
  }
  return okStatus();
}

Status writeEntry(archive* a, const ArchiveEntry& entry, const std::string& target) {
  std::ifstream in;
  std::uint64_t size = entry.bytes.size();
  if (!entry.sourceFile.empty()) {
    std::error_code ec;
    size = std::filesystem::file_size(entry.sourceFile, ec);
    if (ec) return Error{"cannot read " + entry.sourceFile + ": " + ec.message()};
    in.open(entry.sourceFile, std::ios::binary);
    if (!in) return Error{"cannot read " + entry.sourceFile};
  }
  EntryPtr header(archive_entry_new());
  archive_entry_set_pathname(header.get(), entry.name.c_str());
  archive_entry_set_filetype(header.get(), AE_IFREG);
  archive_entry_set_perm(header.get(), 0644);
  archive_entry_set_size(header.get(), la_int64_t(size));
  if (archive_write_header(a, header.get()) != ARCHIVE_OK) return archiveError(a, target);

  if (entry.sourceFile.empty()) return writeData(a, entry.bytes.data(), entry.bytes.size(), target);
  std::vector<char> buffer(kCopyBlockSize);
  std::uint64_t copied = 0;
  while (copied < size) {
    in.read(buffer.data(), std::streamsize(buffer.size()));
    const std::size_t got = std::size_t(in.gcount());
    if (got == 0) return Error{"cannot read " + entry.sourceFile + ": it changed while being archived"};
    // The header has already announced the size, so a file that grew meanwhile is cut to it: with
    // 100000 bytes announced, the second block takes at most 34464. A file that shrank ends in the
    // error above.
    const std::size_t take = std::size_t(std::min<std::uint64_t>(got, size - copied));
    if (auto written = writeData(a, buffer.data(), take, target); !written) return written;
    copied += take;
  }
  return okStatus();
}

}  // namespace

Status writeZipArchive(const std::string& target, const std::vector<ArchiveEntry>& entries) {
  auto file = AtomicFile::createBeside(target);
  if (!file) return file.error();
  // Declared after the file, so the archive is finished before the file goes.
  ArchivePtr a(archive_write_new());
  if (!a) return Error{"cannot write " + target + ": out of memory"};
  if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK || archive_write_open_fd(a.get(), file->fd()) != ARCHIVE_OK) {
    return archiveError(a.get(), target);
  }
  for (const ArchiveEntry& entry : entries) {
    if (auto written = writeEntry(a.get(), entry, target); !written) return written;
  }
  // Closing writes the zip's central directory and can fail like any other write. Committing
  // before it would publish an archive without its index.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return archiveError(a.get(), target);
  return file->commit();
}

}  // namespace zov::converter
