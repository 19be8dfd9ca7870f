// The movie box ("moov") held in memory, opened only as deep as its chunk
// offset tables: moov > trak > mdia > minf > stbl > stco / co64. Every other
// box inside it is kept as the bytes it came with, so writing the movie back
// changes nothing but the tables and the sizes of the boxes around them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace zov::mp4edit {

// One "stco" (32-bit entries) or "co64" (64-bit entries): the file offset of
// every chunk of samples of one track.
struct ChunkOffsetTable {
  std::uint32_t versionAndFlags = 0;
  bool wide = false;  // written as "co64"
  std::vector<std::uint64_t> offsets;
  std::string trailing;  // bytes after the last entry, kept as found
  int track = 0;         // 1-based position of its "trak" in the movie, for messages
};

struct Box {
  std::string type;
  bool largeHeader = false;  // came with the 64-bit size field; keeps it
  bool isContainer = false;
  std::string payload;                           // content of a box not looked into
  std::vector<Box> children;                     // content of a container
  std::optional<ChunkOffsetTable> chunkOffsets;  // content of "stco" / "co64"
};

class MovieBox {
 public:
  // `bytes` is the whole "moov" box, header included.
  static Result<MovieBox> parse(std::string bytes);

  // The tables of all tracks, in file order; changes go into the movie.
  std::vector<ChunkOffsetTable*> chunkOffsetTables();

  // The size of the box as serialize() writes it.
  std::uint64_t size() const;
  std::string serialize() const;

 private:
  explicit MovieBox(Box root) : root_(std::move(root)) {}
  Box root_;
};

}  // namespace zov::mp4edit
