// mp4edit, run as a program on MP4 files made by ffmpeg at test time.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tool_run.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;

std::string mp4editPath() { return buildDir() + "/mac/mp4edit"; }

// A reading of the top-level boxes that shares nothing with mp4edit's own.
struct TopBox {
  std::string type;
  // Where the box header starts, counted from the start of the file.
  std::uint64_t offset;
  // Header included, with the special size values 0 and 1 already resolved by topBoxes.
  std::uint64_t size;
};

// Reads n bytes as a big-endian number, so 00 00 01 02 gives 258. The caller keeps at + n within
// the string and n at 8 or less. The cast to uint8_t matters where char is signed: a byte of 0xFF
// would otherwise widen to all ones and spoil the higher bits.
std::uint64_t be(const std::string& bytes, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | std::uint8_t(bytes[at + std::size_t(i)]);
  return v;
}

// Walks from header to header by adding each size to the offset and never looks inside a box.
// Offsets in the result refer to the string passed in, so they hold only while its length and
// layout stay the same.
std::vector<TopBox> topBoxes(const std::string& bytes) {
  std::vector<TopBox> boxes;
  std::uint64_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = be(bytes, at, 4);
    // A 32-bit size of 1 means that the real size is the 64-bit number after the type.
    if (size == 1) size = be(bytes, at + 8, 8);
    // A size of 0 means that the box runs to the end of the file. Turning it into a real size
    // makes the walk end exactly at bytes.size().
    if (size == 0) size = bytes.size() - at;
    boxes.push_back({bytes.substr(at + 4, 4), at, size});
    // A box smaller than its own 8-byte header would send the walk into the middle of that header.
    // Stopping leaves `at` short of the end, so the check below reports it.
    if (size < 8) break;
    at += size;
  }
  // Fails both for stray bytes after the last box and for a last box that claims more than the
  // file holds.
  EXPECT_EQ(at, bytes.size()) << "top-level boxes do not tile the file";
  return boxes;
}

std::vector<std::string> typesOf(const std::vector<TopBox>& boxes) {
  std::vector<std::string> types;
  for (const TopBox& b : boxes) types.push_back(b.type);
  return types;
}

// Decodes the file and returns a checksum line per frame, so equal texts mean equal frames and
// timing. "-map 0" takes in every stream; by default ffmpeg would choose one of each kind.
// Standard error must be empty too, since ffmpeg can report damaged data and still exit with 0.
std::string framemd5(const std::string& file) {
  const ToolRun run = runTool({"ffmpeg", "-v", "error", "-i", file, "-map", "0", "-f", "framemd5", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "") << file;
  return run.out;
}

// The ASSERT leaves only this helper. A caller runs on after a failure, though the test is already
// marked as failed.
void ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
  const ToolRun run = runTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

// Builds a box with a 32-bit big-endian size that counts the 8 header bytes: "ftyp" with "isom"
// gives 00 00 00 0C, then the 8 letters. The type must have four characters.
std::string boxBytes(const std::string& type, const std::string& payload) {
  std::string out;
  const std::uint64_t size = payload.size() + 8;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((size >> shift) & 0xFF));
  return out + type + payload;
}

// Test inputs, each made on first use: ctest runs every case in a process of
// its own, so a case pays only for the files it needs.
class Mp4Inputs {
 public:
  static Mp4Inputs& get() {
    static Mp4Inputs inputs;
    return inputs;
  }

  // The name is also the recipe: make() reads from it what to build. A file that already exists is
  // returned as it is, so tests must not change what this path points to.
  std::string path(const std::string& name) {
    const std::string file = dir_ + "/" + name;
    if (!fs::exists(file)) make(name, file);
    return file;
  }

  // Decodes an input once per process and keeps the text. The reference stays valid when later
  // names are added, as std::map does not move its elements.
  const std::string& framemd5Of(const std::string& name) {
    auto it = md5s_.find(name);
    if (it == md5s_.end()) it = md5s_.emplace(name, framemd5(path(name))).first;
    return it->second;
  }

