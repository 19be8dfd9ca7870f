// The reader entry on small crafted files: what it hands back in the record
// (frame count, frame rate, audio files) and what it leaves in the cache
// folder, for both containers and both movie forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "common/temp_dir_util.h"
#include "common/work_area.h"
#include "inputs/svga/svga_reader.h"
#include "support/log_recorder.h"
#include "support/test_support.h"
#include "svga/svga_test_util.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using namespace test::wire;

// The bytes open with ID3, the tag an MP3 file can start with. Stored under the key "a", they are
// expected back as audio/a.mp3.
const std::string kMp3 = std::string("ID3\x03", 4) + "some sound";

// The optional is tested for presence, not for its value, so params(0, 99) still writes field 3
// with a rate of 0, while nullopt leaves the field out.
std::string params(std::optional<int> fps, int frames) {
  return bytesField(2, floatField(1, 4) + floatField(2, 4) + (fps ? int32Field(3, *fps) : "") + int32Field(4, frames));
}

// One entry of the images map, encoded as protobuf does it: a message with the key in field 1 and
// the value in field 2. Joining several calls gives a map with several entries. Sounds travel in
// this map too.
std::string image(const std::string& key, const std::string& bytes) {
  return bytesField(3, bytesField(1, key) + bytesField(2, bytes));
}

// The key names the image entry that holds the sound. The playing time is in milliseconds, and
// nullopt leaves it out of the message.
std::string audio(const std::string& key, int startFrame, std::optional<int> totalTime) {
  return bytesField(5, bytesField(1, key) + int32Field(2, startFrame) + (totalTime ? int32Field(5, *totalTime) : ""));
}

// A sprite whose one frame has an alpha the drawing refuses.
const std::string kBadSprite =
    bytesField(4, bytesField(1, "a") + bytesField(2, floatField(1, 1.5f) + bytesField(5, int32Field(1, 1))));

// One input with all that is checked after reading it. The result is the number of frames, or 0
// when the reading fails, and the paths in present and absent are relative to the cache folder.
struct ReaderCase {
  const char* name;
  std::string file;
  int result;
  int fps;                                   // the record starts at 25
  std::vector<std::string> audio;            // file names, in the order handed over
  std::vector<std::string> present, absent;  // in the cache folder
};

// Prints the name alone, since the file member holds binary bytes that would flood a failure
// message.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class SvgaReader : public ::testing::TestWithParam<ReaderCase> {};

struct Reading {
  int result = 0;
  std::string cacheDir;
};

// Writes the bytes to a scratch folder named after the case and runs the reader on them. The frame
// rate and the audio list come back through arg, so the caller has to pass a fresh one for each
// reading.
Reading readFile(const std::string& name, const std::string& bytes, CommonArg& arg) {
  const std::string path = test::makeScratchDir(std::string("input-") + name) + "/" + name + ".svga";
  test::writeFile(path, bytes);
  arg.resMediaType = kResSvga;
  arg.svgaFilePath = path;
  Reading reading;
  reading.result = Svga2ZovTool::open(arg, std::nullopt, std::nullopt);
  // Asked for after the reading, and the tests then look for the reader's output in it, so this
  // call must leave the folder's contents in place.
  reading.cacheDir = TempDirUtil::prepareWorkDir(path, false);
  return reading;
}

TEST_P(SvgaReader, HandsOverFramesRateAndAudio) {
  const ReaderCase& c = GetParam();
  CommonArg arg;
  // The log is captured so that it can be shown beside a wrong result; it is not checked itself.
  testing::internal::CaptureStdout();
  const Reading reading = readFile(c.name, c.file, arg);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(reading.result, c.result) << log;
  // A failed reading has to leave the starting rate of 25 untouched, as the cases with a result of
  // 0 expect.
  EXPECT_EQ(arg.fps, c.fps);
  std::vector<std::string> names;
  for (const auto& path : arg.audioList) {
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    names.push_back(fs::path(path).filename().string());
  }
  // The order counts: the sound starting at frame 10 has to come before the one starting at frame
  // 30, although the movie lists it second.
  EXPECT_EQ(names, c.audio);
  for (const auto& file : c.present) EXPECT_TRUE(fs::exists(reading.cacheDir + "/" + file)) << file;
  for (const auto& file : c.absent) EXPECT_FALSE(fs::exists(reading.cacheDir + "/" + file)) << file;
}

