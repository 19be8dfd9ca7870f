// The bytes of decoded pictures that the threads of the process hold at once.
// Frame workers, the compatibility resizer and the mask measuring each ask
// for the bytes of the pictures they are about to decode and give them back
// when those pictures are gone; a thread waits while the others hold the
// budget, so memory stays bounded however many threads run. One request
// larger than the whole budget still runs, alone, so that every frame makes
// progress. A thread holds at most one lease at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zov {

class PictureBudget {
 public:
  // What the process budget allows: pictures in flight across all threads.
  static constexpr std::uint64_t kProcessLimitBytes = std::uint64_t(64) << 20;

  explicit PictureBudget(std::uint64_t limitBytes) : limit_(limitBytes) {}
  PictureBudget(const PictureBudget&) = delete;
  PictureBudget& operator=(const PictureBudget&) = delete;

  // Bytes granted to one thread; given back when the lease ends.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
    Lease& operator=(Lease&& other) noexcept;
    ~Lease() { release(); }
    // Gives back all but `bytes`; the lease stays held (no-op when it holds less).
    void shrinkTo(std::uint64_t bytes);
    // Gives everything back and ends the lease.
    void release();
    std::uint64_t bytes() const { return budget_ ? bytes_ : 0; }

   private:
    friend class PictureBudget;
    Lease(PictureBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    PictureBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
  };

  // Blocks until the bytes fit beside what the other leases hold, or until
  // no other lease is held.
  Lease acquire(std::uint64_t bytes);
  std::uint64_t inUse() const;

  // The one budget of the process.
  static PictureBudget& process();

 private:
  void giveBack(std::uint64_t bytes);

  const std::uint64_t limit_;
  mutable std::mutex lock_;
  std::condition_variable freed_;
  std::uint64_t used_ = 0;
  int holders_ = 0;
};

}  // namespace zov
