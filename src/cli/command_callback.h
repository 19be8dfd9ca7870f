// The command line's listener: on completion it delivers the product into the
// output folder and cleans up; either way it records the process's exit code,
// which the entry thread returns once the conversion's threads have ended.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/common_arg.h"
#include "engine/convert_listener.h"

namespace zov {

class CommandCallback : public ConvertListener {
 public:
  CommandCallback(std::shared_ptr<CommonArg> arg, std::vector<std::string> savedArgs);
  void onError() override;
  void onProgress(float) override {}
  void onComplete() override;

  // 0 after a delivered product, -1 after a failure; nothing before either.
  bool hasExitCode() const { return exitCode_.load() != kNone; }
  int exitCode() const { return exitCode_.load(); }

 private:
  static constexpr int kNone = 1000;
  std::shared_ptr<CommonArg> arg_;
  std::vector<std::string> savedArgs_;
  std::atomic<int> exitCode_{kNone};
};

// Copies the product to the folder after "-outputDir" (or the "output" folder
// beside the input) and cleans the work files. The target appears whole or
// not at all: an earlier product of that name stays when the copy fails, and a
// link at the name is replaced. Returns false, with an error line naming the
// reason and where the product stays, and keeps the work files (the product's
// only copy) when the product could not be copied or "-outputDir" names
// something that is not a folder.
bool copyToOutputDir(const CommonArg& arg, const std::vector<std::string>& savedArgs);

}  // namespace zov
