#include "cli/command_callback.h"

#include <cstdio>
#include <filesystem>

#include "common/log_util.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"

namespace zov {
namespace fs = std::filesystem;
namespace {
constexpr std::string_view kTag = "ZovCommand";

// The folder right after the first "-outputDir", or "" when there is none.
std::string outputDirArgument(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i] == "-outputDir") return i + 1 < args.size() ? args[i + 1] : "";
  return "";
}

// A doubled "/" is written once.
std::string collapseSlashes(const std::string& path) {
  std::string out;
  for (char c : path)
    if (!(c == '/' && !out.empty() && out.back() == '/')) out += c;
  return out;
}

}  // namespace

CommandCallback::CommandCallback(std::shared_ptr<CommonArg> arg, std::vector<std::string> savedArgs)
    : arg_(std::move(arg)), savedArgs_(std::move(savedArgs)) {}

void CommandCallback::onError() {
  LogUtil::logError(kTag, "Execute CMD err: onError");
  exitCode_ = -1;
}

void CommandCallback::onComplete() {
  LogUtil::logInfo(kTag, "Execute CMD info: onComplete");
  exitCode_ = copyToOutputDir(*arg_, savedArgs_) ? 0 : -1;
}

bool copyToOutputDir(const CommonArg& arg, const std::vector<std::string>& savedArgs) {
  try {
    const std::string defaultDir = arg.getOutputDir();
    TempDirUtil::ensureDirs(defaultDir);
    const std::string source = arg.getFinalFilePath();
    std::string folder = outputDirArgument(savedArgs);
    if (!folder.empty()) {
      folder = withSlash(folder);
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(folder, ec))) {
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder)) {
          LogUtil::logError(kTag, "create targetOutputDir:" + folder + " failed!");
          folder.clear();
        }
      }
    }
    const std::string target = arg.getOutputFilePath(folder);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    LogUtil::logInfo(kTag, "final anim file: " + collapseSlashes(target));
  } catch (const std::exception& e) {
    // The product is still in the work folder: keep it rather than delete its only copy.
    std::fprintf(stderr, "ZovCommand: delivering the product failed: %s\n", e.what());
    LogUtil::logError(kTag, std::string("the product could not be delivered, work files kept: ") + e.what());
    return false;
  }
  arg.cleanWorkFiles();
  return true;
}

}  // namespace zov
