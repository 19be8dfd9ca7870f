/*
 * Checks how SvgaUtil unpacks zip archives, recognises link entries and inflates zlib data, using
 * input built in memory. The archive tests that unpack go through unzipInto, which gathers the
 * folder's content, the log text, the returned reason and the standard error output of one run
 * into an Unzipped. Several damaged inputs are valid archives that were cut short or had bytes
 * replaced. The log recorder and the standard error capture are shared by the whole process, so
 * runs must follow one another and not overlap.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "inputs/svga/svga_util.h"
#include "support/log_recorder.h"
#include "support/test_support.h"
#include "svga/svga_test_util.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

using test::zipOf;

// Directory iteration has no fixed order, so the names are sorted to compare with literal lists.
// Subfolders are listed by name but not entered.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Unzipped {
  std::vector<std::string> files;
  std::string out;
  std::string error;  // the reason returned, "" on success
  std::string trace;  // what went to standard error
};

// Runs one unpacking into dir, creating it if needed. Files already in dir would show up in the
// result, so each call is given a folder of its own.
Unzipped unzipInto(const std::string& zip, const std::string& dir, const SvgaUtil::ArchiveLimits& limits = {}) {
  fs::create_directories(dir);
  // Drops lines logged by an earlier call, since a test may unpack several archives and compare
  // the log text whole.
  test::LogRecorder::instance().clear();
  testing::internal::CaptureStderr();
  const Status unzipped = SvgaUtil::unzip(test::wire::span(zip), dir, limits);
  Unzipped u;
  // Ends the capture begun above; it has to end before another can start.
  u.trace = testing::internal::GetCapturedStderr();
  u.out = test::LogRecorder::instance().text();
  u.files = filesIn(dir);
  if (!unzipped) u.error = unzipped.error().text;
  return u;
}

// The log is compared for equality, so an additional line would fail the tests. Success leaves
// both lines, a failure leaves the first alone.
constexpr char kPrepare[] = "I SvgaUtil ================ unzip prepare ================\n";
constexpr char kComplete[] = "E SvgaUtil ================ unzip complete ================\n";

TEST(SvgaUtil, UnzipWritesTopLevelFilesOnly) {
  const std::string root = test::makeScratchDir("unzip");
  // img.png appears twice to show that the later entry replaces the earlier one. The entries with
  // a slash in their names must leave nothing behind.
  const auto u = unzipInto(zipOf({{"movie.binary", "m"},
                                  {"img.png", "p"},
                                  {"folder/", ""},
                                  {"folder/movie.spec", "x"},
                                  {"img.png", "later"},
                                  {"link", "/etc/passwd", true},
                                  {"a/../b", "t"}}),
                           root + "/w");
  EXPECT_EQ(u.out, std::string(kPrepare) + kComplete);
  // A link entry never becomes a link: at most a plain file holding the target's text.
  for (const auto& name : u.files) EXPECT_FALSE(fs::is_symlink(root + "/w/" + name)) << name;
  EXPECT_TRUE(std::find(u.files.begin(), u.files.end(), "movie.binary") != u.files.end());
  EXPECT_TRUE(std::find(u.files.begin(), u.files.end(), "folder") == u.files.end());
  // The path a/../b would resolve to b, so its absence shows that the name was not normalised and
  // then written.
  EXPECT_TRUE(std::find(u.files.begin(), u.files.end(), "b") == u.files.end());
  EXPECT_EQ(test::readFile(root + "/w/img.png"), "later");
  // An archive without entries counts as success and logs both lines.
  EXPECT_EQ(unzipInto(zipOf({}), root + "/empty").out, std::string(kPrepare) + kComplete);
}

// The unpacking cannot see a link in a zip's local headers; the central
// directory tells, for the last entry of a name.
TEST(SvgaUtil, LinkEntriesAreToldFromTheCentralDirectory) {
  struct Case {
    const char* name;
    std::string zip;
    bool link;
  };
  const std::string linked = zipOf({{"a.png", "a"}, {"movie.binary", "/etc/passwd", true}});
  std::string commented = linked;
  // An end record without a comment is 22 bytes and closes with a two-byte little-endian length,
  // so its low byte is second from the end. With "hello" appended, the record no longer sits
  // exactly 22 bytes before the end.
  commented[commented.size() - 2] = 5;  // the end record's comment length
  commented += "hello";
  // With a repeated name the last entry decides, and the name must match in full. Cutting 22 bytes
  // removes just the end record; cutting 30 also takes the last 8 bytes of the directory.
  // Unreadable input is reported as no link.
  const Case cases[] = {
      {"link", linked, true},
      {"link in a zip with a comment", commented, true},
      {"plain file", zipOf({{"movie.binary", "m"}}), false},
      {"plain file after the link", zipOf({{"movie.binary", "/x", true}, {"movie.binary", "m"}}), false},
      {"link after the plain file", zipOf({{"movie.binary", "m"}, {"movie.binary", "/x", true}}), true},
      {"other name", zipOf({{"movie.binaryx", "/x", true}}), false},
      {"directory cut off", linked.substr(0, linked.size() - 30), false},
      {"no end record", linked.substr(0, linked.size() - 22), false},
      {"not a zip", "PK\x05\x06", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SvgaUtil::isLinkEntry(test::wire::span(c.zip), "movie.binary"), c.link) << c.name;
}

TEST(SvgaUtil, UnzipStopsAtDamageAndKeepsWhatCameBefore) {
  const std::string root = test::makeScratchDir("unzip-damage");
  struct Case {
    const char* name;
    std::string zip;
    SvgaUtil::ArchiveLimits limits;
    std::vector<std::string> files;
    std::string reason;  // after "unzip stopped: "
  };
  std::string noise;
  // The unsigned arithmetic wraps, giving the same noise on each run. Noise hardly compresses, so
  // an archive of two such files is a little over 10000 bytes, and half of it plus 1000 ends
  // inside b.png's data.
  for (std::uint32_t x = 1; noise.size() < 5000; x = x * 1103515245u + 12345u) noise.push_back(char(x >> 24));
  const std::string good = zipOf({{"a.png", noise}, {"b.png", noise}});
  std::string badName = zipOf({{"a.png", "a"}, {"..", "x"}, {"c.png", "c"}});
  // The limits are entry count, bytes per entry and bytes in total. In "bomb" 3 MiB of zeros meet
  // a 1 MiB entry bound; in "total" two files of 5000 bytes pass 6000 during the second, which is
  // why b.png is listed. In "count" the second entry is refused before its file is made.
  const Case cases[] = {
      {"traversal", badName, {}, {"a.png"}, "Found Zip Path Traversal Vulnerability with $dstDirCanonicalPath"},
      {"truncated", good.substr(0, good.size() / 2 + 1000), {}, {"a.png", "b.png"}, "damaged archive: "},
      {"bomb",
       zipOf({{"a.png", "a"}, {"zeros", std::string(3 << 20, '\0')}, {"c.png", "c"}}),
       {20000, 1 << 20, 1ull << 30},
       {"a.png", "zeros"},
       "an archive entry is larger than allowed: zeros"},
      {"total", good, {20000, 1 << 20, 6000}, {"a.png", "b.png"}, "the archive unpacks to more than allowed"},
      {"count", good, {1, 1 << 20, 1ull << 30}, {"a.png"}, "the archive holds too many entries"},
      {"not a zip", "PK\x03\x04 but nothing else of a zip", {}, {}, "damaged archive: "},
  };
  for (const auto& c : cases) {
    const auto u = unzipInto(c.zip, root + "/" + c.name, c.limits);
    EXPECT_EQ(u.out, kPrepare) << c.name;  // no "unzip complete" after a failure
    EXPECT_EQ(u.files, c.files) << c.name;
    // The reason is returned and printed once, whole, on standard error.
    EXPECT_EQ(u.error.rfind("unzip stopped: " + c.reason, 0), 0u) << c.name << ": " << u.error;
    // Equality, not a search, so a reason printed twice would fail.
    EXPECT_EQ(u.trace, "SvgaUtil: " + u.error + "\n") << c.name;
  }
  EXPECT_FALSE(fs::exists(root + "/x"));
  // The part of the entry being read when the bound was met stays as far as it was written.
  EXPECT_LE(fs::file_size(root + "/bomb/zeros"), std::uintmax_t(1 << 20));
}

// The archive with every stored copy of the name `from` (local header and
// central directory) replaced by `to`, of the same length.
std::string renamed(std::string zip, const std::string& from, const std::string& to) {
  // Equal length keeps the sizes and offsets stored in the zip valid. The search resumes at the
  // same position, so to must differ from from or the loop would not end.
  for (auto at = zip.find(from); at != std::string::npos; at = zip.find(from, at)) zip.replace(at, from.size(), to);
  return zip;
}

TEST(SvgaUtil, EntryNamesAreTakenAsStored) {
  const std::string root = test::makeScratchDir("unzip-names");
  const auto backslash =
      unzipInto(renamed(zipOf({{"a/b.png", "p"}, {"c.png", "c"}}), "a/b.png", "a\\b.png"), root + "/backslash");
  EXPECT_EQ(backslash.out, std::string(kPrepare) + kComplete);
  // The backslash is an ordinary character here, so the entry counts as top-level and becomes one
  // file.
  EXPECT_EQ(backslash.files, (std::vector<std::string>{"a\\b.png", "c.png"}));
  EXPECT_EQ(test::readFile(root + "/backslash/a\\b.png"), "p");

  // A NUL in a name is damage, not the end of the name.
  const auto nul = unzipInto(
      renamed(zipOf({{"a.png", "a"}, {"bXc.png", "b"}, {"d.png", "d"}}), "bXc.png", std::string("b\0c.png", 7)),
      root + "/nul");
  // The replacement is built with an explicit length of 7, as a plain literal would end at the
  // NUL. The entry before it stays and d.png after it is not reached.
  EXPECT_EQ(nul.out, kPrepare);
  EXPECT_EQ(nul.files, (std::vector<std::string>{"a.png"}));

  const auto dots = unzipInto(renamed(zipOf({{"a.png", "a"}, {"xy/b", "b"}}), "xy/b", "..\\b"), root + "/dots");
  EXPECT_EQ(dots.files, (std::vector<std::string>{"..\\b", "a.png"}));  // a plain name inside the folder
  EXPECT_FALSE(fs::exists(root + "/b"));
}

// windowBits picks the wrapper: 15 for zlib, 31 for gzip, -15 for bare deflate data.
std::string deflated(const std::string& data, int windowBits) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  // One call finishes the stream because the output was sized from deflateBound.
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(SvgaUtil, InflateTakesZlibStreamsOnly) {
  std::string movie;
  for (int i = 0; i < 5000; ++i) movie += std::to_string(i);
  const std::string zlib = deflated(movie, 15);
  // Reads the value without checking, so it may be used on successful results alone.
  auto asText = [](const Result<std::vector<std::uint8_t>>& r) { return std::string(r->begin(), r->end()); };

  EXPECT_EQ(asText(SvgaUtil::inflate(test::wire::span(zlib))), movie);
  EXPECT_EQ(asText(SvgaUtil::inflate(test::wire::span(zlib + "trailing bytes"))), movie);
  EXPECT_TRUE(SvgaUtil::inflate({}).value().empty());
  // A stream cut in half is no error: what was decoded so far comes back, and it must be a true
  // beginning of the movie.
  const auto cut = SvgaUtil::inflate(test::wire::span(zlib.substr(0, zlib.size() / 2)));
  ASSERT_TRUE(cut.ok());
  EXPECT_GT(cut->size(), 0u);
  EXPECT_EQ(asText(cut), movie.substr(0, cut->size()));
  EXPECT_FALSE(SvgaUtil::inflate(test::wire::span(deflated(movie, 31))).ok());   // gzip
  EXPECT_FALSE(SvgaUtil::inflate(test::wire::span(deflated(movie, -15))).ok());  // raw deflate
  EXPECT_FALSE(SvgaUtil::inflate(test::wire::span(std::string("\x50\x4B\x03\x04", 4))).ok());
  // The bound applies to the output: 100000 equal bytes compress to far less than 50000 but
  // inflate to twice that.
  const auto bounded = SvgaUtil::inflate(test::wire::span(deflated(std::string(100000, 'z'), 15)), 50000);
  ASSERT_FALSE(bounded.ok());
  EXPECT_NE(bounded.error().text.find("inflates past"), std::string::npos);
}

}  // namespace
}  // namespace zov
