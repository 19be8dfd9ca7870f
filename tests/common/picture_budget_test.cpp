/*
 * Tests a byte budget shared between threads: acquire hands out a Lease that holds bytes, and the
 * bytes return when the lease ends. One test follows the count on a single thread, the other lets
 * eight threads compete.
 */
#include "common/picture_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zov {
namespace {

TEST(PictureBudget, LeasesGiveTheirBytesBackAndARequestOverTheLimitRunsAlone) {
  PictureBudget budget(64);
  {
    PictureBudget::Lease big = budget.acquire(100);  // nothing else is held: it runs
    EXPECT_EQ(budget.inUse(), 100u);
    big.shrinkTo(40);
    EXPECT_EQ(budget.inUse(), 40u);
    // The moved-from lease must give nothing back, or the 40 bytes would be returned twice when
    // the block ends.
    PictureBudget::Lease moved = std::move(big);
    EXPECT_EQ(moved.bytes(), 40u);
    PictureBudget::Lease second = budget.acquire(24);  // 40 + 24 fits exactly
    EXPECT_EQ(budget.inUse(), 64u);
  }
  EXPECT_EQ(budget.inUse(), 0u);
}

TEST(PictureBudget, ThreadsNeverHoldMoreThanTheLimitTogether) {
  PictureBudget budget(64);
  std::atomic<int> holders{0}, most{0};
  std::atomic<std::uint64_t> mostBytes{0};
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const PictureBudget::Lease lease = budget.acquire(30);  // two fit, three do not
        const int now = ++holders;
        // Raised only upward, atomically: a lower value from another thread never hides a breach.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        const std::uint64_t bytes = budget.inUse();
        for (std::uint64_t seen = mostBytes; bytes > seen && !mostBytes.compare_exchange_weak(seen, bytes);) {
        }
        std::this_thread::yield();
        // Counted down while the lease is still held, so holders cannot include a thread whose
        // bytes have already passed to another.
        --holders;
      }
    });
  // Destroying a jthread joins it, so the counters are final from here on.
  threads.clear();
  EXPECT_LE(most.load(), 2);
  EXPECT_LE(mostBytes.load(), 64u);
  EXPECT_EQ(budget.inUse(), 0u);
}

}  // namespace
}  // namespace zov
