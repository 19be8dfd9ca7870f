// The two containers of an SVGA file: a zip archive whose top-level entries
// are the movie and its images, or one zlib stream holding the movie message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zov::SvgaUtil {

// Bounds on what a file from elsewhere may make us write or hold.
struct ArchiveLimits {
  std::uint64_t maxEntries = 20000;
  std::uint64_t maxEntryBytes = 256ull << 20;
  std::uint64_t maxTotalBytes = 1ull << 30;
};
inline constexpr std::uint64_t kMaxMovieBytes = 1ull << 30;

// Writes the top-level entries of the archive into destDir (which exists),
// in stored order. Entries in folders, names holding "../", links and
// directories are skipped, as far as the local headers tell: a zip marks a
// link only in its central directory, so a link entry is written as a plain
// file holding the link's target (see isLinkEntry). Damage, a name that would leave destDir, or a
// bound passed stops the unpacking: the error is printed on standard error,
// what was written before stays, and the reason is returned as the Error.
Status unzip(std::span<const std::uint8_t> archive, const std::string& destDir, const ArchiveLimits& limits = {});

// Whether the archive's central directory marks the last entry of that name
// as a symbolic link; false when it has no such entry or cannot be read.
bool isLinkEntry(std::span<const std::uint8_t> archive, std::string_view name);

// Inflates a zlib stream (header and trailer); a stream cut short gives the
// bytes inflated so far. Not a zlib stream, or more than maxBytes, is an Error.
Result<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> compressed,
                                          std::uint64_t maxBytes = kMaxMovieBytes);

}  // namespace zov::SvgaUtil
