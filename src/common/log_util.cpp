#include "common/log_util.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace zov::LogUtil {
namespace {

std::atomic<LogSink*> gSink{nullptr};

void printLine(std::string_view tag, std::string_view marker, std::string_view message) {
  std::string line;
  // The extra 2 bytes are the tab and the newline.
  line.reserve(tag.size() + marker.size() + message.size() + 2);
  line.append(tag).append("\t").append(marker).append(message).append("\n");
  writeStdout(line);
}

void writeAll(int fd, std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed or full output must not stop a conversion
    }
    data += n;
    left -= std::size_t(n);
  }
}

}  // namespace

void writeStdout(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void trace(std::string_view where, std::string_view text) {
  std::string line;
  line.reserve(where.size() + text.size() + 3);
  line.append(where).append(": ").append(text).append("\n");
  writeAll(STDERR_FILENO, line);
}

void traceError(std::string_view tag, std::string_view traceText, std::string_view message) {
  trace(tag, traceText);
  logError(tag, message);
}

void logInfo(std::string_view tag, std::string_view message) {
  if (LogSink* sink = gSink.load(std::memory_order_acquire)) return sink->logInfo(tag, message);
  printLine(tag, "", message);
}

void logError(std::string_view tag, std::string_view message) {
  if (LogSink* sink = gSink.load(std::memory_order_acquire)) return sink->logError(tag, message);
  printLine(tag, "Error:", message);
}

void logWarning(std::string_view tag, std::string_view message) {
  if (LogSink* sink = gSink.load(std::memory_order_acquire)) return sink->logWarning(tag, message);
  printLine(tag, "Warning:", message);
}

// The release store pairs with the acquire loads above: a thread that sees the pointer also sees
// the sink fully built.
void setSink(LogSink* sink) { gSink.store(sink, std::memory_order_release); }

}  // namespace zov::LogUtil
