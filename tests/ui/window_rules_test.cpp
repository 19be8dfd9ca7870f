// The window's pure rules, one table each.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "common/common_arg.h"
#include "support/test_support.h"
#include "ui/base_dir_rule.h"
#include "ui/settings_file.h"
#include "ui/window_record.h"

namespace zov::ui {
namespace {

// One row of the command table: os, base and tool are passed to windowToolCommand as they stand,
// and expected is the whole command text, compared character for character.
struct ToolCase {
  const char* name;
  const char* os;
  const char* base;
  const char* tool;
  bool inFolder;  // whether the tool folder holds the program
  const char* expected;
};

// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// ToolCase. Without it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class WindowToolCommand : public testing::TestWithParam<ToolCase> {};

TEST_P(WindowToolCommand, FollowsTheSystemAndTheToolFolder) {
  const ToolCase& c = GetParam();
  // The fake check ignores the path it is asked about and gives the row's answer, so the rows
  // never touch the disk. It also means they do not pin which path the rule looks up.
  auto exists = [&](const std::string&) { return c.inFolder; };
  EXPECT_EQ(windowToolCommand(c.os, c.base, c.tool, exists), c.expected);
}

// The mac rows expect the folder path although the check answers false. Base and "/mac/" are
// joined without tidying, so "/Apps/" gives "/Apps//mac/". On Windows ffmpeg and mp4edit get the
// "win/" prefix while the other two tools stay bare, even with a check that says yes. On Linux the
// check decides: yes gives "./mac/mp4edit", no gives the bare name.
INSTANTIATE_TEST_SUITE_P(Window, WindowToolCommand,
                         testing::Values(ToolCase{"MacAddsTheSlash", "mac os x", "/Apps/Tool.app", "ffmpeg", false,
                                                  "/Apps/Tool.app/mac/ffmpeg"},
                                         ToolCase{"MacAfterTrailingSlash", "mac os x", "/Apps/", "ZADORedurivod", false,
                                                  "/Apps//mac/ZADORedurivod"},
                                         ToolCase{"WindowsFfmpeg", "windows 10", ".", "ffmpeg", true, "win/ffmpeg"},
                                         ToolCase{"WindowsMp4edit", "windows 10", ".", "mp4edit", true, "win/mp4edit"},
                                         ToolCase{"WindowsConverterBare", "windows 10", ".", "ZADORedurivod", true,
                                                  "ZADORedurivod"},
                                         ToolCase{"WindowsDwebpBare", "windows 10", ".", "dwebp", true, "dwebp"},
                                         ToolCase{"LinuxToolFolder", "linux", ".", "mp4edit", true, "./mac/mp4edit"},
                                         ToolCase{"LinuxBareWithoutFolder", "linux", ".", "webpmux", false, "webpmux"}),
                         zov::test::caseName);

// The check answers true here, which on Linux would give "./mac/..." paths. With an empty system
// name the commands stay bare all the same.
TEST(WindowRecord, EmptySystemNameKeepsTheBareNames) {
  WindowSnapshot snapshot;
  snapshot.resourceType = kResPng;
  // Both texts must parse as numbers, or fillRecord ends with kBadNumber instead of kReady.
  snapshot.bitrateText = "1000";
  snapshot.crfText = "29";
  CommonArg arg;
  RecordContext context{"", ".", [](const std::string&) { return true; }, {}};
  // ASSERT rather than EXPECT: the command fields below mean nothing unless the record was filled.
  ASSERT_EQ(fillRecord(snapshot, std::nullopt, context, arg).outcome, FillOutcome::kReady);
  EXPECT_EQ(arg.ffmpegCmd, "ffmpeg");
  EXPECT_EQ(arg.converterCmd, "ZADORedurivod");
  EXPECT_EQ(arg.webpmuxCmd, "webpmux");
}

struct BaseCase {
  const char* name;
  const char* location;
  const char* expected;
};

void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

class BaseDirFromLocation : public testing::TestWithParam<BaseCase> {};

// The marker "/build/" and the working folder "/home/u" are the same for every row; the location
// alone varies.
TEST_P(BaseDirFromLocation, CutsAtTheMarkersAndNormalises) {
  EXPECT_EQ(baseDirFromLocation(GetParam().location, "/build/", "/home/u"), GetParam().expected);
}

// Worked rows: "/src/proj/build/zovtool" is cut in front of "/build/" and leaves "/src/proj"; what
// follows that marker, such as "x.app", has no say. A bundle is cut right after its first ".app".
// A location with neither marker keeps its last name and loses just the "." parts and the doubled
// or trailing slashes. "lib/../bin" is taken from the working folder, so "/home/u/lib/../bin"
// becomes "/home/u/bin", and an empty location gives the working folder itself.
INSTANTIATE_TEST_SUITE_P(
    Window, BaseDirFromLocation,
    testing::Values(BaseCase{"Bundle", "/Applications/Tool.app/Contents/app/zovtool", "/Applications/Tool.app"},
                    BaseCase{"FirstAppOnly", "/A/x.app/Contents/y.app/z", "/A/x.app"},
                    BaseCase{"DevelopmentBuild", "/src/proj/build/zovtool", "/src/proj"},
                    BaseCase{"MarkerBeforeApp", "/src/a.app/build/x.app/zovtool", "/src/a.app"},
                    BaseCase{"PlainLocation", "/opt/tool/./bin//zovtool/", "/opt/tool/bin/zovtool"},
                    BaseCase{"RelativeAgainstWorkingFolder", "lib/../bin", "/home/u/bin"},
                    BaseCase{"UnknownLocation", "", "/home/u"}),
    zov::test::caseName);

// The calls share one process-wide flag, so their order is the test: once "mac os x" has set it,
// the empty name and "freebsd" must leave it true, and the Windows name must clear it. Ending on
// Windows also leaves the flag cleared for tests that run later in the same process.
TEST(OsFlag, MacSetsWindowsClearsOthersLeave) {
  applyOsFlag("linux");
  EXPECT_FALSE(isMac());
  applyOsFlag("mac os x");
  EXPECT_TRUE(isMac());
  applyOsFlag("");
  EXPECT_TRUE(isMac());
  applyOsFlag("freebsd");
  EXPECT_TRUE(isMac());
  applyOsFlag("windows 11");
  EXPECT_FALSE(isMac());
}

struct ProgressCase {
  float fraction;
  const char* text;
};

// The percentage is cut, not rounded: 0.999 is 99.9 percent and shows "99%". A fraction of 1.0 is
// held at "99%" too, so this text does not announce completion. NaN needs its own route, because
// converting it to an integer is undefined in C++.
TEST(ProgressText, TruncatesCapsAndTreatsNanAsZero) {
  const ProgressCase cases[] = {{0.0f, "0%"},  {0.5f, "50%"},         {0.999f, "99%"},
                                {1.0f, "99%"}, {std::nanf(""), "0%"}, {0.07f, "7%"}};
  // The fraction is streamed into the message because all rows share one test, and the failing one
  // could not be told apart otherwise.
  for (const auto& c : cases) EXPECT_EQ(progressText(c.fraction), c.text) << c.fraction;
}

TEST(ParseInt32, AcceptsOnlySignedDecimalDigits) {
  // The whole text has to be a number: blanks on either side, a fraction or trailing letters give
  // nullopt, not a partial value. A leading plus is accepted. 2147483648 is one above the 32-bit
  // range and is refused instead of wrapping. The lowest value comes from numeric_limits because
  // 2147483648 without its minus sign does not fit a 32-bit int.
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"1000", 1000},
      {"-7", -7},
      {"+12", 12},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"1000 ", std::nullopt},
      {" 1000", std::nullopt},
      {"", std::nullopt},
      {"1.5", std::nullopt},
      {"-", std::nullopt},
      {"12abc", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseInt32(text), expected) << '"' << text << '"';
}

