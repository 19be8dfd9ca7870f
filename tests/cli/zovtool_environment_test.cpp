// The command line in a hostile or broken environment: links where products
// and work folders go, a full disk, two runs at once, stalled tools, signals,
// a closed standard output. Each case checks the exit code, the line the user
// reads, the product and what is left on disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cli/zovtool_run.h"
#include "support/media_support.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The out-of-memory case
// reads this constant and skips, because the sanitizer reserves far more address space than that
// case's ulimit allows.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// Frames under 501 pixels on both sides take the converter road, wider ones the video road.
constexpr const char* kFramesCommand = R"({"resourceType":"png","inputPath":"frames","fps":12})";

// Declared ahead because EnvCase's callbacks take the fixture by reference, while the fixture in
// turn derives from an interface over EnvCase.
class ZovtoolEnvironment;

// One row of the table. The test body runs setup, then shell, compares the exit code and the
// printed line, and calls check last. The char pointers are stored as they are, so they must point
// to text that outlives the tests, such as literals.
struct EnvCase {
  const char* name;
  // Prepares the folder; returns false, with skipReason set, when the case cannot run here.
  std::function<bool(ZovtoolEnvironment&)> setup;
  // The text is put between "{ " and "; }", so it must not end in a semicolon or an ampersand. Its
  // own exit statement ends the whole shell and so sets the code that is compared.
  std::string shell;  // run in the work folder; {zovtool} is the program
  int exitCode;
  // Matched as a substring, so the start of a message is enough. A script that redirects the tool
  // into a log has to cat that log, or there is nothing to find.
  const char* line;  // printed somewhere in the output
  // Called even when the exit code or the line was wrong, since those are EXPECTs; it must cope
  // with products that were not made.
  std::function<void(ZovtoolEnvironment&)> check;
};
// Without this, gtest would print the parameter as raw bytes of the struct.
void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

// The members are public because the callbacks in the table are plain lambdas outside the class;
// path() is their way to the protected work_.
class ZovtoolEnvironment : public ZovtoolRun, public testing::WithParamInterface<EnvCase> {
 public:
  std::string path(const std::string& name) const { return work_ + "/" + name; }

  // mac/ with the real tools, except one replaced by a script.
  void stubTool(const std::string& tool, const std::string& script) {
    // SetUp made mac a link to the build folder's tools. Removing the link first keeps the script
    // from being written over the real tool. fs::remove throws on a folder with content, so a case
    // can call stubTool once.
    fs::remove(path("mac"));
    fs::create_directories(path("mac"));
    // The tools that are not replaced stay links to the built ones. A name outside this list
    // replaces nothing and just adds a script beside the five links.
    for (const char* t : {"ffmpeg", "mp4edit", "ZADORedurivod", "dwebp", "webpmux"})
      if (t != tool) fs::create_symlink(test::buildDir() + "/mac/" + t, path("mac/") + t);
    test::writeScript(path("mac/") + tool, script);
  }

  void command(const std::string& json, const std::string& file = "cmd.json") { test::writeFile(path(file), json); }

