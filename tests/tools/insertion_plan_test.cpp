// Layout and chunk offsets of the output, on movie boxes built here and on
// layouts described by their headers alone, so that media data of more than
// 4 GiB needs no file.
#include "insertion_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "box_header.h"
#include "movie_box.h"

namespace zov::mp4edit {
namespace {

// Wraps content in an 8-byte header whose size field counts the header too, so nested calls give
// each enclosing box the right size without further bookkeeping.
std::string box(const std::string& type, const std::string& content) {
  std::string out;
  appendBoxHeader(out, type, content.size() + 8, 8);
  return out + content;
}

// Builds a chunk offset table: four zero bytes for version and flags, the entry count, then the
// entries. The narrow form casts to 32 bits, so callers must pass offsets below 2^32 when wide is
// false.
std::string offsetTable(bool wide, const std::vector<std::uint64_t>& offsets) {
  std::string content;
  appendBe32(content, 0);
  appendBe32(content, std::uint32_t(offsets.size()));
  for (const std::uint64_t o : offsets) {
    if (wide) {
      appendBe64(content, o);
    } else {
      appendBe32(content, std::uint32_t(o));
    }
  }
  return box(wide ? "co64" : "stco", content);
}

// Nests the table as deep as a real track does, trak > mdia > minf > stbl, with a neighbour on
// both sides. Each neighbour has its own filler byte, so a box that is lost, moved or altered
// shows up when the whole movie box is compared byte for byte.
std::string track(const std::string& table) {
  const std::string stbl =
      box("stbl", box("stsd", std::string(16, '\x01')) + table + box("stsz", std::string(12, '\x02')));
  return box("trak", box("tkhd", std::string(84, '\x03')) +
                         box("mdia", box("mdhd", std::string(24, '\x04')) + box("minf", box("vmhd", "x") + stbl)));
}

// Describes a box without having its bytes, which is how an "mdat" of over 4 GiB costs nothing.
// The size comes before the header size here, the reverse of the order in BoxHeader.
BoxHeader header(const std::string& type, std::uint64_t offset, std::uint64_t size, std::uint64_t headerSize = 8,
                 bool extendsToEnd = false) {
  return BoxHeader{type, offset, headerSize, size, extendsToEnd};
}

MovieBox parseOrDie(const std::string& bytes) {
  auto movie = MovieBox::parse(bytes);
  EXPECT_TRUE(movie.ok()) << movie.error().text;
  return std::move(movie.value());
}

// Holds copies of the offsets, so the result outlives the local MovieBox the tables are read from.
struct TableView {
  bool wide;
  std::vector<std::uint64_t> offsets;
};

// What a reader of the written movie box finds.
std::vector<TableView> tablesAfterWriting(const MovieBox& movie) {
  const std::string bytes = movie.serialize();
  // The layout is computed from size() before anything is written. If it differed from the written
  // length, each box after the movie box would land at a place other than planned.
  EXPECT_EQ(bytes.size(), movie.size());
  MovieBox reread = parseOrDie(bytes);
  std::vector<TableView> views;
  for (const ChunkOffsetTable* t : reread.chunkOffsetTables()) views.push_back({t->wide, t->offsets});
  return views;
}

// The movie box is 811 bytes and one table must grow by 4, so the media data moves by 815 + 100 =
// 915 bytes. The second track's offset 4294967040 becomes 4294967955, past the 32-bit limit of
// 4294967295, while the first track's 1000 becomes 1915 and stays narrow.
TEST(InsertionPlan, WidensOnlyTheTablesWhoseOffsetsOutgrow32Bits) {
  const std::uint64_t mdatSize = (std::uint64_t(1) << 32) + 1000;  // 64-bit size field
  // Only 255 below the largest 32-bit value, so even a short move overflows it, yet it still lies
  // inside the media data.
  const std::uint64_t nearLimit = 0xFFFFFF00u;
  const std::string moovBytes =
      box("moov", box("mvhd", std::string(100, '\x05')) + track(offsetTable(false, {40, 1000})) +
                      track(offsetTable(false, {nearLimit})) + track(offsetTable(true, {2000})));
  const std::vector<BoxHeader> input = {header("ftyp", 0, 24), header("mdat", 24, mdatSize, 16),
                                        header("moov", 24 + mdatSize, moovBytes.size())};
  MovieBox movie = parseOrDie(moovBytes);

  // The arguments are the input layout, the index of the movie box in it, the parsed movie box,
  // the new box's size and its position. The plan also updates the offsets held in the movie box,
  // which is why it is read back below.
  auto plan = planInsertion(input, 2, movie, 100, 3);
  ASSERT_TRUE(plan.ok()) << plan.error().text;

  ASSERT_EQ(plan->boxes.size(), 4u);
  EXPECT_EQ(plan->boxes[1].source, PlannedBox::Source::Movie);
  EXPECT_EQ(plan->boxes[2].source, PlannedBox::Source::NewBox);
  const PlannedBox& mdat = plan->boxes[3];
  EXPECT_EQ(mdat.inputIndex, 1u);
  // Widening feeds back into the layout: the 4 extra bytes push the media data further, and the
  // offsets must include them.
  EXPECT_EQ(movie.size(), moovBytes.size() + 4);  // one entry grew from 4 to 8 bytes
  EXPECT_EQ(mdat.offset, 24 + movie.size() + 100);
  EXPECT_EQ(plan->outputSize, mdat.offset + mdatSize);

  // Input offsets count from the start of the file, so adding the distance the "mdat" box
  // travelled (its old start was 24) gives the new ones.
  const std::uint64_t moved = mdat.offset - 24;
  const std::vector<TableView> tables = tablesAfterWriting(movie);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_FALSE(tables[0].wide);
  EXPECT_EQ(tables[0].offsets, (std::vector<std::uint64_t>{40 + moved, 1000 + moved}));
  EXPECT_TRUE(tables[1].wide);
  EXPECT_EQ(tables[1].offsets, (std::vector<std::uint64_t>{nearLimit + moved}));
  EXPECT_TRUE(tables[2].wide);  // a 64-bit table is never narrowed
  EXPECT_EQ(tables[2].offsets, (std::vector<std::uint64_t>{2000 + moved}));
}

// Both "mdat" boxes go to the end, but the 8-byte "free" box between them moves ahead of both. A
// goes from 24 to 586, a distance of 562, and B from 132 to 686, a distance of 554. One shift for
// the whole file would therefore break one of the two tracks.
TEST(InsertionPlan, MovesEachMediaDataBoxByItsOwnDistance) {
  // ftyp | mdat A | free | mdat B | moov | skip running to the end of the file
  const std::uint64_t a = 24, b = a + 100 + 8;
  const std::uint64_t moovAt = b + 200;
  const std::string moovBytes =
      box("moov", track(offsetTable(false, {a + 8, a + 50})) +
                      track(offsetTable(false, {b + 8, moovAt /* empty chunk at B's end */})));
  const std::vector<BoxHeader> input = {header("ftyp", 0, 24),
                                        header("mdat", a, 100),
                                        header("free", a + 100, 8),
                                        header("mdat", b, 200),
                                        header("moov", moovAt, moovBytes.size()),
                                        header("skip", moovAt + moovBytes.size(), 50, 8, true)};
  MovieBox movie = parseOrDie(moovBytes);
  EXPECT_EQ(movie.serialize(), moovBytes);  // untouched, it writes back byte for byte

  // Without a position the new box comes after the other boxes, here after "skip", and still
  // before the media data.
  auto plan = planInsertion(input, 4, movie, 30, std::nullopt);
  ASSERT_TRUE(plan.ok()) << plan.error().text;

  // ftyp, free, moov, skip, new box, mdat A, mdat B
  ASSERT_EQ(plan->boxes.size(), 7u);
  // Input indices 1 and 3 are missing from this list because they are the two "mdat" boxes,
  // checked separately at the end of the plan.
  const std::vector<std::size_t> order = {0, 2, 4, 5};
  for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(plan->boxes[k].inputIndex, order[k]) << k;
  EXPECT_EQ(plan->boxes[4].source, PlannedBox::Source::NewBox);
  const PlannedBox& skip = plan->boxes[3];
  EXPECT_TRUE(skip.rewriteHeader);  // no longer the last box, so it needs its real size
  EXPECT_EQ(skip.size, 50u);
  const PlannedBox& mdatA = plan->boxes[5];
  const PlannedBox& mdatB = plan->boxes[6];
  EXPECT_EQ(mdatA.offset, 24 + 8 + moovBytes.size() + 50 + 30);
  EXPECT_EQ(mdatB.offset, mdatA.offset + 100);

  const std::vector<TableView> tables = tablesAfterWriting(movie);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].offsets, (std::vector<std::uint64_t>{mdatA.offset + 8, mdatA.offset + 50}));
  // The empty chunk's offset 332 is both the end of B and the start of "moov". It must follow B,
  // so it becomes 686 + 200 = 886.
  EXPECT_EQ(tables[1].offsets, (std::vector<std::uint64_t>{mdatB.offset + 8, mdatB.offset + 200}));
}