// One pair of typed number texts. log is the start of the expected message, so whatever follows it
// in the message is left open.
struct FillCase {
  const char* name;
  const char* bitrate;
  const char* crf;
  const char* log;  // "" when the record is ready
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillNumbers : public testing::TestWithParam<FillCase> {};

TEST_P(FillNumbers, BadBitrateOrCrfStopsWithTheBitrateText) {
  WindowSnapshot snapshot;
  snapshot.bitrateText = GetParam().bitrate;
  snapshot.crfText = GetParam().crf;
  CommonArg arg;
  // The real file check goes in here, but the commands it influences are not looked at, so the
  // result does not depend on which tools are installed.
  const FillResult result = fillRecord(snapshot, std::nullopt, RecordContext{"linux", ".", toolFileExists, {}}, arg);
  // Looks at the first character: an empty log string marks a row whose numbers are good.
  if (*GetParam().log == 0) {
    EXPECT_EQ(result.outcome, FillOutcome::kReady);
    return;
  }
  EXPECT_EQ(result.outcome, FillOutcome::kBadNumber);
  // rfind with position 0 can match at the very start and nowhere else, so this is a starts-with
  // test; a mismatch gives npos, not 0.
  EXPECT_EQ(result.message.rfind(GetParam().log, 0), 0u) << result.message;
}

// The message repeats the bitrate text as typed, directly followed by "not". The blank in "1000
// not" is therefore the input's own trailing blank, while a bitrate of "1000" with the bad crf "x"
// gives "1000not" and does not mention the crf. An empty bitrate leaves just "error not".
INSTANTIATE_TEST_SUITE_P(Window, FillNumbers,
                         testing::Values(FillCase{"Good", "800", "20", ""},
                                         FillCase{"TrailingBlank", "1000 ", "29", "bitrate format error 1000 not"},
                                         FillCase{"BadCrfShowsBitrate", "1000", "x", "bitrate format error 1000not"},
                                         FillCase{"Empty", "", "29", "bitrate format error not"}),
                         zov::test::caseName);

// ---- settings file ----

PropertyTable parsed(std::string_view text) {
  PropertyTable table;
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns a table. After a failure the caller still gets the entries read so far.
  EXPECT_TRUE(Properties::parse(text, table).ok()) << text;
  return table;
}

TEST(Properties, ReadsTheLineFormat) {
  // LF, CR LF and a lone CR each end a line, and "=", ":" or a blank separates key and value. A
  // backslash at the end of a line joins the next one without its leading blanks, so d becomes
  // "one two\". Comments do not continue that way, which is why "next=1" counts as an entry. The
  // unknown escape "\q" yields "q", and a lone backslash at the end of the text is dropped.
  const PropertyTable table = parsed(
      "# comment\n! other comment\n  \n"
      "a=1\r\nb : 2\rc 3\n"
      "d=one \\\n    two\\\\\n"
      "e\\ key=x\\ty\\u00e9\\q\n"
      "f=trailing  \n"
      "a=later\n"
      "   g\\=h=\\u4e2d\n"
      "# continued comment \\\nnext=1\n"
      "empty=\n"
      "nosep\n"
      "eof=end\\");
  const PropertyTable expected = {{"a", "later"},
                                  {"b", "2"},
                                  {"c", "3"},
                                  {"d", "one two\\"},
                                  {"e key", "x\ty\xC3\xA9q"},
                                  {"f", "trailing  "},
                                  {"g=h", "\xE4\xB8\xAD"},
                                  {"next", "1"},
                                  {"empty", ""},
                                  {"nosep", ""},
                                  {"eof", "end"}};
  EXPECT_EQ(table, expected);
}

TEST(Properties, MalformedUnicodeEscapeStopsTheReading) {
  const std::pair<const char*, PropertyTable> cases[] = {
      {"a=\\u12", {}}, {"a=\\u12g4", {}}, {"before=1\n\\u12=x\nafter=2", {{"before", "1"}}}};
  for (const auto& [text, kept] : cases) {
    PropertyTable table;
    const Status status = Properties::parse(text, table);
    ASSERT_FALSE(status.ok()) << text;
    EXPECT_EQ(status.error().text, "Malformed \\uxxxx encoding.");
    EXPECT_EQ(table, kept) << text;
  }
}

TEST(Properties, EscapesSoThatEveryTextComesBack) {
  // A bare blank would end the key when read back, so blanks inside a key are escaped. In a value
  // a leading blank needs it, since blanks after the separator are skipped; the one between "lead"
  // and "mid" stays plain.
  EXPECT_EQ(Properties::escapeKey("a b=c"), "a\\ b\\=c");
  EXPECT_EQ(Properties::escapeValue(" lead mid"), "\\ lead mid");
  EXPECT_EQ(Properties::escapeValue("#!:=\\\t\f"), "\\#\\!\\:\\=\\\\\\t\\f");
  // Each value would change if written raw: the first would lose its leading blank, and the last
  // ends in a backslash, which would join the following line to it.
  const PropertyTable table = {{"path", " /a b/#1=x:y!"},
                               {"evil", "x\r\nfps=60\nversion=1"},
                               {"cjk", "中文 路径"},
                               {"key with blank", "\\trail\\"}};
  const std::string text = Properties::format(table, "Sat Dec 19 05:00:00 UTC 2026");
  // Both heading lines begin with "#", so the reader skips them and the round trip below compares
  // entries alone.
  EXPECT_EQ(text.rfind("#\n#Sat Dec 19 05:00:00 UTC 2026\n", 0), 0u);
  EXPECT_EQ(parsed(text), table);  // a CR or LF inside a value never starts a key
}

PropertyTable version2(std::initializer_list<std::pair<const std::string, std::string>> extra) {
  PropertyTable table{{"version", "2"}};
  // insert leaves existing keys alone, so a "version" among the extra entries would not replace
  // "2".
  table.insert(extra);
  return table;
}

// The version is a gate for the whole table. Under version "1" the valid fps "60" is ignored and
// the record keeps its 25, and the path stays unset instead of becoming empty text.
TEST(ReadSettings, MissingOrOtherVersionGivesTheDefaults) {
  for (const PropertyTable& table :
       {PropertyTable{}, PropertyTable{{"version", "1"}, {"fps", "60"}, {"svgaFilePath", "/a.svga"}}}) {
    CommonArg record;
    readSettings(table, record);
    EXPECT_EQ(record.fps, 25);
    EXPECT_FALSE(record.svgaFilePath.has_value());
    EXPECT_EQ(record.resMediaType, 0);
  }
}

// The number for scale may have blanks around it. The key "pngAudioPath" fills the field
// audioPath. Paths of the WebP and Lottie panels both come back under one type number, because
// reading does not select by type the way putSettings does.
TEST(ReadSettings, ReadsEveryKeyOfVersion2) {
  CommonArg record;
  readSettings(version2({{"fps", "30"},
                         {"scale", " 1.0 "},
                         {"enableH265", "true"},
                         {"inputPngDirPath", "/f"},
                         {"pngAudioPath", "/a.mp3"},
                         {"bitrate", "800"},
                         {"enableCrf", "TRUE"},
                         {"crf", "20"},
                         {"resMediaType", "3"},
                         {"webpAniBatchFileDir", "/w"},
                         {"isWebpAniBatchConvert", "true"},
                         {"lottieFilePath", "/l.json"}}),
               record);
  EXPECT_EQ(record.fps, 30);
  EXPECT_EQ(record.scale, 1.0f);
  EXPECT_TRUE(record.enableH265);
  EXPECT_FALSE(record.enableCrf);  // only "true" is true
  EXPECT_EQ(record.inputPngDirPath, "/f");
  EXPECT_EQ(record.audioPath, "/a.mp3");
  EXPECT_EQ(record.bitrate, 800);
  EXPECT_EQ(record.crf, 20);
  EXPECT_EQ(record.resMediaType, 3);
  EXPECT_EQ(record.webpAniBatchFileDir, "/w");
  EXPECT_TRUE(record.isWebpAniBatchConvert);
  EXPECT_EQ(record.lottieFilePath, "/l.json");
  EXPECT_EQ(record.svgaFilePath, "");  // an absent path reads as empty text
}

// Fields are read in a fixed order and the first bad number ends the reading, so a valid bitrate
// after a bad fps is not taken. What was read before it stays. Moving a key in the reading order
// changes which settings survive a damaged file.
TEST(ReadSettings, BadNumberKeepsTheDefaultsOfEveryLaterField) {
  CommonArg record;
  readSettings(version2({{"fps", "abc"}, {"bitrate", "800"}, {"resMediaType", "2"}, {"svgaFilePath", "/s.svga"}}),
               record);
  EXPECT_EQ(record.fps, 25);
  EXPECT_EQ(record.bitrate, 1000);
  EXPECT_EQ(record.resMediaType, 0);
  EXPECT_FALSE(record.svgaFilePath.has_value());

  CommonArg later;
  // The bad crf sits between the folder path, which is read, and the type, which is not. "1e3" is
  // refused because exponents are not accepted.
  readSettings(version2({{"fps", "12"}, {"crf", "1e3"}, {"inputPngDirPath", "/f"}, {"resMediaType", "2"}}), later);
  EXPECT_EQ(later.fps, 12);
  EXPECT_EQ(later.inputPngDirPath, "/f");
  EXPECT_EQ(later.crf, 29);
  EXPECT_EQ(later.resMediaType, 0);

  // The type is read between the panels' keys: those of SVGA and WebP before it, of QAZ and Lottie after it.
  CommonArg badType;
  readSettings(version2({{"svgaFilePath", "/s.svga"},
                         {"webpAniFilePath", "/w.webp"},
                         {"resMediaType", "x"},
                         {"qazFilePath", "/q.qaz"}}),
               badType);
  EXPECT_EQ(badType.svgaFilePath, "/s.svga");
  EXPECT_EQ(badType.webpAniFilePath, "/w.webp");
  EXPECT_EQ(badType.resMediaType, 0);
  // Unset, not empty: a reading that gets as far as a path field gives it empty text when the key
  // is absent, so nullopt shows that this field was not reached.
  EXPECT_FALSE(badType.qazFilePath.has_value());
}

TEST(PutSettings, ATypeNumberOfNoInputTypeIsKeptAndWritesNoInputKeys) {
  CommonArg record;
  readSettings(version2({{"resMediaType", "7"}, {"svgaFilePath", "/s.svga"}}), record);
  EXPECT_EQ(record.resMediaType, 7);
  PropertyTable table;
  // The table starts empty, so any key found in it was written by putSettings. The record does
  // hold the SVGA path read above; it is left out because type 7 selects no panel.
  putSettings(table, record);
  EXPECT_EQ(table.at("resMediaType"), "7");
  EXPECT_EQ(table.count("svgaFilePath"), 0u);
}

TEST(PutSettings, WritesCommonKeysAndOnlyTheSavedTypesInputKeys) {
  // The table already has entries, as when saving over existing settings. putSettings changes it
  // in place: the old path of another type and the unknown key must both survive.
  PropertyTable table{{"webpAniFilePath", "/old.webp"}, {"other", "kept"}};
  CommonArg record;
  record.resMediaType = kResSvga;
  record.svgaFilePath = "/in/a.svga";
  record.svgaBatchFileDir = "/in";
  record.isSvgaBatchConvert = true;
  record.scale = 1.0f;
  record.enableH265 = false;
  putSettings(table, record);
  EXPECT_EQ(table.at("version"), "2");
  // The float is written with its decimal part, "1.0" and not "1".
  EXPECT_EQ(table.at("scale"), "1.0");
  EXPECT_EQ(table.at("enableH265"), "false");
  EXPECT_EQ(table.at("enableCrf"), "false");
  // A path that was never set is written as empty text, so the key is present even though there is
  // no value.
  EXPECT_EQ(table.at("inputPngDirPath"), "");
  EXPECT_EQ(table.at("svgaFilePath"), "/in/a.svga");
  EXPECT_EQ(table.at("isSvgaBatchConvert"), "true");
  EXPECT_EQ(table.at("svgaBatchFileDir"), "/in");
  EXPECT_EQ(table.at("webpAniFilePath"), "/old.webp");
  EXPECT_EQ(table.at("other"), "kept");
  // Keys of types other than the saved one are not created either, not even with empty text.
  EXPECT_EQ(table.count("qazFilePath"), 0u);
}

}  // namespace
}  // namespace zov::ui
