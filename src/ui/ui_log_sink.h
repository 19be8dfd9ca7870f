// The window's log sink: every log line of every component goes to the
// window's log area and to standard output as "[" tag "]:" message. It lives
// as long as the process, so that threads still logging after the window has
// closed print their lines and touch no freed window.
#pragma once

#include <mutex>
#include <string_view>

#include "common/log_util.h"

namespace zov::ui {

class ToolUI;

class UiLogSink : public LogSink {
 public:
  // The one sink of the process, registered with LogUtil on first use.
  static UiLogSink& install();

  // UI thread: the window whose log area receives the lines; nullptr detaches it.
  void attach(ToolUI* ui);

  void logInfo(std::string_view tag, std::string_view message) override;
  void logError(std::string_view tag, std::string_view message) override;
  void logWarning(std::string_view tag, std::string_view message) override;

 private:
  void write(std::string_view tag, std::string_view prefix, std::string_view message);
  std::mutex mutex_;
  ToolUI* ui_ = nullptr;
};

}  // namespace zov::ui