 private:
  Mp4Inputs() : dir_(makeScratchDir("mp4-inputs")) {}

  // Two exact names are byte edits of another input, which path() builds first if needed. For
  // other names the "av" prefix adds sound and "faststart" puts the movie box first. The exact
  // names have to be tested first, because they start with "av" as well and would otherwise come
  // out as plain ffmpeg files.
  void make(const std::string& name, const std::string& file) {
    if (name == "av_mdat64.mp4") {
      // ffmpeg leaves an 8-byte "free" box before "mdat" for exactly this: the
      // two headers together become one 64-bit "mdat" header, data in place.
      std::string bytes = readFile(path("av.mp4"));
      // The box list is taken once, before the edit. Its offsets stay right because the
      // replacement has the same length as what it replaces.
      for (const TopBox& b : topBoxes(bytes)) {
        if (b.type != "mdat") continue;
        // The explicit length is needed: the literal starts with zero bytes, and without it the
        // string would end up empty. The leading 1 announces the 64-bit size that follows.
        std::string large = std::string("\0\0\0\1mdat", 8);
        // The new box also covers the 8 bytes of the former "free" box, hence b.size + 8.
        for (int shift = 56; shift >= 0; shift -= 8) large.push_back(char(((b.size + 8) >> shift) & 0xFF));
        // 16 bytes replace 16, starting at the "free" header. The media data does not move, so the
        // chunk offsets in "moov" still point at it.
        bytes.replace(b.offset - 8, 16, large);
      }
      writeFile(file, bytes);
      return;
    }
    if (name == "av_mdat_to_end.mp4") {
      // With the movie box first, the media data is last and may say "to the end".
      std::string bytes = readFile(path("av_faststart.mp4"));
      const TopBox last = topBoxes(bytes).back();
      EXPECT_EQ(last.type, "mdat");
      // Only the 4-byte size field is zeroed. The type and the data stay in place, so the file
      // keeps its length.
      bytes.replace(last.offset, 4, std::string(4, '\0'));
      writeFile(file, bytes);
      return;
    }
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    const bool withAudio = name.rfind("av", 0) == 0;
    const bool faststart = name.find("faststart") != std::string::npos;
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=64x64:rate=10"};
    if (withAudio) {
      args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"});
    }
    // testsrc has no end of its own, so the frame count stops it: 10 frames at 10 per second last
    // one second, the same as the sine tone.
    args.insert(args.end(), {"-frames:v", "10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    if (faststart) args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(file);
    ffmpeg(args);
  }

  std::string dir_;
  std::map<std::string, std::string> md5s_;
};

// Inserts `box` into `input` at `position` and checks the product against the input.
void expectInserted(const std::string& input, const std::string& boxFile, const std::string& spec,
                    std::size_t expectedIndex, const std::string& output) {
  const ToolRun run = runTool({mp4editPath(), "--insert", spec, Mp4Inputs::get().path(input), output});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // Inserting the box and moving "mdat" can shift the media data. If the chunk offsets did not
  // follow, the checksums would differ or the decoder would complain.
  EXPECT_EQ(framemd5(output), Mp4Inputs::get().framemd5Of(input));
  const ToolRun probe = runTool({"ffprobe", "-v", "error", "-show_format", "-show_streams", output});
  EXPECT_EQ(probe.exitCode, 0);
  EXPECT_EQ(probe.err, "");

  const std::string in = readFile(Mp4Inputs::get().path(input));
  const std::string out = readFile(output);
  // The product must hold the other boxes in their input order, the new box among them, and "mdat"
  // at the very end wherever it stood before. With index 3, ftyp, free, mdat, moov becomes ftyp,
  // free, moov, zuxt, mdat.
  std::vector<std::string> expected;
  for (const std::string& type : typesOf(topBoxes(in))) {
    if (type != "mdat") expected.push_back(type);
  }
  // expectedIndex may be at most the number of boxes other than "mdat"; a larger one would step
  // past the end of the vector.
  expected.insert(expected.begin() + std::ptrdiff_t(expectedIndex), "zuxt");
  expected.push_back("mdat");
  const std::vector<TopBox> boxes = topBoxes(out);
  // Has to stop the helper on a mismatch, because boxes[expectedIndex] is read next.
  ASSERT_EQ(typesOf(boxes), expected);
  const TopBox& zuxt = boxes[expectedIndex];
  // Compares header and payload, so the box file must arrive byte for byte.
  EXPECT_EQ(out.substr(zuxt.offset, zuxt.size), readFile(boxFile));
}

std::string writeConfigBox(const std::string& folder) {
  const std::string path = folder + "/zuxc.bin";
  writeFile(path, boxBytes("zuxt", R"({"info":{"v":2,"f":10,"w":64,"h":64,"fps":10},"src":[],"frame":[]})"));
  return path;
}

struct LayoutCase {
  const char* name;
  const char* input;
  // Each layout asks for position 3, but av_mdat64.mp4 has lost its "free" box to the larger
  // header. Only ftyp and moov remain beside "mdat", so there the box is appended at index 2.
  std::size_t zuxtIndex;  // among the boxes other than "mdat"
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Mp4editLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Mp4editLayout, InsertsAtPositionThreeAndKeepsEveryFrame) {
  const LayoutCase& c = GetParam();
  const std::string dir = makeScratchDir(std::string("layout-") + c.name);
  const std::string boxFile = writeConfigBox(dir);
  expectInserted(c.input, boxFile, ":" + boxFile + ":3", c.zuxtIndex, dir + "/out.mp4");
  // A temporary file left beside the product would show up in this list.
  EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"out.mp4", "zuxc.bin"}));
}

