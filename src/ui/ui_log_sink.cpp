#include "ui/ui_log_sink.h"

#include <string>

#include "ui/tool_ui.h"

namespace zov::ui {

UiLogSink& UiLogSink::install() {
  static UiLogSink* sink = [] {
    auto* created = new UiLogSink;  // never deleted: workers may log until the process ends
    LogUtil::setSink(created);
    return created;
  }();
  return *sink;
}

void UiLogSink::attach(ToolUI* ui) {
  std::lock_guard lock(mutex_);
  ui_ = ui;
}

void UiLogSink::logInfo(std::string_view tag, std::string_view message) { write(tag, "", message); }
void UiLogSink::logError(std::string_view tag, std::string_view message) { write(tag, "Error:", message); }
void UiLogSink::logWarning(std::string_view tag, std::string_view message) { write(tag, "Warning:", message); }

void UiLogSink::write(std::string_view tag, std::string_view prefix, std::string_view message) {
  const std::string line = "[" + std::string(tag) + "]:" + std::string(prefix) + std::string(message) + "\n";
  // The window detaches under this lock before it is destroyed; the line goes
  // to the log area and to standard output in the same order for every thread.
  std::lock_guard lock(mutex_);
  if (ui_) ui_->appendLogLine(line);
  LogUtil::writeStdout(line);
}

}  // namespace zov::ui
