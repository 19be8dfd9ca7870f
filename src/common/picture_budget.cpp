#include "common/picture_budget.h"

#include <malloc.h>

namespace zov {

PictureBudget::Lease& PictureBudget::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = other.budget_;
    bytes_ = other.bytes_;
    other.budget_ = nullptr;
  }
  return *this;
}

void PictureBudget::Lease::shrinkTo(std::uint64_t bytes) {
  if (!budget_ || bytes >= bytes_) return;
  std::lock_guard guard(budget_->lock_);
  budget_->used_ -= bytes_ - bytes;
  bytes_ = bytes;
  budget_->freed_.notify_all();
}

void PictureBudget::Lease::release() {
  if (!budget_) return;
  budget_->giveBack(bytes_);
  budget_ = nullptr;
  bytes_ = 0;
}

PictureBudget::Lease PictureBudget::acquire(std::uint64_t bytes) {
  std::unique_lock guard(lock_);
  freed_.wait(guard, [&] { return holders_ == 0 || (used_ <= limit_ && bytes <= limit_ - used_); });
  used_ += bytes;
  ++holders_;
  return Lease(this, bytes);
}

void PictureBudget::giveBack(std::uint64_t bytes) {
  std::lock_guard guard(lock_);
  used_ -= bytes;
  --holders_;
  freed_.notify_all();
}

std::uint64_t PictureBudget::inUse() const {
  std::lock_guard guard(lock_);
  return used_;
}

PictureBudget& PictureBudget::process() {
  static PictureBudget budget = [] {
    // Pictures go back to the system when freed. Otherwise the allocator
    // raises its threshold after the first large free and keeps later
    // pictures in per-thread heaps, each holding its own high-water mark,
    // and the budget would bound nothing.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    return PictureBudget(kProcessLimitBytes);
  }();
  return budget;
}

}  // namespace zov
