// Batch conversion: which files of a folder a batch takes, the path check made
// before any run, and the loop that converts the files one after another.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zov::ui {

// Accepts a folder entry whose name ends with the suffix, character for
// character: "clip.SVGA" is not taken by ".svga".
class SuffixFilter {
 public:
  explicit SuffixFilter(std::string suffix) : suffix_(std::move(suffix)) {}
  bool accept(std::string_view folder, std::string_view name) const;

 private:
  std::string suffix_;
};

// The absolute paths of the folder's entries that the filter accepts, folders
// included, in the order the file system lists them (not sorted, not
// recursive). Nothing when the folder cannot be listed.
std::optional<std::vector<std::string>> listBatchEntries(const std::string& folder, std::string_view suffix);

struct PathAlert {
  std::string message;
  std::string title;
  bool operator==(const PathAlert&) const = default;
};

// The check made before a run converts anything. The path is taken as typed,
// relative to the working folder; folderMode is the panel's batch flag, and
// always on for PNG frames. Nothing when the run may go on.
std::optional<PathAlert> checkInputPath(const std::string& pathText, bool folderMode);

// The window's busy flag under its lock: the batch loop sets it before each
// file, and the file's listener clears it; release also says whether the file
// was delivered. A release that comes before the wait is not lost.
class BatchGate {
 public:
  void setBusy();
  void release(bool delivered);
  // Waits while busy; returns what the release said.
  bool waitReleased();
  bool isBusy() const;

 private:
  mutable std::mutex windowLock_;
  std::condition_variable released_;
  bool busy_ = false;
  bool delivered_ = false;
};

// How one file's conversion began: started, so its listener releases the
// gate later, or stopped before the engine started, so nothing will.
enum class FileStart { kStarted, kStopped };

struct BatchResult {
  int delivered = 0;
  int failed = 0;
  bool stopped = false;  // a file stopped before its engine started; the files after it were not tried
  bool everyFileDelivered() const { return !stopped && failed == 0; }
};

struct BatchSteps {
  std::function<void(const std::string& file)> announce;  // before each file: its log line and status text
  std::function<FileStart(const std::string& file, bool isLast)> convert;
};

// Converts the files in order, each only after the previous one was released.
// A failed file is counted and the loop goes on; a file that stops before its
// engine starts ends the loop, since the same texts and rows would stop every
// file after it.
BatchResult convertFiles(const std::vector<std::string>& files, BatchGate& gate, const BatchSteps& steps);

}  // namespace zov::ui