// Offset 144 falls 20 bytes into "moov", which starts at 124, and 2^31 lies far past the end of
// the file. Neither belongs to a media data box, so there is no distance to move it by and the
// plan must fail.
TEST(InsertionPlan, RefusesChunkOffsetsOutsideTheMediaData) {
  for (const std::uint64_t stray : {std::uint64_t(24 + 100 + 20), std::uint64_t(1) << 31}) {  // into moov; past the end
    // The first track's offset 32 is valid, so the error has to come from the second one, and
    // "track 2" shows that tracks are counted from 1.
    const std::string moovBytes = box("moov", track(offsetTable(false, {32})) + track(offsetTable(false, {stray})));
    const std::vector<BoxHeader> input = {header("ftyp", 0, 24), header("mdat", 24, 100),
                                          header("moov", 124, moovBytes.size())};
    MovieBox movie = parseOrDie(moovBytes);
    auto plan = planInsertion(input, 2, movie, 30, 3);
    ASSERT_FALSE(plan.ok()) << stray;
    EXPECT_NE(plan.error().text.find("track 2"), std::string::npos) << plan.error().text;
  }
}

TEST(MovieBox, RefusesTablesThatClaimMoreEntriesThanTheyHold) {
  std::string table = offsetTable(false, {1, 2});
  // The count fills bytes 12 to 15 of the table: 8 bytes of box header and 4 of version and flags
  // come before it. Three entries would need 12 bytes, but only 8 follow.
  table[15] = 3;  // entry count 3, bytes for 2
  const auto movie = MovieBox::parse(box("moov", track(table)));
  ASSERT_FALSE(movie.ok());
  EXPECT_NE(movie.error().text.find("truncated 'stco' box of track 1"), std::string::npos) << movie.error().text;
}

}  // namespace
}  // namespace zov::mp4edit