// A rate given by the movie wins, even with sound present. With a rate of 0 the frames are divided
// by the whole seconds of sound: 99 / 4 = 24.75 is cut to 24, while 999 ms count as no second and
// leave 25. A JSON movie without a rate gets 20. Frame files are numbered from 0, so 001.png is
// the last of two frames and its presence shows that the drawing reached the end.
INSTANTIATE_TEST_SUITE_P(
    Table, SvgaReader,
    ::testing::Values(
        ReaderCase{"RateOfTheMovie",
                   test::deflateZlib(params(30, 2) + image("a", kMp3) + audio("a", 0, 500)),
                   2,
                   30,
                   {"a.mp3"},
                   {"zov_frames/001.png", "audio/a.mp3"},
                   {}},
        // 99 frames over 3 + 1 whole seconds of sound.
        ReaderCase{"RateFromTheAudioLength",
                   test::deflateZlib(params(0, 99) + image("a", kMp3) + image("b", kMp3) + audio("a", 0, 3000) +
                                     audio("b", 0, 1000)),
                   99,
                   24,
                   {"a.mp3", "b.mp3"},
                   {},
                   {}},
        ReaderCase{"UnderASecondOfAudioKeepsTheRate",
                   test::deflateZlib(params(0, 10) + image("a", kMp3) + audio("a", 0, 999)),
                   10,
                   25,
                   {"a.mp3"},
                   {},
                   {}},
        // An entry without a playing time still brings its file.
        ReaderCase{"AudioInStartFrameOrder",
                   test::deflateZlib(params(30, 2) + image("a", kMp3) + image("b", kMp3) + audio("a", 30, 1000) +
                                     audio("b", 10, std::nullopt)),
                   2,
                   30,
                   {"b.mp3", "a.mp3"},
                   {},
                   {}},
        ReaderCase{"BinaryOverJson",
                   test::zipOf({{"movie.spec", R"({"movie":{"viewBox":{"width":4,"height":4},"fps":12,"frames":3}})"},
                                {"movie.binary", params(30, 2)}}),
                   2,
                   30,
                   {},
                   {"movie.spec", "movie.binary"},
                   {}},
        ReaderCase{"JsonWithoutARate",
                   test::zipOf({{"movie.spec", R"({"movie":{"viewBox":{"width":4,"height":4},"frames":3}})"}}),
                   3,
                   20,
                   {},
                   {"zov_frames/002.png"},
                   {}},
        ReaderCase{"UnparsableJsonIsDeleted",
                   test::zipOf({{"img.png", test::pngBytes(1, 1, 0xFFFF0000u)}, {"movie.spec", "{\"movie\":"}}),
                   0,
                   25,
                   {},
                   {"img.png"},
                   {"movie.spec"}},
        ReaderCase{"FailedDrawingDeletesTheMovieEntry",
                   test::zipOf({{"img.png", "p"}, {"movie.binary", params(30, 2) + kBadSprite}}),
                   0,
                   25,
                   {},
                   {"img.png"},
                   {"movie.binary"}},
        ReaderCase{"MovieInsideAFolderIsNoMovie",
                   test::zipOf({{"x/", ""}, {"x/movie.binary", params(30, 2)}}),
                   0,
                   25,
                   {},
                   {},
                   {"movie.binary"}},
        ReaderCase{"ZipSignatureAloneIsNoZlibStream", std::string("PK\x03\x04", 4), 0, 25, {}, {}, {}}),
    test::caseName);

struct FailureCase {
  const char* name;
  std::string file;
  std::string reason;  // after "<input>: "; a prefix where the rest comes from a library
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SvgaReaderFailure : public ::testing::TestWithParam<FailureCase> {};

// The reason, with the path, is reported once: one line on standard error and
// one error line of the reader in the log.
TEST_P(SvgaReaderFailure, ReportsTheReasonOnce) {
  const FailureCase& c = GetParam();
  CommonArg arg;
  // The recorder is shared by the tests of the process, so lines left by an earlier one would
  // break the count of one below.
  test::LogRecorder::instance().clear();
  testing::internal::CaptureStderr();
  const Reading reading = readFile(c.name, c.file, arg);
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reading.result, 0);
  const auto errors = test::LogRecorder::instance().linesStartingWith("E Svga2ZovTool ");
  // An assertion that ends the test, because errors[0] is read right after it.
  ASSERT_EQ(errors.size(), 1u) << test::LogRecorder::instance().text();
  const std::string prefix = "E Svga2ZovTool " + *arg.svgaFilePath + ": " + c.reason;
  // rfind with position 0 can match only at the start, so this asks whether the line begins with
  // the prefix; a library's own wording may follow.
  EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
  // The expected trace line is derived from the logged one: "E Svga2ZovTool p.svga: the file is
  // empty" becomes "Svga2ZovTool: p.svga: the file is empty" and a newline. Both outputs thus have
  // to carry the same text, including the part from a library.
  const std::string line = "Svga2ZovTool: " + errors[0].substr(std::string("E Svga2ZovTool ").size()) + "\n";
  EXPECT_NE(trace.find(line), std::string::npos) << trace;
  // The first and the last match are the same one, so the tag occurs once; the check above has
  // shown that it occurs at all.
  EXPECT_EQ(trace.find("Svga2ZovTool: "), trace.rfind("Svga2ZovTool: ")) << trace;
}

