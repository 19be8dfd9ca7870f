// AnimTool drives one conversion from a filled CommonArg to a finished ZOV
// file: input preparation, compatibility resizing, validation and layout,
// then either eight frame workers and the video steps, or the converter road.
// It reports only through its ConvertListener, exactly once at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/common_arg.h"
#include "common/result.h"
#include "engine/convert_listener.h"

namespace zov {

class FramePacker;
class GetMaskFrame;

class AnimTool : public std::enable_shared_from_this<AnimTool> {
 public:
  static constexpr int kWorkers = 8;

  // The listener may be null: progress is then logged and no final call is made.
  static std::shared_ptr<AnimTool> create(std::shared_ptr<FramePacker> packer, std::shared_ptr<GetMaskFrame> maskTool,
                                          std::shared_ptr<ConvertListener> listener);
  ~AnimTool();

  // On the converter road and on every failure before the workers start, the
  // listener has been called when this returns. On the video road it returns
  // once the eight workers run; the last of them reports. An exception of a
  // preparation step (such as the path rules' PathError or the validation's
  // PackError) reaches the caller, with no listener call.
  void createAllFrameImage(std::shared_ptr<CommonArg> arg);

  // Blocks until every frame worker has ended.
  void waitForWorkers();

  // Packs frame index of the conversion; an Error, whatever the cause, when it fails.
  Status createFrame(CommonArg& arg, int index);

  // With dynamic items, every source must have a recorded mask size.
  static bool checkSrc(const CommonArg& arg);
  static void ensureDir(const std::string& path);

  // The range [first, end) of frames that worker k packs.
  static std::pair<int, int> workerRange(int k, int totalFrame);

 private:
  AnimTool(std::shared_ptr<FramePacker> packer, std::shared_ptr<GetMaskFrame> maskTool,
           std::shared_ptr<ConvertListener> listener);

  void runWorker(int k);
  void workerFinished();  // under the driver lock
  bool runVideoTask();
  void reportProgress(float fraction);
  void reportFinal(bool ok);

  std::shared_ptr<FramePacker> packer_;
  std::shared_ptr<GetMaskFrame> maskTool_;
  std::shared_ptr<ConvertListener> listener_;
  std::shared_ptr<CommonArg> arg_;
  std::int64_t startTime_ = 0;
  std::atomic<int> framesDone_{0};
  std::atomic<int> finishedThreads_{0};
  std::atomic<bool> reported_{false};
  std::vector<std::thread> workers_;
};

// The one lock of the whole process over frame counters, progress, the
// finishing steps and the final listener call.
std::mutex& driverLock();

}  // namespace zov
