#include "ui/engine_starter.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/anim_tool.h"
#include "engine/frame_packer.h"
#include "engine/get_mask_frame.h"

namespace zov::ui {
namespace {

// Passes every report on and remembers that the final one came, so that the
// starter can let go of conversions that have ended.
class EndMarkingListener : public ConvertListener {
 public:
  explicit EndMarkingListener(std::shared_ptr<ConvertListener> inner) : inner_(std::move(inner)) {}
  void onError() override {
    inner_->onError();
    ended_ = true;
  }
  void onProgress(float fraction) override { inner_->onProgress(fraction); }
  void onComplete() override {
    inner_->onComplete();
    ended_ = true;
  }
  bool ended() const { return ended_.load(); }
  void markEnded() { ended_ = true; }

 private:
  std::shared_ptr<ConvertListener> inner_;
  std::atomic<bool> ended_{false};
};

class AnimToolStarter : public EngineStarter {
 public:
  void start(std::shared_ptr<CommonArg> arg, std::shared_ptr<ConvertListener> listener) override {
    auto marking = std::make_shared<EndMarkingListener>(std::move(listener));
    auto tool = AnimTool::create(std::make_shared<FramePacker>(), std::make_shared<GetMaskFrame>(), marking);
    releaseEnded();
    {
      std::lock_guard lock(mutex_);
      runs_.push_back({tool, marking});
    }
    try {
      tool->createAllFrameImage(std::move(arg));
    } catch (...) {
      marking->markEnded();  // no worker runs and no report will come
      throw;
    }
  }

  void waitAll() override {
    std::vector<Run> runs;
    {
      std::lock_guard lock(mutex_);
      runs.swap(runs_);
    }
    for (auto& run : runs) run.tool->waitForWorkers();
  }

 private:
  struct Run {
    std::shared_ptr<AnimTool> tool;
    std::shared_ptr<EndMarkingListener> listener;
  };

  // Joins the workers of conversions that have reported their end.
  void releaseEnded() {
    std::vector<Run> ended;
    {
      std::lock_guard lock(mutex_);
      for (auto it = runs_.begin(); it != runs_.end();) {
        if (it->listener->ended()) {
          ended.push_back(std::move(*it));
          it = runs_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& run : ended) run.tool->waitForWorkers();
  }

  std::mutex mutex_;
  std::vector<Run> runs_;
};

}  // namespace

std::shared_ptr<EngineStarter> makeAnimToolStarter() { return std::make_shared<AnimToolStarter>(); }

}  // namespace zov::ui