// Each input fails at a different step, from the empty file to the drawing. The true in
// LinkAsTheMovie stores movie.binary as a symbolic link with the text as its target, and the
// reader has to refuse it by its kind instead of following it.
INSTANTIATE_TEST_SUITE_P(
    Table, SvgaReaderFailure,
    ::testing::Values(
        FailureCase{"EmptyFile", "", "the file is empty"},
        FailureCase{"NoZlibStream", "no movie", "the file is not a valid zlib stream: "},
        FailureCase{"NoMovieInTheArchive", test::zipOf({{"img.png", "p"}}),
                    "the archive holds no movie.binary or movie.spec at its top level"},
        FailureCase{"LinkAsTheMovie", test::zipOf({{"movie.binary", "/etc/passwd", true}}),
                    "the archive's movie.binary is a symbolic link, not a movie"},
        FailureCase{"UnparsableJson", test::zipOf({{"movie.spec", "{\"movie\":"}}), "movie.spec does not parse: "},
        FailureCase{"FailedDrawing", test::deflateZlib(params(30, 2) + kBadSprite), "drawing the frames failed"}),
    test::caseName);

// A long-lived process (the window) can be handed a file from its own work
// folder, which preparing that folder would delete.
TEST(SvgaReaderRefusal, InputInsideItsOwnWorkFolderIsRefusedAndKept) {
  // The folder has the same name as the file without its extension, which puts the input inside
  // the work folder that belongs to it.
  const std::string input = WorkArea::runDir() + "/kept/kept.svga";
  const std::string movie = test::deflateZlib(params(30, 2));
  test::writeFile(input, movie);
  CommonArg arg;
  // The argument is filled by hand because the readFile above would place the input in a scratch
  // folder, where the refusal does not apply.
  arg.resMediaType = kResSvga;
  arg.svgaFilePath = input;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Svga2ZovTool::open(arg, std::nullopt, std::nullopt), 0);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Svga2ZovTool\tError:" + input + ": the input lies inside its own work folder"), std::string::npos)
      << log;
  // The test:: prefix picks the helper that returns a file's bytes, not the function above that
  // runs the reader. Equal bytes show that the refusal came before anything was deleted.
  EXPECT_EQ(test::readFile(input), movie);
}

// Both archives name their movie movie.binary, so readings that shared a folder would overwrite
// each other. The counts and rates differ, 3 at 30 and 5 at 12, so that a mix-up shows.
TEST(SvgaReaderAtOnce, TwoReadingsEachGetTheirOwnMovie) {
  const std::string first = test::zipOf({{"movie.binary", params(30, 3)}});
  const std::string second = test::zipOf({{"movie.binary", params(12, 5)}});
  CommonArg a, b;
  Reading ra, rb;
  // Standard output belongs to the whole process, so one capture spans both readings instead of
  // one in each thread.
  testing::internal::CaptureStdout();
  // The thread writes only ra and a, the main thread only rb and b, and the join comes before the
  // results are read, so the locals need no lock.
  std::thread other([&] { ra = readFile("first", first, a); });
  rb = readFile("second", second, b);
  other.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ra.result, 3);
  EXPECT_EQ(a.fps, 30);
  EXPECT_EQ(rb.result, 5);
  EXPECT_EQ(b.fps, 12);
  EXPECT_TRUE(fs::exists(ra.cacheDir + "/zov_frames/002.png"));
  EXPECT_TRUE(fs::exists(rb.cacheDir + "/zov_frames/004.png"));
}

}  // namespace
}  // namespace zov
