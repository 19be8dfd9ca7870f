/*
 * Wraps a file's bytes in one box: an eight-byte header, then the payload copied in blocks. The
 * length is taken first because the header precedes the payload, and the copied count is compared
 * with it afterwards. A failed check returns an Error, success the box file's absolute path.
 */
#include "engine/zov_box_tool.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "common/log_util.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "common/work_file_names.h"

namespace zov::ZovBoxTool {
namespace fs = std::filesystem;
namespace {
constexpr std::string_view kTag = "ZovBoxTool";
}

Result<std::string> writeBoxFile(std::string_view configPath, std::string_view folder) {
  std::error_code ec;
  const fs::path config{std::string(configPath)};
  if (!fs::is_regular_file(config, ec)) {
    LogUtil::logInfo(kTag, "input file not exist");
    // Without a box file there is nothing to insert: mp4edit is not run with a made-up path.
    return Error{"the box file was not written"};
  }
  const std::uintmax_t length = fs::file_size(config, ec);
  if (ec) return Error{"cannot read the size of " + config.string() + ": " + ec.message()};
  // The size field also counts the 8 header bytes: 4294967287 bytes still fit, one more would wrap
  // the sum to 0.
  if (length > std::numeric_limits<std::uint32_t>::max() - 8u)
    return Error{"the configuration is too large for one box: " + std::to_string(length) + " bytes"};

  if (!fs::exists(std::string(folder), ec)) TempDirUtil::ensureDirs(folder);
  // Joined without a separator, so folder has to end in one.
  const std::string boxPath = std::string(folder) + std::string(kConfigBoxName);
  std::ifstream in(config, std::ios::binary);
  if (!in) return Error{"cannot open " + config.string()};
  std::ofstream out(boxPath, std::ios::binary | std::ios::trunc);
  if (!out) return Error{"cannot create " + boxPath};

  // A 300-byte configuration gives 308, written as the bytes 0, 0, 1, 52.
  const std::uint32_t size = std::uint32_t(length) + 8u;
  const char header[8] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size), 'z', 'u', 'x', 't'};
  out.write(header, sizeof header);
  std::vector<char> block(8192);
  std::uintmax_t copied = 0;
  while (in) {
    in.read(block.data(), std::streamsize(block.size()));
    // The read that ends the loop may still have delivered bytes: 10000 bytes come as 8192 and
    // then 1808.
    const auto n = in.gcount();
    if (n > 0) out.write(block.data(), n), copied += std::uintmax_t(n);
  }
  // Closing flushes what is still buffered, so a late write failure shows in the test below.
  out.close();
  if (in.bad() || !out) return Error{"writing " + boxPath + " failed"};
  // The header promised a size: a file that changed while being copied would make a broken box.
  if (copied != length) return Error{"the configuration changed while it was copied: " + config.string()};
  LogUtil::logInfo(kTag, "success");
  return absolutePath(boxPath);
}

}  // namespace zov::ZovBoxTool
