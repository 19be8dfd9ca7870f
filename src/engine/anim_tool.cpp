#include "engine/anim_tool.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/clock.h"
#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/picture_budget.h"
#include "common/temp_dir_util.h"
#include "common/thread_util.h"
#include "engine/common_arg_tool.h"
#include "engine/frame_packer.h"
#include "engine/get_mask_frame.h"
#include "engine/png_resizer.h"
#include "engine/video_steps.h"
#include "inputs/input_readers.h"

namespace zov {
namespace {

constexpr std::string_view kTag = "AnimTool";

// Two log lines carry full-width punctuation (U+FF1A and U+FF0C, written as
// their UTF-8 bytes so that the source stays ASCII): they are fixed messages,
// and whatever reads the log matches them byte for byte.
constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";
constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C";

// Why a dynamic item got no mask size, in words the user can act on. The SVGA
// renderer draws a mask frame for every tag, left empty when no sprite has it.
std::string missingMaskReason(const CommonArg& arg, const SrcEntry& src) {
  const std::string item = "dynamic item \"" + src.srcTag + "\": ";
  if (arg.effectiveType() == kResSvga) {
    const std::string file = arg.svgaFilePath.value_or("");
    if (std::find(arg.spriteTags.begin(), arg.spriteTags.end(), src.srcTag) != arg.spriteTags.end())
      return item + "the sprite of " + file + " with this tag never shows a picture inside the view box";
    return item + "no sprite of " + file + " has this tag";
  }
  const std::string folder = lastElement(src.maskPath);
  if (!pathExists(withSlash(src.maskPath) + frameFileName(0)))
    return item + "its mask folder " + folder + " has no " + frameFileName(0);
  return item + "its mask frames in " + folder + " are empty";
}

}  // namespace

std::mutex& driverLock() {
  // Shared by all AnimTool objects, so two conversions in one process run their video steps one
  // after the other. The mutex is not recursive: code called under it, listener calls from workers
  // included, must not lock it again.
  static std::mutex lock;
  return lock;
}

AnimTool::AnimTool(std::shared_ptr<FramePacker> packer, std::shared_ptr<GetMaskFrame> maskTool,
                   std::shared_ptr<ConvertListener> listener)
    : packer_(std::move(packer)), maskTool_(std::move(maskTool)), listener_(std::move(listener)) {}

std::shared_ptr<AnimTool> AnimTool::create(std::shared_ptr<FramePacker> packer, std::shared_ptr<GetMaskFrame> maskTool,
                                           std::shared_ptr<ConvertListener> listener) {
  // The constructor is private, which rules out make_shared. A shared_ptr owner is required
  // because createAllFrameImage calls shared_from_this.
  return std::shared_ptr<AnimTool>(new AnimTool(std::move(packer), std::move(maskTool), std::move(listener)));
}

AnimTool::~AnimTool() {
  // The last owner may be a worker itself; it cannot wait for its own end.
  for (auto& worker : workers_) {
    // Destroying a std::thread that is still joinable ends the process, so each one is joined or
    // detached first.
    if (!worker.joinable()) continue;
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();
    else worker.join();
  }
}

std::pair<int, int> AnimTool::workerRange(int k, int totalFrame) {
  // The last worker also takes the remainder. With 30 frames q is 3: worker 0 packs [0, 3) and
  // worker 7 packs [21, 30). With 5 frames q is 0, so worker 7 packs all five and the others get
  // empty ranges.
  const int q = totalFrame / kWorkers;
  return {k * q, k == kWorkers - 1 ? totalFrame : (k + 1) * q};
}

void AnimTool::ensureDir(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as present and is left
  // alone.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) TempDirUtil::ensureDirs(path);
}

bool AnimTool::checkSrc(const CommonArg& arg) {
  if (!arg.isZuxx) return true;
  if (arg.srcList.items.empty()) {
    LogUtil::logInfo(kTag, "zuxx error: src is empty");
    return false;
  }
  for (const auto& src : arg.srcList.items) {
    if (src.w < 1 || src.h < 1) {
      LogUtil::logInfo(kTag, "zuxx error: src" + std::string(kFullWidthColon) + src.toJson());
      LogUtil::logError(kTag, missingMaskReason(arg, src));
      return false;
    }
  }
  return true;
}

void AnimTool::reportProgress(float fraction) {
  if (!listener_) {
    LogUtil::logInfo(kTag, "progress " + floatText(fraction));
    return;
  }
  runGuarded("AnimTool onProgress", [&] { listener_->onProgress(fraction); });
}

void AnimTool::reportFinal(bool ok) {
  if (reported_.exchange(true)) return;  // exactly one final call, whatever happens
  if (!listener_) return;
  runGuarded(ok ? "AnimTool onComplete" : "AnimTool onError", [&] {
    if (ok) listener_->onComplete();
    else listener_->onError();
  });
}

Status AnimTool::createFrame(CommonArg& arg, int index) {
  try {
    return FramePacker::createFrame(*packer_, *maskTool_, arg, index);
  } catch (...) {
    // What other modules throw (the path rules' PathError) fails this frame only.
    return Error{caughtMessage(std::current_exception())};
  }
}

void AnimTool::createAllFrameImage(std::shared_ptr<CommonArg> argPtr) {
  arg_ = std::move(argPtr);
  CommonArg& arg = *arg_;
  LogUtil::logInfo(kTag, "start create");
  LogUtil::logInfo(kTag, "createAllFrameImage...");
  startTime_ = currentTimeMillis();
  // Set up before the first picture is decoded: it decides how freed pictures go back.
  PictureBudget::process();

  if (prepareInput(arg) < 1) {
    reportFinal(false);
    return;
  }
  if (!arg.qazOutput && arg.compatibilityMode) {
    PNGResizer resizer(1080, arg, 1400);
    if (!resizer.resizeFrame())
      LogUtil::logWarning(kTag, "resize failed" + std::string(kFullWidthComma) + "so jump over compatibility mode!");
  }
  if (!CommonArgTool::check(arg, listener_.get())) {
    reportFinal(false);
    return;
  }

  if (arg.qazOutput) {
    const bool ok = runVideoTask();
    LogUtil::logInfo(
        kTag, "Finish cost = " + std::to_string(currentTimeMillis() - startTime_) + " ms, result: " + boolText(ok));
    reportFinal(ok);
    return;
  }

  ensureDir(arg.getWorkOutputDir());
  ensureDir(arg.getPackedFramesDir());
  framesDone_ = 0;
  finishedThreads_ = 0;
  reportProgress(0.0f);
  auto self = shared_from_this();
  workers_.reserve(kWorkers);
  for (int k = 0; k < kWorkers; ++k) {
    try {
      workers_.emplace_back([self, k] { runGuarded("AnimTool worker", [&] { self->runWorker(k); }); });
    } catch (const std::exception& e) {  // no thread, or no memory for one
      // A worker that cannot start packs nothing but still counts as finished,
      // so that the conversion ends with one report.
      LogUtil::logError(kTag, std::string("cannot start frame worker: ") + e.what());
      std::lock_guard lock(driverLock());
      workerFinished();
    }
  }
}

void AnimTool::runWorker(int k) {
  CommonArg& arg = *arg_;
  const auto [first, end] = workerRange(k, arg.totalFrame);
  for (int i = first; i < end; ++i) {
    if (const Status packed = createFrame(arg, i); !packed)
      LogUtil::logError(kTag, "createFrame[" + std::to_string(i) + "] error:" + orNull(packed.error().text));
    std::lock_guard lock(driverLock());
    const int done = ++framesDone_;
    reportProgress(float(done) / float(arg.totalFrame));
  }
  std::lock_guard lock(driverLock());
  workerFinished();
}

void AnimTool::workerFinished() {
  // Every worker must arrive here once, even with an empty range or after a failed start;
  // otherwise the count never reaches kWorkers and no final report is made.
  if (++finishedThreads_ != kWorkers) return;
  const bool ok = runVideoTask();
  LogUtil::logInfo(kTag, "Finish cost=" + std::to_string(currentTimeMillis() - startTime_));
  reportFinal(ok);
}

bool AnimTool::runVideoTask() {
  bool ok = false;
  // checkSrc comes first so that no video is made when a mask size is missing. ok is set only once
  // both have returned, so a throwing step leaves it false.
  runGuarded("AnimTool finishing", [&] { ok = checkSrc(*arg_) && VideoSteps::createVideo(*arg_); });
  return ok;
}

void AnimTool::waitForWorkers() {
  for (auto& worker : workers_)
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
}

}  // namespace zov