  // A small file system at the folder name, unmounted after the case; false
  // with skipReason set where mounting is not allowed.
  bool mountSmall(const std::string& name, const char* size) {
    // The mount point has to exist before mount is called.
    fs::create_directories(path(name));
    if (::mount("tmpfs", path(name).c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
      skipReason = "a small file system cannot be mounted here (needs root)";
      return false;
    }
    // Recorded after the mount has succeeded, so TearDown detaches just what this case mounted.
    mounts.push_back(path(name));
    return true;
  }

  // Runs after a skip or a failed expectation too, so a mount does not outlive its case.
  // MNT_DETACH takes the file system out of the tree at once, even if some process still has a
  // file open in it.
  void TearDown() override {
    for (const auto& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
  }

  std::vector<std::string> mounts;
  // Set by a setup before it returns false; the test body prints it as the reason of the skip.
  std::string skipReason;
};

// Each search starts again at the beginning of the text, so value must not contain key and key
// must not be empty, or the loop would not end.
std::string replaced(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t pos; (pos = text.find(key)) != std::string::npos;) text.replace(pos, key.size(), value);
  return text;
}

// symlink_status looks at the link itself, where status would report the file it points to. A path
// that does not exist gives false.
bool isLink(const std::string& p) { return fs::is_symlink(fs::symlink_status(p)); }

TEST_P(ZovtoolEnvironment, EndsAsTheUserExpects) {
  const EnvCase& c = GetParam();
  // This has to come before setup: failed runs keep their folders, which would upset the checks
  // for leftovers, and one setup plants run folders of its own here.
  fs::remove_all(test::tempDir() + "/zov");  // what earlier cases of this process left
  // GTEST_SKIP returns from the test body, so neither the shell text nor check runs.
  if (!c.setup(*this)) GTEST_SKIP() << skipReason;
  // The quotes become part of the shell text and keep a build path with spaces in one word.
  const std::string program = "'" + test::buildDir() + "/zovtool'";
  // The braces make the && cover the whole script. Without them a failed cd would skip just the
  // first command of "a; b", and b would run in some other folder.
  const auto run = test::runShell("cd '" + work_ + "' && { " + replaced(c.shell, "{zovtool}", program) + "; }");
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
  c.check(*this);
}

// The product lands in out/ under the work folder. Cases that leave out -outputDir look for it in
// a folder named output beside the input.
const char* kConvert = "{zovtool} -configPath cmd.json -outputDir out/";

// A signal that stops the process while ffmpeg runs (a stand-in that waits
// and writes its pid): the tool ends with it and no work folder is left.
EnvCase stoppedMidEncode(const char* name, const char* shell, const char* line) {
  return EnvCase{name,
                 [](ZovtoolEnvironment& e) {
                   // At 520 pixels the frames are over the converter's limit, so the run takes the
                   // video road and reaches ffmpeg.
                   test::makeSoftAlphaFrames(e.path("frames"), 2, 520, 60);
                   e.command(kFramesCommand);
                   // exec puts sleep in the place of the shell under the same process id, so the
                   // id written is that of the process which must end. A plain sleep would be a
                   // child with another id.
                   e.stubTool("ffmpeg", "echo $$ > \"$PWD/ffmpeg.pid\"; exec sleep 60");
                   return true;
                 },
                 shell,
                 255,
                 line,
                 [](ZovtoolEnvironment& e) {
                   const int pid = std::stoi(test::readFile(e.path("ffmpeg.pid")));
                   // Signal 0 sends nothing and just asks whether the process exists. An ended
                   // process still counts until it is reaped, so the loop allows up to 100 waits
                   // of 20 ms, 2 seconds in all.
                   for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) ::usleep(20000);
                   EXPECT_NE(::kill(pid, 0), 0) << "the tool still runs";
                   EXPECT_FALSE(test::anyWorkRootLeft());
                 }};
}

// A converter stand-in that exits with 0 after the script: small frames on
// the PNG road, or a Lottie document that goes whole to the converter. A
// product that is missing or empty fails the run, and its work files stay.
EnvCase converterExitsZero(const char* name, bool lottie, const char* script, const char* line) {
  // The lambda keeps script as a pointer until the test runs, so callers pass literals or
  // constants.
  return EnvCase{name,
                 [lottie, script](ZovtoolEnvironment& e) {
                   if (lottie) {
                     test::writeFile(e.path("doc.json"), R"({"v":"5.7.0","fr":25,"ip":0,"op":10,"w":100,"h":100,)"
                                                         R"("assets":[],"layers":[{"ty":4,"ind":1}]})");
                     e.command(R"({"resourceType":"lottie","inputPath":"doc.json"})");
                   } else {
                     // At 100 x 100 both sides are under the limit, which sends the frames to the
                     // converter.
                     test::makeSoftAlphaFrames(e.path("frames"), 10, 100, 100);
                     e.command(kFramesCommand);
                   }
                   // With kEmptyProduct the script strips a closing slash and a .json ending from
                   // its first argument: "x/frames/" gives an empty x/frames.qaz, "x/doc.json" an
                   // empty x/doc.qaz. It ends with 0, so the exit code alone tells the tool
                   // nothing.
                   e.stubTool("ZADORedurivod", script);
                   return true;
                 },
                 kConvert,
                 255,
                 line,
                 [lottie](ZovtoolEnvironment& e) {
                   // The product takes the input's name: doc.json would become doc.wymp4, the
                   // folder frames would become frames.wymp4.
                   EXPECT_FALSE(fs::exists(e.path(lottie ? "out/doc.wymp4" : "out/frames.wymp4")));
                   EXPECT_TRUE(test::anyWorkRootLeft());
                 }};
}

