// The one logger. Without the window every call prints one whole line on
// standard output; once the window registers its sink, every call goes there.
#pragma once

#include <string_view>

namespace zov {

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void logInfo(std::string_view tag, std::string_view message) = 0;
  virtual void logError(std::string_view tag, std::string_view message) = 0;
  virtual void logWarning(std::string_view tag, std::string_view message) = 0;
};

namespace LogUtil {

// Callable from any thread; never throws. A line is written with one write
// call, so lines from the frame workers never mix.
void logInfo(std::string_view tag, std::string_view message);
void logError(std::string_view tag, std::string_view message);
void logWarning(std::string_view tag, std::string_view message);

// The trace of a failure: "where: text" and a line break on standard error,
// in one write. It never reaches the log or the window: it is what a step
// prints beside the reason it logs or returns, as a stack trace would be.
void trace(std::string_view where, std::string_view text);
// A failure reported both ways, once: its trace, then its error line.
void traceError(std::string_view tag, std::string_view traceText, std::string_view message);

// The window registers its sink once, before any conversion starts. The sink
// must live until the process ends.
void setSink(LogSink* sink);

// Writes text to standard output with as few write calls as the system allows.
void writeStdout(std::string_view text);

}  // namespace LogUtil
}  // namespace zov
