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

// The output's boxes in order: the input's boxes other than media data, the
// new box at `position` among them, then the media data.
std::vector<PlannedBox> orderBoxes(const std::vector<BoxHeader>& inputBoxes, std::size_t movieIndex,
                                   std::uint64_t newBoxSize, std::optional<std::size_t> position) {
  std::vector<PlannedBox> boxes;
  for (std::size_t i = 0; i < inputBoxes.size(); ++i) {
    if (inputBoxes[i].type == "mdat") continue;
    PlannedBox box;
    box.source = i == movieIndex ? PlannedBox::Source::Movie : PlannedBox::Source::InputBox;
    box.inputIndex = i;
    boxes.push_back(box);
  }
  const std::size_t insertAt = std::min(position.value_or(boxes.size()), boxes.size());
  PlannedBox newBox;
  newBox.source = PlannedBox::Source::NewBox;
  newBox.size = newBoxSize;
  boxes.insert(boxes.begin() + std::ptrdiff_t(insertAt), newBox);
  for (std::size_t i = 0; i < inputBoxes.size(); ++i) {
    if (inputBoxes[i].type != "mdat") continue;
    PlannedBox box;
    box.inputIndex = i;
    boxes.push_back(box);
  }
  return boxes;
}

// Gives every box copied from the input its header and size in the output.
// Returns, per input box, its index in `boxes` (kNone for none).
std::vector<std::size_t> sizeCopiedBoxes(std::vector<PlannedBox>& boxes, const std::vector<BoxHeader>& inputBoxes) {
  std::vector<std::size_t> plannedIndexOf(inputBoxes.size(), kNone);
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    PlannedBox& box = boxes[k];
    if (box.source == PlannedBox::Source::NewBox) continue;
    plannedIndexOf[box.inputIndex] = k;
    if (box.source != PlannedBox::Source::InputBox) continue;
    const BoxHeader& in = inputBoxes[box.inputIndex];
    box.headerSize = in.headerSize;
    // "Runs to the end of the file" stays true only for the last box.
    if (in.extendsToEnd && k + 1 != boxes.size()) {
      box.rewriteHeader = true;
      box.headerSize = headerSizeFor(in.payloadSize());
    }
    box.size = box.headerSize + in.payloadSize();
  }
  return plannedIndexOf;
}

// Every chunk of the movie's tables, with the input box that holds it and
// its offset in the input.
struct ChunkMap {
  std::vector<ChunkOffsetTable*> tables;
  std::vector<std::vector<std::size_t>> holders;     // per table and chunk: index in the input's boxes
  std::vector<std::vector<std::uint64_t>> original;  // per table and chunk: offset in the input
};

Result<ChunkMap> mapChunks(const std::vector<BoxHeader>& inputBoxes, std::size_t movieIndex, MovieBox& movie) {
  ChunkMap map;
  map.tables = movie.chunkOffsetTables();
  map.holders.resize(map.tables.size());
  for (std::size_t t = 0; t < map.tables.size(); ++t) {
    map.holders[t].reserve(map.tables[t]->offsets.size());
    for (const std::uint64_t offset : map.tables[t]->offsets) {
      const std::size_t holder = boxHolding(inputBoxes, movieIndex, offset);
      if (holder == kNone || holder == movieIndex) {
        return Error{"chunk offset " + std::to_string(offset) + " of track " + std::to_string(map.tables[t]->track) +
                     " points outside the media data"};
      }
      map.holders[t].push_back(holder);
    }
  }
  map.original.resize(map.tables.size());
  for (std::size_t t = 0; t < map.tables.size(); ++t) map.original[t] = map.tables[t]->offsets;
  return map;
}

// Places the boxes one after another, the movie box at its present size.
void placeBoxes(InsertionPlan& plan, const MovieBox& movie) {
  std::uint64_t offset = 0;
  for (PlannedBox& box : plan.boxes) {
    if (box.source == PlannedBox::Source::Movie) box.size = movie.size();
    box.offset = offset;
    offset += box.size;
  }
  plan.outputSize = offset;
}

// Rewrites every chunk offset for the boxes' places. True when a table had to
// widen to 64-bit entries, which makes the movie box larger.
bool moveChunks(ChunkMap& chunks, const std::vector<BoxHeader>& inputBoxes, const InsertionPlan& plan,
                const std::vector<std::size_t>& plannedIndexOf) {
  bool widened = false;
  for (std::size_t t = 0; t < chunks.tables.size(); ++t) {
    ChunkOffsetTable& table = *chunks.tables[t];
    for (std::size_t j = 0; j < table.offsets.size(); ++j) {
      const BoxHeader& in = inputBoxes[chunks.holders[t][j]];
      const PlannedBox& out = plan.boxes[plannedIndexOf[chunks.holders[t][j]]];
      // Unsigned wrap-around keeps this exact even for an offset that
      // points into a header which changed length.
      const std::uint64_t moved = chunks.original[t][j] - in.payloadOffset() + out.offset + out.headerSize;
      table.offsets[j] = moved;
      if (!table.wide && moved > std::numeric_limits<std::uint32_t>::max()) {
        table.wide = true;
        widened = true;
      }
    }
  }
  return widened;
}

}  // namespace

Result<InsertionPlan> planInsertion(const std::vector<BoxHeader>& inputBoxes, std::size_t movieIndex, MovieBox& movie,
                                    std::uint64_t newBoxSize, std::optional<std::size_t> position) {
  InsertionPlan plan;
  plan.boxes = orderBoxes(inputBoxes, movieIndex, newBoxSize, position);
  const std::vector<std::size_t> plannedIndexOf = sizeCopiedBoxes(plan.boxes, inputBoxes);
  Result<ChunkMap> chunks = mapChunks(inputBoxes, movieIndex, movie);
  if (!chunks.ok()) return chunks.error();
  // Widening a table grows the movie box and so moves all the data behind it;
  // repeat until no further table has to widen. Tables only ever widen, so
  // this ends after at most one round per table.
  do {
    placeBoxes(plan, movie);
  } while (moveChunks(*chunks, inputBoxes, plan, plannedIndexOf));
  return plan;
}

}  // namespace zov::mp4edit