// ffmpeg writes ftyp, free, mdat, moov, or with faststart ftyp, moov, free, mdat.
INSTANTIATE_TEST_SUITE_P(Mp4edit, Mp4editLayout,
                         ::testing::Values(LayoutCase{"MoovLast", "video.mp4", 3},
                                           LayoutCase{"MoovFirst", "video_faststart.mp4", 3},
                                           LayoutCase{"AudioMoovLast", "av.mp4", 3},
                                           LayoutCase{"AudioMoovFirst", "av_faststart.mp4", 3},
                                           LayoutCase{"LargeMdatHeaderPastEnd", "av_mdat64.mp4", 2},
                                           LayoutCase{"MdatToEndOfFile", "av_mdat_to_end.mp4", 3}),
                         test::caseName);

// A product name as long as the folder allows still has room for the temporary file.
TEST(Mp4editOutput, WritesTheLongestFileNameTheFolderHolds) {
  const std::string dir = makeScratchDir("long-name");
  const std::string boxFile = writeConfigBox(dir);
  // 251 letters and ".mp4" make 255, the usual limit for a file name. A temporary name made by
  // adding a suffix to this one would be too long to create.
  const std::string name = std::string(251, 'n') + ".mp4";
  expectInserted("video.mp4", boxFile, ":" + boxFile + ":3", 3, dir + "/" + name);
  EXPECT_EQ(listFolder(dir), (std::vector<std::string>{name, "zuxc.bin"}));
}

struct PositionCase {
  const char* name;
  const char* position;  // appended after the last ":" when not empty
  std::size_t zuxtIndex;
};
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class Mp4editPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(Mp4editPosition, PlacesTheBoxWithAColonInTheBoxFilePath) {
  const PositionCase& c = GetParam();
  const std::string dir = makeScratchDir(std::string("position-") + c.name);
  // The folder name puts a colon inside the box file path. In the case without a position, that
  // colon is the last one in the text and must not be taken as the separator.
  const std::string boxFile = writeConfigBox(dir + "/with:colon");
  std::string spec = ":" + boxFile;
  if (*c.position) spec += std::string(":") + c.position;
  expectInserted("av.mp4", boxFile, spec, c.zuxtIndex, dir + "/out.mp4");
}

