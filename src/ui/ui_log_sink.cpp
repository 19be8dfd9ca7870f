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
  const std::string text = std::string(prefix) + std::string(message);
  {
    // The window detaches under this lock before it is destroyed.
    std::lock_guard lock(mutex_);
    if (ui_) {
      ui_->appendLog(tag, text);
      return;
    }
  }
  LogUtil::writeStdout("[" + std::string(tag) + "]:" + text + "\n");
}

}  // namespace zov::ui
