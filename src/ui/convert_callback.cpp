#include "ui/convert_callback.h"

#include <exception>
#include <filesystem>
#include <type_traits>

#include "common/atomic_file.h"
#include "common/log_util.h"
#include "common/temp_dir_util.h"
#include "ui/tool_ui.h"

namespace zov::ui {
namespace {

constexpr std::string_view kTag = "ToolUI";

// Runs one step of the listener, which says whether it went well or gives the
// reason it did not; a failure, returned or thrown, is logged and reported as false.
template <typename Step>
bool guarded(const char* what, Step&& step) {
  try {
    if constexpr (std::is_same_v<decltype(step()), Status>) {
      const Status status = step();
      if (!status) LogUtil::logError(kTag, what + status.error().text);
      return status.ok();
    } else {
      return step();
    }
  } catch (const std::exception& e) {
    LogUtil::logError(kTag, std::string(what) + e.what());
  } catch (...) {
    LogUtil::logError(kTag, std::string(what) + "unknown error");
  }
  return false;
}

// Makes the output folder and copies the product into it. The folder rules
// report a folder that cannot be made by throwing; here that is the reason.
Status copyIntoOutputDir(const CommonArg& arg, const std::string& product) {
  try {
    TempDirUtil::ensureDirs(arg.getOutputDir());
    // Replaced whole or not at all, as the command line delivers: a link at the
    // name is replaced, never written through, and a full disk keeps the old file.
    return copyFileReplacing(product, arg.getOutputFilePath(std::nullopt));
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

// Releases a waiting batch however the steps before it end.
struct BusyRelease {
  ToolUI& ui;
  bool delivered = false;
  ~BusyRelease() { ui.releaseBusy(delivered); }
};

}  // namespace

ConvertCallback::ConvertCallback(ToolUI& ui, std::shared_ptr<CommonArg> arg, bool openWhenDone)
    : ui_(ui), arg_(std::move(arg)), openWhenDone_(openWhenDone) {}

void ConvertCallback::onError() {
  BusyRelease release{ui_};
  if (openWhenDone_) ui_.finishConvert(false, "");
  guarded("clean work files failed: ", [&] {
    arg_->cleanWorkFiles();
    return true;
  });
}

void ConvertCallback::onProgress(float fraction) { ui_.showProgress(fraction); }

void ConvertCallback::onComplete() {
  BusyRelease release{ui_};
  // A settings file that cannot be written must not cost the product: the
  // failure is logged and the delivery goes on.
  guarded("save settings failed: ", [&] { return ui_.saveSettings(*arg_); });
  const bool delivered = guarded("deliver output failed: ", [&] { return deliverOutput(*arg_); });
  release.delivered = delivered;
  if (!openWhenDone_) return;
  std::string folder;
  const bool known = guarded("output folder unknown: ", [&] {
    folder = arg_->getOutputDir();
    return true;
  });
  ui_.finishConvert(delivered && known, folder);
  if (delivered && known) ui_.openOutputDir(folder);
}

bool deliverOutput(const CommonArg& arg) {
  if (arg.getWorkOutputDir() == arg.getOutputDir() && !arg.qazOutput) return true;
  const std::string product = arg.getFinalFilePath();
  if (Status copied = copyIntoOutputDir(arg, product); !copied) {
    // The work folder holds the product's only copy: keep it.
    LogUtil::traceError(kTag, copied.error().text, "copy output failed: " + product);
    return false;
  }
  arg.cleanWorkFiles();
  return true;
}

}  // namespace zov::ui
