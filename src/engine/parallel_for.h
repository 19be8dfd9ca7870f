// A short-lived pool for independent per-file work on the conversion thread
// (decoding mask frames while measuring, scaling frames while resizing).
#pragma once

#include <cstddef>
#include <functional>

namespace zov {

// How many threads each kind of the engine's work runs on. Packing the frames
// has its own AnimTool::kWorkers (eight) workers, each with a fixed range.
//
// Measuring the mask frames: the processor's threads, at most 8.
unsigned defaultParallelism();
// Compatibility resizing: every processor thread. A streamed image holds about
// 1 MB, and nothing else of the conversion runs while the frames are scaled.
unsigned resizingParallelism();

// Calls body(i) for every i in [0, count) on up to `threads` threads, the
// calling one included; indices are claimed in ascending order, so when body
// stops early (returns false), every index below the last claimed one has
// been run. Returns when all calls have ended. An exception thrown by body is
// rethrown here after the join: the one of the lowest index.
void parallelFor(std::size_t count, unsigned threads, const std::function<bool(std::size_t)>& body);

}  // namespace zov
