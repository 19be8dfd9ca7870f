// Where every box of the output goes, and the chunk offsets that follow from
// it. The output holds the input's top-level boxes other than "mdat" in their
// order, the new box at the requested index of that list, and then the media
// data: the movie box comes before the data it describes, so a player can
// start before the whole file has arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "box_header.h"
#include "common/result.h"
#include "movie_box.h"

namespace zov::mp4edit {

struct PlannedBox {
  enum class Source { InputBox, Movie, NewBox };
  Source source = Source::InputBox;
  std::size_t inputIndex = 0;    // InputBox and Movie: index in the input's list
  std::uint64_t offset = 0;      // start in the output
  std::uint64_t size = 0;        // bytes in the output
  std::uint64_t headerSize = 0;  // InputBox: header bytes in the output
  bool rewriteHeader = false;    // InputBox: write a fresh header instead of the input's
};

struct InsertionPlan {
  std::vector<PlannedBox> boxes;
  std::uint64_t outputSize = 0;
};

// Lays out the output and rewrites every chunk offset table of `movie` (the
// parsed box inputBoxes[movieIndex]) for it. `position` absent, or past the
// end of the list, appends the new box after the last box that is not media
// data. A table switches to 64-bit entries only when one of its offsets no
// longer fits 32 bits; a 64-bit table stays one. Fails when a chunk offset
// points into no box whose bytes are copied unchanged.
Result<InsertionPlan> planInsertion(const std::vector<BoxHeader>& inputBoxes, std::size_t movieIndex, MovieBox& movie,
                                    std::uint64_t newBoxSize, std::optional<std::size_t> position);

}  // namespace zov::mp4edit
