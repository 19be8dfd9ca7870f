/*
 * Keeps logged lines in memory for tests and passes them on to standard output. The three log
 * methods go through add(), and the searches work on a copy taken by lines(), so the lock is not
 * held while they run. Recording starts with the first call of instance(), so a test must call
 * that before the code it observes.
 */
#include "support/log_recorder.h"

namespace zov::test {

LogRecorder& LogRecorder::instance() {
  static LogRecorder* recorder = [] {
    auto* r = new LogRecorder();  // lives until the process ends, as the logger requires
    LogUtil::setSink(r);
    return r;
  }();
  return *recorder;
}

void LogRecorder::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::vector<std::string> LogRecorder::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogRecorder::linesStartingWith(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : lines())
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

bool LogRecorder::contains(std::string_view line) const {
  for (const std::string& l : lines())
    if (l == line) return true;
  return false;
}

std::string LogRecorder::text() const {
  std::string out;
  for (const std::string& l : lines()) out += l + "\n";
  return out;
}

void LogRecorder::add(char level, std::string_view tag, std::string_view marker, std::string_view message) {
  {
    std::lock_guard lock(mutex_);
    // The marker is printed but not recorded: an error is stored as "E tag message", without
    // "Error:".
    lines_.push_back(std::string(1, level) + " " + std::string(tag) + " " + std::string(message));
  }
  // Printed after the lock is released, so lines from several threads may print in a different
  // order than they are stored.
  LogUtil::writeStdout(std::string(tag) + "\t" + std::string(marker) + std::string(message) + "\n");
}

void LogRecorder::logInfo(std::string_view tag, std::string_view message) { add('I', tag, "", message); }
void LogRecorder::logError(std::string_view tag, std::string_view message) { add('E', tag, "Error:", message); }
void LogRecorder::logWarning(std::string_view tag, std::string_view message) { add('W', tag, "Warning:", message); }

}  // namespace zov::test
