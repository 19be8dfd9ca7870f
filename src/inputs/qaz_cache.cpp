#include <filesystem>
#include <string>
#include <string_view>

#include "common/log_util.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "common/tool_pause.h"
#include "inputs/input_readers.h"

namespace zov::QazCache {
namespace fs = std::filesystem;

constexpr std::string_view kTag = "QazCache";

std::string qazFramesDir(const std::string& inputPath) { return TempDirUtil::svgaFramesDir(inputPath); }

int cacheQaz(CommonArg& arg) {
  const std::string input = arg.inputPathOfType();
  // Preparing the work folder empties it: an input inside it would be gone before the copy.
  if (const auto cleaned = TempDirUtil::cleanWorkDirFor(input); !cleaned) {
    LogUtil::logError(kTag, input + ": " + cleaned.error().text + " and would be deleted before it is read");
    return -1;
  }
  // Validation wants the frames folder to exist, even though it stays empty.
  TempDirUtil::ensureDirs(qazFramesDir(input));
  std::error_code ec;
  fs::copy_file(input, arg.getFinalFilePath(), fs::copy_options::overwrite_existing, ec);
  if (ec) {
    LogUtil::traceError(kTag, "copying " + std::string(input.c_str()) + " failed: " + ec.message(),
                        "cannot copy " + input + ": " + ec.message());
    return -1;
  }
  ToolPause::pause();
  return 1;
}

}  // namespace zov::QazCache
