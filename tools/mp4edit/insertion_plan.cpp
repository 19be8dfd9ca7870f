#include "insertion_plan.h"

#include <algorithm>
#include <limits>
#include <string>

namespace zov::mp4edit {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The input box whose bytes hold `offset`. A chunk at the very end of a box
// (an empty one) is taken to belong to the box it ends rather than to the
// movie box that may follow, or to the last box at the end of the file.
std::size_t boxHolding(const std::vector<BoxHeader>& boxes, std::size_t movieIndex, std::uint64_t offset) {
  const auto after = std::upper_bound(boxes.begin(), boxes.end(), offset,
                                      [](std::uint64_t value, const BoxHeader& b) { return value < b.offset; });
  if (after == boxes.begin()) return kNone;
  std::size_t index = std::size_t(after - boxes.begin()) - 1;
  if (offset >= boxes[index].end()) return offset == boxes[index].end() ? index : kNone;
  if (index == movieIndex && offset == boxes[index].offset && index > 0) return index - 1;
  return index;
}

}  // namespace

Result<InsertionPlan> planInsertion(const std::vector<BoxHeader>& inputBoxes, std::size_t movieIndex, MovieBox& movie,
                                    std::uint64_t newBoxSize, std::optional<std::size_t> position) {
  InsertionPlan plan;
  std::vector<std::size_t> plannedIndexOf(inputBoxes.size(), kNone);
  for (std::size_t i = 0; i < inputBoxes.size(); ++i) {
    if (inputBoxes[i].type == "mdat") continue;
    PlannedBox box;
    box.source = i == movieIndex ? PlannedBox::Source::Movie : PlannedBox::Source::InputBox;
    box.inputIndex = i;
    plan.boxes.push_back(box);
  }
  const std::size_t insertAt = std::min(position.value_or(plan.boxes.size()), plan.boxes.size());
  PlannedBox newBox;
  newBox.source = PlannedBox::Source::NewBox;
  newBox.size = newBoxSize;
  plan.boxes.insert(plan.boxes.begin() + std::ptrdiff_t(insertAt), newBox);
  for (std::size_t i = 0; i < inputBoxes.size(); ++i) {
    if (inputBoxes[i].type != "mdat") continue;
    PlannedBox box;
    box.inputIndex = i;
    plan.boxes.push_back(box);
  }

  for (std::size_t k = 0; k < plan.boxes.size(); ++k) {
    PlannedBox& box = plan.boxes[k];
    if (box.source == PlannedBox::Source::NewBox) continue;
    plannedIndexOf[box.inputIndex] = k;
    if (box.source != PlannedBox::Source::InputBox) continue;
    const BoxHeader& in = inputBoxes[box.inputIndex];
    box.headerSize = in.headerSize;
    // "Runs to the end of the file" stays true only for the last box.
    if (in.extendsToEnd && k + 1 != plan.boxes.size()) {
      box.rewriteHeader = true;
      box.headerSize = headerSizeFor(in.payloadSize());
    }
    box.size = box.headerSize + in.payloadSize();
  }

  std::vector<ChunkOffsetTable*> tables = movie.chunkOffsetTables();
  std::vector<std::vector<std::size_t>> holders(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    holders[t].reserve(tables[t]->offsets.size());
    for (const std::uint64_t offset : tables[t]->offsets) {
      const std::size_t holder = boxHolding(inputBoxes, movieIndex, offset);
      if (holder == kNone || holder == movieIndex) {
        return Error{"chunk offset " + std::to_string(offset) + " of track " + std::to_string(tables[t]->track) +
                     " points outside the media data"};
      }
      holders[t].push_back(holder);
    }
  }
  std::vector<std::vector<std::uint64_t>> original(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) original[t] = tables[t]->offsets;

  // Widening a table grows the movie box and so moves all the data behind it;
  // repeat until no further table has to widen. Tables only ever widen, so
  // this ends after at most one round per table.
  for (;;) {
    std::uint64_t offset = 0;
    for (PlannedBox& box : plan.boxes) {
      if (box.source == PlannedBox::Source::Movie) box.size = movie.size();
      box.offset = offset;
      offset += box.size;
    }
    plan.outputSize = offset;

    bool widened = false;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      ChunkOffsetTable& table = *tables[t];
      for (std::size_t j = 0; j < table.offsets.size(); ++j) {
        const BoxHeader& in = inputBoxes[holders[t][j]];
        const PlannedBox& out = plan.boxes[plannedIndexOf[holders[t][j]]];
        // Unsigned wrap-around keeps this exact even for an offset that
        // points into a header which changed length.
        const std::uint64_t moved = original[t][j] - in.payloadOffset() + out.offset + out.headerSize;
        table.offsets[j] = moved;
        if (!table.wide && moved > std::numeric_limits<std::uint32_t>::max()) {
          table.wide = true;
          widened = true;
        }
      }
    }
    if (!widened) break;
  }
  return plan;
}

}  // namespace zov::mp4edit