// av.mp4 has three boxes besides "mdat": ftyp, free and moov. Index 3 is therefore the append
// position, still ahead of "mdat", and both the missing and the huge position must arrive there.
INSTANTIATE_TEST_SUITE_P(Mp4edit, Mp4editPosition,
                         ::testing::Values(PositionCase{"First", "0", 0}, PositionCase{"Second", "1", 1},
                                           PositionCase{"NoPositionAppends", "", 3},
                                           PositionCase{"PastTheEndAppends", "99999999999999999999", 3}),
                         test::caseName);

// One way to make the tool fail. The output folder already exists and holds one file when setup
// runs, and setup must put nothing of its own there, since the test compares that folder's content
// afterwards.
struct BadCase {
  const char* name;
  // Fills the scratch folder and returns the arguments after "--insert".
  std::function<std::vector<std::string>(const std::string& dir, const std::string& outDir)> setup;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class Mp4editBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(Mp4editBadInput, FailsWithOneLineAndLeavesNoOutput) {
  const BadCase& c = GetParam();
  const std::string dir = makeScratchDir(std::string("bad-") + c.name);
  const std::string outDir = dir + "/out";
  fs::create_directories(outDir);
  // An older file in the output folder shows whether a failed run removes or alters what was there
  // before.
  writeFile(outDir + "/earlier.mp4", "an earlier product");
  std::vector<std::string> args = {mp4editPath(), "--insert"};
  for (std::string& a : c.setup(dir, outDir)) args.push_back(std::move(a));

  const ToolRun run = runTool(args);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(isOneLine(run.err)) << run.err;
  // The single line must start with the tool's name, so its source is clear when the tool runs
  // inside a script.
  EXPECT_EQ(run.err.rfind("mp4edit: ", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
  // Neither a partial product nor a temporary file may remain after a failure.
  EXPECT_EQ(listFolder(outDir), (std::vector<std::string>{"earlier.mp4"}));
  EXPECT_EQ(readFile(outDir + "/earlier.mp4"), "an earlier product");
}

// Supplies a well-formed box file at position 3, so that only the input or the output can be the
// reason for the failure.
std::vector<std::string> standard(const std::string& dir, const std::string& input, const std::string& output) {
  return {":" + writeConfigBox(dir) + ":3", input, output};
}

// Copies the first `keep` bytes of a generated input into the case's folder. The shared input
// itself stays whole, and `name` must be one that Mp4Inputs can make.
std::string truncatedCopy(const std::string& name, const std::string& dir, std::size_t keep) {
  const std::string path = dir + "/" + name;
  writeFile(path, readFile(Mp4Inputs::get().path(name)).substr(0, keep));
  return path;
}

INSTANTIATE_TEST_SUITE_P(Mp4edit, Mp4editBadInput,
                         ::testing::Values(BadCase{"EmptyInput",
                                                   [](const std::string& dir, const std::string& out) {
                                                     writeFile(dir + "/empty.mp4", "");
                                                     return standard(dir, dir + "/empty.mp4", out + "/out.mp4");
                                                   }},
                                           BadCase{"PngRenamedMp4",
                                                   [](const std::string& dir, const std::string& out) {
                                                     ffmpeg({"-f", "lavfi", "-i", "color=red:size=8x8", "-frames:v",
                                                             "1", dir + "/picture.png"});
                                                     fs::rename(dir + "/picture.png", dir + "/picture.mp4");
                                                     return standard(dir, dir + "/picture.mp4", out + "/out.mp4");
                                                   }},
                                           BadCase{"NoMovieBox",
                                                   [](const std::string& dir, const std::string& out) {
                                                     // Both boxes are well formed and tile the file, so
                                                     // the absent "moov" is the only thing to object to.
                                                     writeFile(dir + "/ftyp.mp4",
                                                               boxBytes("ftyp", "isom") + boxBytes("mdat", "data"));
                                                     return standard(dir, dir + "/ftyp.mp4", out + "/out.mp4");
                                                   }},
                                           BadCase{"TruncatedMoov",
                                                   [](const std::string& dir, const std::string& out) {
                                                     // In av.mp4 the movie box comes last, so dropping
                                                     // 100 bytes cuts into "moov".
                                                     const std::size_t size =
                                                         readFile(Mp4Inputs::get().path("av.mp4")).size();
                                                     return standard(dir, truncatedCopy("av.mp4", dir, size - 100),
                                                                     out + "/out.mp4");
                                                   }},
                                           BadCase{"TruncatedMdat",
                                                   [](const std::string& dir, const std::string& out) {
                                                     // With faststart the media data comes last, so here
                                                     // the cut falls on "mdat" while "moov" stays
                                                     // complete.
                                                     const std::size_t size =
                                                         readFile(Mp4Inputs::get().path("av_faststart.mp4")).size();
                                                     return standard(
                                                         dir, truncatedCopy("av_faststart.mp4", dir, size - 1000),
                                                         out + "/out.mp4");
                                                   }},
                                           BadCase{"InputMissing",
                                                   [](const std::string& dir, const std::string& out) {
                                                     return standard(dir, dir + "/missing.mp4", out + "/out.mp4");
                                                   }},
                                           BadCase{"BoxSizeFieldLies",
                                                   [](const std::string& dir, const std::string& out) {
                                                     std::string box = boxBytes("zuxt", "{}");
                                                     // The box is 10 bytes long, 8 of header and 2 of
                                                     // payload. Its lowest size byte is set to 11, one
                                                     // more than the file holds.
                                                     box[3] = char(box.size() + 1);
                                                     writeFile(dir + "/lying.bin", box);
                                                     return std::vector<std::string>{":" + dir + "/lying.bin:3",
                                                                                     Mp4Inputs::get().path("av.mp4"),
                                                                                     out + "/out.mp4"};
                                                   }},
                                           BadCase{"BoxFileMissing",
                                                   [](const std::string& dir, const std::string& out) {
                                                     return std::vector<std::string>{":" + dir + "/none.bin:3",
                                                                                     Mp4Inputs::get().path("av.mp4"),
                                                                                     out + "/out.mp4"};
                                                   }},
                                           BadCase{"ParentPathNotEmpty",
                                                   [](const std::string& dir, const std::string& out) {
                                                     // parseInsertTarget accepts a parent such as "moov"
                                                     // and hands it on, so the refusal has to come from
                                                     // the tool itself.
                                                     return std::vector<std::string>{
                                                         "moov:" + writeConfigBox(dir) + ":3",
                                                         Mp4Inputs::get().path("av.mp4"), out + "/out.mp4"};
                                                   }},
                                           BadCase{"OutputFolderMissing",
                                                   [](const std::string& dir, const std::string& out) {
                                                     return standard(dir, Mp4Inputs::get().path("av.mp4"),
                                                                     out + "/missing/out.mp4");
                                                   }},
                                           BadCase{"OutputIsAFolder",
                                                   [](const std::string& dir, const std::string& out) {
                                                     return standard(dir, Mp4Inputs::get().path("av.mp4"),
                                                                     out);  // the folder itself
                                                   }}),
                         test::caseName);

// Tries no arguments at all, a command other than "--insert", and "--insert" without an output
// path. The named files need not exist, as the test expects only a failing exit and one line of
// error text.
TEST(Mp4editUsage, RefusesOtherCommandLines) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{mp4editPath()},
                                               {mp4editPath(), "--remove", ":a:3", "in.mp4", "out.mp4"},
                                               {mp4editPath(), "--insert", ":a:3", "in.mp4"}}) {
    const ToolRun run = runTool(args);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(isOneLine(run.err)) << run.err;
  }
}

}  // namespace
}  // namespace zov::test
