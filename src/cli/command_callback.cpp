#include "cli/command_callback.h"

#include <filesystem>
#include <optional>

#include "common/atomic_file.h"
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

// The folder after "-outputDir" with its "/", made when missing; "" for the
// default folder, also when the named one cannot be made. Nothing when it
// names something that is not a folder: delivering elsewhere would hide the
// mistake, since the user named this place.
std::optional<std::string> namedOutputFolder(const std::vector<std::string>& args, const std::string& source) {
  std::string folder = outputDirArgument(args);
  if (folder.empty()) return folder;
  folder = withSlash(folder);
  std::error_code ec;
  const auto found = fs::status(folder.substr(0, folder.size() - 1), ec);
  if (fs::exists(found) && !fs::is_directory(found)) {
    LogUtil::logError(kTag, "-outputDir " + folder + " is not a folder; the product stays at " + source);
    return std::nullopt;
  }
  if (!fs::exists(found)) {
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      LogUtil::logError(kTag, "create targetOutputDir:" + folder + " failed!");
      return std::string();
    }
  }
  return folder;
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
    const auto folder = namedOutputFolder(savedArgs, source);
    if (!folder) return false;
    const std::string target = arg.getOutputFilePath(*folder);
    // Through a temporary file renamed over the target: a full disk keeps the
    // earlier product whole, and a link at the name is replaced, not followed.
    if (auto copied = copyFileReplacing(source, target); !copied) {
      LogUtil::traceError(kTag, "delivering the product failed: " + copied.error().text,
                          "the product could not be delivered: " + copied.error().text + "; it stays at " + source);
      return false;
    }
    LogUtil::logInfo(kTag, "final anim file: " + collapseSlashes(target));
  } catch (const std::exception& e) {
    // The product is still in the work folder: keep it rather than delete its only copy.
    LogUtil::traceError(kTag, std::string("delivering the product failed: ") + e.what(),
                        std::string("the product could not be delivered, work files kept: ") + e.what());
    return false;
  }
  arg.cleanWorkFiles();
  return true;
}

}  // namespace zov
