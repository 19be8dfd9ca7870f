/*
 * Walks a zip archive with libarchive, header by header, and copies the data of each entry into
 * memory; a failed open or data read is recorded as a test failure and the entries gathered so far
 * are returned.
 */
#include "support/zip_entries.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace zov::test {

std::vector<std::pair<std::string, std::string>> readZipEntries(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  if (archive_read_open_filename(a, path.c_str(), 1 << 14) != ARCHIVE_OK) {
    ADD_FAILURE() << "cannot open " << path << ": " << archive_error_string(a);
    archive_read_free(a);
    return entries;
  }
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    std::string bytes;
    char buffer[8192];
    la_ssize_t n;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) bytes.append(buffer, std::size_t(n));
    // The loop stops at 0 when the entry is complete and at a negative value on an error; the
    // partial bytes are still listed.
    EXPECT_EQ(n, 0) << archive_error_string(a);
    entries.emplace_back(archive_entry_pathname(entry), std::move(bytes));
  }
  archive_read_free(a);
  return entries;
}

}  // namespace zov::test
