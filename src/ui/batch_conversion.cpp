/*
 * Lists a folder's matching entries, checks a typed path and converts files strictly one at a
 * time. The loop marks the gate busy, starts a file, then blocks until a release clears the flag
 * and supplies the verdict it counts. Flag and verdict change under one mutex, so the waiter sees
 * them together.
 */
#include "ui/batch_conversion.h"

#include <filesystem>
#include <system_error>

namespace zov::ui {
namespace fs = std::filesystem;

bool SuffixFilter::accept(std::string_view, std::string_view name) const { return name.ends_with(suffix_); }

std::optional<std::vector<std::string>> listBatchEntries(const std::string& folder, std::string_view suffix) {
  const SuffixFilter filter{std::string(suffix)};
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> entries;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    if (filter.accept(folder, it->path().filename().string())) entries.push_back(fs::absolute(it->path()).string());
  }
  // A failed increment can leave the iterator at the end, which skips the check inside the loop;
  // without this one a partial list would pass as complete.
  if (ec) return std::nullopt;
  return entries;
}

std::optional<PathAlert> checkInputPath(const std::string& pathText, bool folderMode) {
  std::error_code ec;
  // Empty text or a failed lookup gives a status that is neither file nor folder, so both end in
  // an alert.
  const fs::file_status status = pathText.empty() ? fs::file_status{} : fs::status(pathText, ec);
  if (folderMode) {
    if (fs::is_directory(status)) return std::nullopt;
    return PathAlert{"Batch processing, the path must be a directory.", "warming"};
  }
  if (fs::is_regular_file(status)) return std::nullopt;
  return PathAlert{"No batch processing, the path must be a file.", "Warning"};
}

void BatchGate::setBusy() {
  std::lock_guard lock(windowLock_);
  busy_ = true;
  delivered_ = false;
}

void BatchGate::release(bool delivered) {
  {
    std::lock_guard lock(windowLock_);
    busy_ = false;
    delivered_ = delivered;
  }
  released_.notify_all();
}

bool BatchGate::waitReleased() {
  std::unique_lock lock(windowLock_);
  released_.wait(lock, [this] { return !busy_; });
  return delivered_;
}

bool BatchGate::isBusy() const {
  std::lock_guard lock(windowLock_);
  return busy_;
}

BatchResult convertFiles(const std::vector<std::string>& files, BatchGate& gate, const BatchSteps& steps) {
  BatchResult result;
  for (std::size_t i = 0; i < files.size(); ++i) {
    steps.announce(files[i]);
    // Must come before convert: a listener may release before convert returns, and setting the
    // flag afterwards would undo that release and leave the wait below hanging.
    gate.setBusy();
    FileStart start;
    try {
      start = steps.convert(files[i], i + 1 == files.size());
    } catch (...) {
      gate.release(false);  // the run reports it; no later batch may find the flag set
      throw;
    }
    if (start == FileStart::kStopped) {
      gate.release(false);
      result.stopped = true;
      break;
    }
    if (gate.waitReleased()) ++result.delivered;
    else ++result.failed;
  }
  return result;
}

}  // namespace zov::ui
