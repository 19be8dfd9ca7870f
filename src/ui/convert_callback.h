// The window's listener of one conversion: the percentage while frames are
// packed, then the saved settings, the product copied beside the input, the
// final status and the release of a waiting batch. Every step catches
// everything, so that nothing thrown leaves the window waiting.
#pragma once

#include <memory>

#include "common/common_arg.h"
#include "engine/convert_listener.h"

namespace zov::ui {

class ToolUI;

class ConvertCallback : public ConvertListener {
 public:
  ConvertCallback(ToolUI& ui, std::shared_ptr<CommonArg> arg, bool openWhenDone);
  void onError() override;
  void onProgress(float fraction) override;
  void onComplete() override;

 private:
  ToolUI& ui_;
  std::shared_ptr<CommonArg> arg_;
  bool openWhenDone_;
};

// Copies the product into the output folder (always on the converter road,
// else only when the work output folder is another folder) and deletes the
// work files. When the copy fails it logs "copy output failed: " with the
// product's work path, keeps the work files and returns false.
bool deliverOutput(const CommonArg& arg);

}  // namespace zov::ui