// The product lies beside the converter's input: the frames folder or the document's copy.
constexpr const char* kEmptyProduct = "p=\"${1%/}\"; : > \"${p%.json}.qaz\"";

// SIGINT while the conversion's own threads still write into the run folder,
// sent once `ready` (a shell test) holds; three rounds, since what the threads
// do at that moment varies. Every round ends with 255 and leaves no run folder.
EnvCase interruptedWhileWriting(const char* name, std::function<bool(ZovtoolEnvironment&)> setup,
                                const std::string& ready) {
  // The pid file of the round before is removed, or `ready` would hold at once. The wait gives up
  // after 500 steps of 10 ms, so a condition that never comes true cannot hang the case. A shell
  // without job control starts background commands with SIGINT ignored; the expected line
  // therefore needs a zovtool that handles the signal itself.
  const std::string round = "rm -f webpmux.pid; {zovtool} -configPath cmd.json > log 2>&1 & z=$!; i=0; until " + ready +
                            " || [ $i -ge 500 ]; do sleep 0.01; i=$((i+1)); done; kill -INT $z; wait $z; c=$?";
  // Code 9 marks a run folder left behind, and any code but 255 ends the script with that code. A
  // run that finished with 0 before the signal came thus makes the script exit 0, and the case
  // fails. The closing exit 255 is reached after three good rounds.
  const std::string check = "cat log; if ls -d \"$TMPDIR\"/zov/run-*; then exit 9; fi; [ $c -eq 255 ] || exit $c";
  return EnvCase{name,
                 std::move(setup),
                 "for r in 1 2 3; do " + round + "; " + check + "; done; exit 255",
                 255,
                 "SignalGuard\tError:stopped by SIGINT",
                 [](ZovtoolEnvironment&) { EXPECT_FALSE(test::anyWorkRootLeft()); }};
}

