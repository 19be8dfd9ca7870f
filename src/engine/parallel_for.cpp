/*
 * Threads share one atomic counter: short-lived helpers and the caller run the same loop, each
 * claiming the next index until none is left or a body returns false.
 */
#include "engine/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zov {

// hardware_concurrency may return 0 when the count is unknown; the lower bound makes that 1.
unsigned defaultParallelism() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

unsigned resizingParallelism() { return std::max(1u, std::thread::hardware_concurrency()); }

void parallelFor(std::size_t count, unsigned threads, const std::function<bool(std::size_t)>& body) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex errorLock;
  std::exception_ptr firstError;
  std::size_t firstErrorIndex = count;

  auto work = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      try {
        if (!body(i)) stop = true;
      } catch (...) {
        std::lock_guard lock(errorLock);
        // An exception does not set stop, so later indices still run; if 7 throws, then 3, then 5,
        // the one from 3 is kept.
        if (i < firstErrorIndex) {
          firstErrorIndex = i;
          firstError = std::current_exception();
        }
      }
    }
  };

  // The caller is one of the threads: 8 threads for 3 items give min(7, 2) = 2 helpers. The count
  // test keeps 0 - 1 from wrapping.
  const std::size_t helpers = std::min<std::size_t>(threads > 1 ? threads - 1 : 0, count > 0 ? count - 1 : 0);
  std::vector<std::jthread> pool;
  pool.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers; the calling thread still does all that is left
    }
  }
  work();
  // Must precede the read of firstError, which takes no lock.
  pool.clear();  // joins
  if (firstError) std::rethrow_exception(firstError);
}

}  // namespace zov
