// The log recorder of the test programs: tests read what was logged from it
// instead of capturing standard output.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/log_util.h"

namespace zov::test {

// Records every log line as "I|W|E tag message" and still prints it the way
// the logger does without a sink, so that other tests of the same process
// see their output. Installed on first use; the logger's slot is process-wide.
class LogRecorder : public LogSink {
 public:
  static LogRecorder& instance();
  void clear();
  std::vector<std::string> lines() const;
  // Lines that begin with the given prefix, e.g. "W GetMaskFrame ".
  std::vector<std::string> linesStartingWith(std::string_view prefix) const;
  bool contains(std::string_view line) const;
  // Every line, each followed by "\n", for searches across neighbouring lines.
  std::string text() const;

  void logInfo(std::string_view tag, std::string_view message) override;
  void logError(std::string_view tag, std::string_view message) override;
  void logWarning(std::string_view tag, std::string_view message) override;

 private:
  void add(char level, std::string_view tag, std::string_view marker, std::string_view message);
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace zov::test