// The callbacks run inside the test body, after SetUp has made the work folder, so they may use
// path() and the other helpers freely. Rows that share a scenario come from the three functions
// above.
INSTANTIATE_TEST_SUITE_P(
    Table, ZovtoolEnvironment,
    testing::Values(
        EnvCase{"LinkAtProductName",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("frames"), 3, 120, 90);
                  e.command(kFramesCommand);
                  test::writeFile(e.path("precious.txt"), "mine");
                  fs::create_directories(e.path("out"));
                  // The link carries the very name of the product. A tool that opened this path
                  // for writing would go through it and overwrite precious.txt.
                  fs::create_symlink(e.path("precious.txt"), e.path("out/frames.wymp4"));
                  return true;
                },
                kConvert, 0, "final anim file: out/frames.wymp4",
                [](ZovtoolEnvironment& e) {
                  EXPECT_EQ(test::readFile(e.path("precious.txt")), "mine");
                  EXPECT_FALSE(isLink(e.path("out/frames.wymp4")));
                  // precious.txt holds 4 bytes, so a larger size cannot be that file's content.
                  EXPECT_GT(fs::file_size(e.path("out/frames.wymp4")), 4u);
                }},
        EnvCase{"FullDiskKeepsTheEarlierProduct",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("frames"), 4, 520, 60);
                  e.command(kFramesCommand);
                  if (!e.mountSmall("out", "16k")) return false;
                  // Written after the mount, since a mount hides whatever the folder held before.
                  test::writeFile(e.path("out/frames.mp4"), "earlier product");
                  // Leave too little room for the new product.
                  std::string filler(15 * 1024, 'f');
                  // The pieces are 15360, 3840, 960 and 240 bytes. With 4 KiB pages the disk has
                  // four, and the earlier product uses one, so the first piece cannot fit whole
                  // and the smaller ones try for what is left.
                  for (int i = 0; i < 4; ++i) {
                    // Running out of space is expected here; the exception is dropped and the next
                    // piece tried.
                    try {
                      test::writeFile(e.path("out/filler") + std::to_string(i), filler);
                    } catch (const std::exception&) {
                    }
                    filler.resize(filler.size() / 4);
                  }
                  return true;
                },
                kConvert, 255, "No space left on device",
                [](ZovtoolEnvironment& e) {
                  EXPECT_EQ(test::readFile(e.path("out/frames.mp4")), "earlier product");
                  // rfind with position 0 tests for a prefix: no file whose name starts with .zov-
                  // may remain beside the product.
                  for (const auto& entry : fs::directory_iterator(e.path("out")))
                    EXPECT_EQ(entry.path().filename().string().rfind(".zov-", 0), std::string::npos) << entry.path();
                }},
        EnvCase{"FullTemporaryFolder",
                [](ZovtoolEnvironment& e) {
                  // These 2 MiB cannot be copied into a work folder on a 1 MiB disk. The bytes are
                  // no picture, which does not matter because the run has to stop at the copy.
                  test::writeFile(e.path("frames/000.png"), std::string(2 << 20, 'x'));
                  e.command(kFramesCommand);
                  return e.mountSmall("tmp", "1m");
                },
                "TMPDIR=\"$PWD/tmp\" {zovtool} -configPath cmd.json -outputDir out/", 255,
                "e:CacheError: no space left on the disk of the work folder ",
                [](ZovtoolEnvironment& e) { EXPECT_FALSE(fs::exists(e.path("out/frames.wymp4"))); }},
        EnvCase{"TwoRunsOfInputsWithOneName",
                [](ZovtoolEnvironment& e) {
                  // Both folders are called frames, but they differ in count and width, so work
                  // files mixed between the runs would show in the products.
                  test::makeSoftAlphaFrames(e.path("a/frames"), 6, 520, 60);
                  test::makeSoftAlphaFrames(e.path("b/frames"), 9, 560, 80);
                  e.command(R"({"resourceType":"png","inputPath":"a/frames","fps":12})", "a.json");
                  e.command(R"({"resourceType":"png","inputPath":"b/frames","fps":12})", "b.json");
                  return true;
                },
                "{zovtool} -configPath a.json -outputDir outA/ > a.log 2>&1 & pa=$!; "
                "{zovtool} -configPath b.json -outputDir outB/ > b.log 2>&1; cb=$?; wait $pa; ca=$?; "
                "cat a.log b.log; exit $((ca + cb))",
                0, "final anim file: outB/frames.mp4",
                [](ZovtoolEnvironment& e) {
                  const auto a = test::probeVideo(e.path("outA/frames.mp4"));
                  const auto b = test::probeVideo(e.path("outB/frames.mp4"));
                  EXPECT_EQ(a.frames, 6);
                  // 520 is no multiple of 16 and the next one is 528; 560 is 35 times 16 and
                  // stays.
                  EXPECT_EQ(a.width, 528);
                  EXPECT_EQ(b.frames, 9);
                  EXPECT_EQ(b.width, 560);
                  EXPECT_FALSE(test::anyWorkRootLeft());
                }},
        EnvCase{"LinkedWorkFolderIsRefused",
                [](ZovtoolEnvironment& e) {
                  // The input is named docs, and so is this folder behind the link. A run that
                  // followed tmp/zov into home could clear or fill it as its own work folder.
                  test::writeFile(e.path("home/docs/letter.txt"), "dear");
                  test::writeFile(e.path("docs.qaz"), "qaz");
                  fs::create_directories(e.path("tmp"));
                  fs::create_directory_symlink(e.path("home"), e.path("tmp/zov"));
                  e.command(R"({"resourceType":"qaz","inputPath":"docs.qaz"})");
                  return true;
                },
                "TMPDIR=\"$PWD/tmp\" {zovtool} -configPath cmd.json", 255,
                "/tmp/zov is a symbolic link; it is not used",
                [](ZovtoolEnvironment& e) {
                  EXPECT_EQ(test::readFile(e.path("home/docs/letter.txt")), "dear");
                  EXPECT_FALSE(fs::exists(e.path("output/docs.wymp4")));
                }},
        EnvCase{"StalledToolIsStopped",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("frames"), 2, 520, 60);
                  e.command(kFramesCommand);
                  // Silent and far longer than the limit of 1 second that the command sets, so the
                  // run can end in time just by stopping it.
                  e.stubTool("ffmpeg", "exec sleep 60");
                  return true;
                },
                "ZOV_TOOL_SILENCE_SECONDS=1 {zovtool} -configPath cmd.json -outputDir out/", 255,
                "ProcessUtil\tError:./mac/ffmpeg wrote nothing and did not end for 1 s: it was stopped",
                [](ZovtoolEnvironment& e) { EXPECT_FALSE(fs::exists(e.path("out/frames.mp4"))); }},
        EnvCase{"OutOfMemoryWhileTheCommandIsParsed",
                [](ZovtoolEnvironment& e) {
                  if (kAddressSanitizer) {
                    e.skipReason = "the address sanitizer cannot run in a small address space";
                    return false;
                  }
                  // The largest command read, of small objects: its parse takes about 400 MB.
                  std::string json = R"({"resourceType":"png","inputPath":"frames","pad":[)";
                  while (json.size() < (16u << 20) - 16) json += R"({"a":[0]},)";
                  // The loop stops between 16777200 and 16777209 bytes, and these 3 bring the text
                  // to 16777212 at most. That is within the 16777216 bytes a command may have, so
                  // memory is what fails, not the size check. The 0 follows the last comma, which
                  // would otherwise make the JSON invalid.
                  e.command(json + "0]}");
                  return true;
                },
                "ulimit -v 300000 && {zovtool} -configPath cmd.json", 255,
                "ZovCommand\tError:Execute CMD failed: OutOfMemory: std::bad_alloc", [](ZovtoolEnvironment&) {}},
        EnvCase{"ErrorOfAReaderKeepsTheWorkFiles",
                [](ZovtoolEnvironment& e) {
                  test::writeFile(e.path("doc.json"), "{");
                  e.command(R"({"resourceType":"lottie","inputPath":"doc.json"})");
                  return true;
                },
                kConvert, 255, "ZovCommand\tError:Execute CMD failed: UnexpectedError: ",
                [](ZovtoolEnvironment&) {
                  // The file named kept marks a run folder that is to stay; the case with
                  // run-failed below relies on the same mark. If there is no zov folder at all,
                  // the iterator throws and the case fails as well.
                  bool kept = false;
                  for (const auto& entry : fs::directory_iterator(test::tempDir() + "/zov"))
                    kept = kept || fs::exists(entry.path() / "kept");
                  EXPECT_TRUE(kept);
                }},
        EnvCase{"SilenceLimitBeyondTheClock",
                [](ZovtoolEnvironment& e) {
                  // The limit in this case's command, 9223372037 s, is 9223372037000000000 ns,
                  // just over the 64-bit maximum of 9223372036854775807. The conversion must still
                  // succeed.
                  test::makeSoftAlphaFrames(e.path("frames"), 2, 120, 90);
                  e.command(kFramesCommand);
                  return true;
                },
                "ZOV_TOOL_SILENCE_SECONDS=9223372037 {zovtool} -configPath cmd.json -outputDir out/", 0,
                "final anim file: out/frames.wymp4",
                [](ZovtoolEnvironment& e) { EXPECT_GT(fs::file_size(e.path("out/frames.wymp4")), 0u); }},
        stoppedMidEncode("SigtermMidEncode",
                         "{zovtool} -configPath cmd.json > log 2>&1 & z=$!; i=0; "
                         "while [ ! -s ffmpeg.pid ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; "
                         "kill -TERM $z; wait $z; c=$?; cat log; exit $c",
                         "SignalGuard\tError:stopped by SIGTERM"),
        stoppedMidEncode("SighupMidEncode",
                         "{zovtool} -configPath cmd.json > log 2>&1 & z=$!; i=0; "
                         "while [ ! -s ffmpeg.pid ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; "
                         "kill -HUP $z; wait $z; c=$?; cat log; exit $c",
                         "SignalGuard\tError:stopped by SIGHUP"),
        interruptedWhileWriting(
            "SigintMidWebpExtraction",
            [](ZovtoolEnvironment& e) {
              fs::copy_file(test::fixturePath("webp/rotating-squares.webp"), e.path("spin.webp"));
              e.command(R"({"resourceType":"webp","inputPath":"spin.webp"})");
              // The third frame's extraction finds many frames extracted before it, as
              // in a long animation, and waits until the signal stops it.
              e.stubTool("webpmux",
                         "case \" $* \" in *\" frame 3 \"*) (cd \"$(dirname \"$6\")\" && seq 2000 | xargs touch); "
                         "echo $$ > \"$PWD/webpmux.pid\"; exec sleep 60;; esac; exec '" +
                             test::buildDir() + "/mac/webpmux' \"$@\"");
              // Other frames go to the real webpmux by its path in the build folder, since
              // mac/webpmux is now the script itself. For frame 3 the pid is written after the
              // 2000 files exist, so the signal finds them in place.
              return true;
            },
            "[ -s webpmux.pid ]"),
        interruptedWhileWriting(
            "SigintMidPacking",
            [](ZovtoolEnvironment& e) {
              // Wide enough to be scaled down first, many enough to be packed for a while.
              test::makeSoftAlphaFrames(e.path("frames"), 40, 960, 540);
              // The signal is sent once a png stands in the run's output/frames folder, which
              // shows that writing has begun.
              e.command(kFramesCommand);
              return true;
            },
            "ls \"$TMPDIR\"/zov/run-*/*/output/frames 2>/dev/null | grep -q png"),
        EnvCase{"FifoCommandFileWithoutAWriter",
                [](ZovtoolEnvironment& e) { return ::mkfifo(e.path("cmd.json").c_str(), 0600) == 0; },
                "{zovtool} -configPath cmd.json", 255, "Execute CMD failed: BadJson: ", [](ZovtoolEnvironment&) {}},
        EnvCase{"CommandFromAPipe",
                [](ZovtoolEnvironment& e) {
                  // /dev/stdin is a pipe here, not a regular file, and still has to be accepted as
                  // a command file.
                  test::makeSoftAlphaFrames(e.path("frames"), 2, 120, 90);
                  e.command(kFramesCommand);
                  return true;
                },
                "cat cmd.json | {zovtool} -configPath /dev/stdin -outputDir out/", 0,
                "final anim file: out/frames.wymp4", [](ZovtoolEnvironment&) {}},
        EnvCase{"OversizedCommandFromAPipe", [](ZovtoolEnvironment&) { return true; },
                "head -c 17000000 /dev/zero | {zovtool} -configPath /dev/stdin", 255,
                "Execute CMD failed: UnreadableFile: /dev/stdin is larger than 16777216 bytes",
                [](ZovtoolEnvironment&) {}},
        EnvCase{"CommandFromADevice", [](ZovtoolEnvironment&) { return true; }, "{zovtool} -configPath /dev/zero", 255,
                "Execute CMD failed: UnreadableFile: cannot read /dev/zero: not a regular file or a pipe",
                [](ZovtoolEnvironment&) {}},
        EnvCase{"FifoBesideTheFrames",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("frames"), 2, 120, 90);
                  e.command(kFramesCommand);
                  // Opening a FIFO for reading blocks until a writer comes, and none does. A copy
                  // that opened this entry would hang.
                  return ::mkfifo(e.path("frames/pipe").c_str(), 0600) == 0;
                },
                kConvert, 0, "/frames/pipe is a FIFO, not a regular file; it is left out of the copy",
                [](ZovtoolEnvironment& e) {
                  EXPECT_GT(fs::file_size(e.path("out/frames.wymp4")), 0u);
                  EXPECT_FALSE(test::anyWorkRootLeft());
                }},
        EnvCase{"FifoInputFile",
                [](ZovtoolEnvironment& e) {
                  e.command(R"({"resourceType":"svga","inputPath":"in.svga"})");
                  // Like the frames case, an open would block. Here the FIFO is the input itself,
                  // so the run fails, and it must do so without leaving a run folder.
                  return ::mkfifo(e.path("in.svga").c_str(), 0600) == 0;
                },
                "{zovtool} -configPath cmd.json", 255, "/in.svga is not a regular file",
                [](ZovtoolEnvironment&) { EXPECT_FALSE(test::anyWorkRootLeft()); }},
        EnvCase{"ClosedStandardOutput",
                [](ZovtoolEnvironment& e) {
                  // head leaves after one line, so later output meets a closed pipe. The status of
                  // a pipeline is that of its last command, which is why the tool's own code
                  // travels through the file named code.
                  test::makeSoftAlphaFrames(e.path("frames"), 3, 520, 60);
                  e.command(kFramesCommand);
                  return true;
                },
                "( {zovtool} -configPath cmd.json -outputDir out/; echo $? > code ) | head -1; exit $(cat code)", 0,
                "Execute CMD start with",
                [](ZovtoolEnvironment& e) { EXPECT_EQ(test::probeVideo(e.path("out/frames.mp4")).frames, 3); }},
        EnvCase{"InputPathEndingInDot",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("in/frames"), 3, 520, 60);
                  // in/sub does not exist, so the system could not resolve this path as written;
                  // it has to be reduced to in/frames by its text.
                  e.command(R"({"resourceType":"png","inputPath":"in/sub/../frames/.","fps":12})");
                  // Left by a run that was killed: its lock is free. A failed run's folder was kept on purpose.
                  test::writeFile(test::tempDir() + "/zov/run-killed/.lock", "");
                  test::writeFile(test::tempDir() + "/zov/run-failed/kept", "");
                  return true;
                },
                "{zovtool} -configPath cmd.json", 0, "final anim file: ",
                [](ZovtoolEnvironment& e) {
                  // The output folder stands beside frames. Taking the parent of "in/frames/."
                  // without reducing it first would give in/frames/output, which is ruled out
                  // below.
                  EXPECT_EQ(test::probeVideo(e.path("in/output/frames.mp4")).frames, 3);
                  EXPECT_FALSE(fs::exists(e.path("in/sub")));
                  EXPECT_FALSE(fs::exists(e.path("in/frames/output")));
                  EXPECT_FALSE(fs::exists(test::tempDir() + "/zov/run-killed"));
                  EXPECT_TRUE(fs::exists(test::tempDir() + "/zov/run-failed/kept"));
                  // The run leaves this folder in place as it should, so the case clears away what
                  // it planted.
                  fs::remove_all(test::tempDir() + "/zov/run-failed");
                }},
        EnvCase{"OutputDirIsAFile",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("frames"), 3, 120, 90);
                  e.command(kFramesCommand);
                  test::writeFile(e.path("out"), "a file");
                  return true;
                },
                "{zovtool} -configPath cmd.json -outputDir out", 255,
                "-outputDir out/ is not a folder; the product stays at ",
                [](ZovtoolEnvironment& e) {
                  EXPECT_EQ(test::readFile(e.path("out")), "a file");
                  // The product must not turn up in the default folder either, as if no -outputDir
                  // had been given.
                  EXPECT_FALSE(fs::exists(e.path("output/frames.wymp4")));
                  EXPECT_TRUE(test::anyWorkRootLeft());  // the product is kept in the work files
                }},
        EnvCase{"EmptyProductOfMp4edit",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("frames"), 2, 520, 60);
                  e.command(kFramesCommand);
                  // The stub empties or creates the file named by its fourth argument and exits
                  // with 0, so the failure has to be noticed from the product and not from the
                  // exit code.
                  e.stubTool("mp4edit", ": > \"$4\"");
                  return true;
                },
                kConvert, 255, "AnimTool\tmergeBin2Zov result=fail",
                [](ZovtoolEnvironment& e) { EXPECT_FALSE(fs::exists(e.path("out/frames.mp4"))); }},
        converterExitsZero("EmptyProductOfConverter", false, kEmptyProduct,
                           "AnimTool\tError:./mac/ZADORedurivod left an empty product at "),
        converterExitsZero("NoProductOfConverter", false, "exit 0",
                           "AnimTool\tError:./mac/ZADORedurivod left no product at "),
        converterExitsZero("EmptyProductOfConverterForALottieDocument", true, kEmptyProduct,
                           "AnimTool\tError:./mac/ZADORedurivod left an empty product at "),
        EnvCase{"MissingConverter",
                [](ZovtoolEnvironment& e) {
                  test::makeSoftAlphaFrames(e.path("frames"), 2, 100, 100);
                  e.command(kFramesCommand);
                  // Called for its side effect: mac becomes a folder of this case's own. Without
                  // it, the removal on the next line would go through SetUp's link and delete the
                  // converter from the build folder.
                  e.stubTool("ZADORedurivod", "exit 0");
                  fs::remove(e.path("mac/ZADORedurivod"));
                  return true;
                },
                kConvert, 255,
                "AnimTool\tError:createVideo error:Cannot run program \"./mac/ZADORedurivod\": No such file",
                [](ZovtoolEnvironment& e) { EXPECT_FALSE(fs::exists(e.path("out/frames.wymp4"))); }}),
    test::caseName);

}  // namespace
}  // namespace zov
