/*
 * Checks how a JSON command becomes a CommandArg: which values are accepted, which are replaced
 * with a printed warning, and which commands are refused. The first tests go through the local
 * parse helper, which feeds strictly parsed JSON to CommandArg::parse and keeps the result
 * together with what was printed. Dynamic items take one more step, through
 * ZovCommand::buildSourceList, which yields the ordered sources or nothing. The last tests call
 * JsonUtil directly, for the documents it must reject and the sizes it must still handle.
 */
#include <gtest/gtest.h>

#include "cli/command_arg.h"
#include "cli/zov_command.h"
#include "common/json_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

// Three outcomes are told apart: arg set means accepted, failure set means refused, and both empty
// means the resource type is unknown.
struct Parsed {
  std::optional<CommandArg> arg;
  std::string out;
  std::string failure;  // the reason a command is refused, or ""
};

// The capture starts before parsing, so out holds exactly what this one call printed. The JSON
// must itself be acceptable to parseStrict; documents that throw are tested directly further down.
Parsed parse(const std::string& json) {
  testing::internal::CaptureStdout();
  Parsed p;
  auto parsed = CommandArg::parse(JsonUtil::parseStrict(json));
  p.out = testing::internal::GetCapturedStdout();
  // Success can still carry an empty optional, so this branch may leave arg unset with no failure
  // text.
  if (parsed) p.arg = std::move(*parsed);
  else p.failure = parsed.error().text;
  return p;
}

TEST(CommandArg, PngDefaultsWarnInOrder) {
  const auto p = parse(R"({"resourceType":"png","inputPath":"/w/frames"})");
  ASSERT_TRUE(p.arg);
  // The whole text is compared, so the order of the warnings counts as well as their wording. A
  // missing number shows up as -1 in its warning.
  EXPECT_EQ(p.out,
            "CommandLine resource     :png\n"
            "ZovCommand\tWarning:bad fps:-1, and use default value:25\n"
            "ZovCommand\tWarning:bad bitrate:-1, and use default value:1000\n"
            "ZovCommand\tWarning:bad scale:-1.0, and use default value:0.5\n"
            "ZovCommand\tWarning:bad compatibilityMode:-1, and use default value:true\n");
  EXPECT_EQ(p.arg->fps, 25);
  EXPECT_EQ(p.arg->bitrate, 1000);
  EXPECT_EQ(p.arg->scale, 0.5f);
  EXPECT_TRUE(p.arg->compatibilityMode);
  EXPECT_EQ(p.arg->hdrScaleFactor, 1.0f);
  EXPECT_FALSE(p.arg->dynamicItems);
}

struct ValueCase {
  const char* name;
  const char* members;
  int fps;
  float scale;
  const char* warning;  // a warning that must appear, or ""
};
// GoogleTest finds this by argument lookup and shows the case's name when a test fails.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class TypedReads : public testing::TestWithParam<ValueCase> {};

TEST_P(TypedReads, FollowTheKeyRules) {
  const auto& c = GetParam();
  // Bitrate and compatibilityMode are fixed here so that a row varies only fps and scale. The
  // trailing comma lets the row's members follow directly.
  const auto p = parse(std::string(R"({"resourceType":"png","inputPath":"/w/f","bitrate":500,"compatibilityMode":1,)") +
                       c.members + "}");
  ASSERT_TRUE(p.arg);
  EXPECT_EQ(p.arg->fps, c.fps);
  EXPECT_EQ(p.arg->scale, c.scale);
  EXPECT_EQ(p.arg->bitrate, 500);
  // An empty warning is found at position 0 in any output, so those rows test only the values.
  EXPECT_NE(p.out.find(c.warning), std::string::npos) << p.out;
}

// Text "30" reads as 30 and 24.9 is cut to 24, while true is not taken as a number and gives the
// default 25. The upper bound is inclusive: 1001000 stays, 1001001 falls back. 1e30 is first
// clamped to 2147483647, which the warning shows, and then replaced.
INSTANTIATE_TEST_SUITE_P(
    Png, TypedReads,
    testing::Values(ValueCase{"FpsText", R"("fps":"30","scale":1)", 30, 1.0f, ""},
                    ValueCase{"FpsFraction", R"("fps":24.9,"scale":0.75)", 24, 0.75f, ""},
                    ValueCase{"FpsBoolean", R"("fps":true,"scale":1)", 25, 1.0f, "bad fps:-1,"},
                    ValueCase{"FpsThousand", R"("fps":1000,"scale":1)", 1000, 1.0f, ""},
                    ValueCase{"FpsHighestStored", R"("fps":1001000,"scale":1)", 1001000, 1.0f, ""},
                    ValueCase{"FpsAboveWhatIsStored", R"("fps":1001001,"scale":1)", 25, 1.0f, "bad fps:1001001,"},
                    ValueCase{"ScaleNaNText", R"("fps":10,"scale":"NaN")", 10, 0.5f, "bad scale:-1.0,"},
                    ValueCase{"ScaleZero", R"("fps":10,"scale":0)", 10, 0.5f, "bad scale:0.0,"},
                    ValueCase{"ScaleTwoPasses", R"("fps":10,"scale":2)", 10, 2.0f, ""},
                    ValueCase{"FpsHuge", R"("fps":1e30,"scale":1)", 25, 1.0f, "bad fps:2147483647,"}),
    test::caseName);

TEST(CommandArg, ResourceTypesAndInputPath) {
  // Type names match exactly: neither another case nor a trailing space is forgiven.
  EXPECT_FALSE(parse(R"({"resourceType":"PNG","inputPath":"/x"})").arg);
  const auto trailing = parse(R"({"resourceType":"png ","inputPath":"/x"})");
  EXPECT_FALSE(trailing.arg);
  EXPECT_EQ(trailing.failure, "");  // an unknown type gives nothing, not a refusal
  EXPECT_EQ(trailing.out, "CommandLine resource     :png \n");
  EXPECT_EQ(parse(R"({"inputPath":"/x"})").out, "CommandLine resource     :\n");
  const auto svga = parse(R"({"resourceType":"svga","inputPath":5,"fps":3,"bitrate":700,"compatibilityMode":2})");
  ASSERT_TRUE(svga.arg);
  EXPECT_EQ(svga.arg->kind, kResSvga);
  // A numeric path is taken as its text.
  EXPECT_EQ(svga.arg->inputPath, "5");
  EXPECT_EQ(svga.arg->bitrate, 700);
  EXPECT_EQ(svga.arg->fps, 25);  // ignored for svga
  const auto lottie = parse(R"({"resourceType":"lottie","inputPath":"/a.json","hdrScaleFactorForWYMP4":1.5})");
  ASSERT_TRUE(lottie.arg);
  EXPECT_EQ(lottie.arg->hdrScaleFactor, 1.5f);
  EXPECT_EQ(lottie.out, "CommandLine resource     :lottie\n");  // no warnings for the other types
  const auto noInput = parse(R"({"resourceType":"webp"})");
  EXPECT_FALSE(noInput.arg);
  EXPECT_EQ(noInput.failure, "Bad inputPath params : ");
  EXPECT_EQ(noInput.out, "CommandLine resource     :webp\n");
  // Refused before any value of the type is read and warned about.
  const auto noFrames = parse(R"({"resourceType":"png","fps":0})");
  EXPECT_EQ(noFrames.failure, "Bad inputPath params : ");
  EXPECT_EQ(noFrames.out, "CommandLine resource     :png\n");
}

TEST(CommandArg, DynamicItemsBecomeOrderedSources) {
  const auto p = parse(R"({"resourceType":"png","inputPath":"/f","dynamicItems":[
      {"sourceTag":"t1","sourceType":"txt","maskPath":"/m1","alignment":"center","bold":1,"fontSize":24,"textColor":"#ff0000"},
      {"sourceTag":"i1","sourceType":"img","maskPath":"/m2","fitType":"centerCrop"},
      {"sourceTag":"t2","sourceType":"txt","maskPath":"/m3","alignment":"left","bold":2},
      {"sourceTag":"","sourceType":"img","maskPath":"/m4"},
      {"sourceTag":"i2","sourceType":"image","maskPath":"/m5","alignment":"right","bold":true}]})");
  ASSERT_TRUE(p.arg);
  // The items arrive as t1, i1, t2, an untagged one and i2. The untagged one is dropped and the
  // rest come out as i1, i2, t1, t2, which the indexes below rely on.
  auto sources = ZovCommand::buildSourceList(p.arg->dynamicItems);
  ASSERT_TRUE(sources);
  std::vector<std::string> tags;
  for (const auto& s : *sources) tags.push_back(s.srcTag);
  EXPECT_EQ(tags, (std::vector<std::string>{"i1", "i2", "t1", "t2"}));
  const SrcEntry& t1 = (*sources)[2];
  EXPECT_EQ(t1.srcType, "txt");
  EXPECT_EQ(t1.style, "b");
  EXPECT_EQ(t1.textAlignment, 1);
  EXPECT_EQ(t1.fontSize, 24.0f);
  EXPECT_EQ(t1.color, std::optional<std::string>("#ff0000"));
  EXPECT_EQ(t1.loadType, "net");
  const SrcEntry& t2 = (*sources)[3];
  // Only bold 1 gave "b"; the 2 here leaves the style empty.
  EXPECT_EQ(t2.style, "");
  EXPECT_EQ(t2.textAlignment, -1);
  const SrcEntry& i2 = (*sources)[1];
  EXPECT_EQ(i2.srcType, "image");
  EXPECT_EQ(i2.color, std::optional<std::string>("#000000"));
  EXPECT_EQ(i2.textAlignment, -1);
  EXPECT_EQ(i2.fitType, "fitXY");
  EXPECT_EQ((*sources)[0].fitType, "centerCrop");
}

TEST(CommandArg, BadItemListsDropEveryItem) {
  // In turn: an element that is no object, an object in place of the list, an empty list, and an
  // item with nothing but a tag. The command itself is still accepted each time.
  for (const char* items : {R"(["a"])", R"({})", R"([])", R"([{"sourceTag":"x"}])"}) {
    const auto p = parse(std::string(R"({"resourceType":"svga","inputPath":"/a.svga","dynamicItems":)") + items + "}");
    ASSERT_TRUE(p.arg);
    EXPECT_FALSE(ZovCommand::buildSourceList(p.arg->dynamicItems)) << items;
  }
}

TEST(CommandArg, DocumentsThatDoNotParse) {
  // A repeated key is refused at any depth, even with equal values, but sibling objects may share
  // key names.
  EXPECT_ANY_THROW(JsonUtil::parseStrict(R"({"a":1,"a":2})"));
  EXPECT_ANY_THROW(JsonUtil::parseStrict(R"({"o":{"k":1,"k":1}})"));
  EXPECT_ANY_THROW(JsonUtil::parseStrict("\xEF\xBB\xBF{}"));
  EXPECT_NO_THROW(JsonUtil::parseStrict(R"([{"k":1},{"k":2}])"));
  // The invalid byte FF does not fail the parse; it becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(JsonUtil::parseStrict("{\"t\":\"a\xFF\"}")["t"], "a\xEF\xBF\xBD");
  // Nesting deep enough to exhaust the parser's stack is refused, not crashed on.
  EXPECT_ANY_THROW(JsonUtil::parseStrict(std::string(200000, '[') + std::string(200000, ']')));
  EXPECT_NO_THROW(JsonUtil::parseStrict(std::string(100, '[') + std::string(100, ']')));
  // Brackets inside a string do not count as nesting.
  EXPECT_NO_THROW(JsonUtil::parseStrict("{\"s\":\"" + std::string(1000, '[') + "\"}"));
  EXPECT_EQ(JsonUtil::optFloat(JsonUtil::parseStrict(R"({"x":1e300})"), "x", 0.0f), INFINITY);
  EXPECT_ANY_THROW(JsonUtil::parseStrict(R"({"a":1,"a":2,)"));
  // The second argument limits the number of values: the outer object, the array, 1 and {} make
  // exactly 4, and the null on the next line is the fifth.
  EXPECT_NO_THROW(JsonUtil::parseStrict(R"({"a":[1,{}]})", 4));
  EXPECT_THROW(JsonUtil::parseStrict(R"({"a":[1,{},null]})", 4), std::runtime_error);
  EXPECT_ANY_THROW(JsonUtil::parseStrict(R"({"a":[1,}, "b":1})"));
}

// A movie document may hold one long array of small objects; a parse that
// went over the array again for every element would never finish on it.
TEST(CommandArg, LongArraysOfObjectsParse) {
  // One element is already in the text, so starting the loop at 1 gives 1000000 in all. The
  // default value limit has to admit them plus the array itself.
  std::string text = "[{}";
  for (int i = 1; i < 1000000; ++i) text += ",{}";
  text += "]";
  EXPECT_EQ(JsonUtil::parseStrict(text).size(), 1000000u);
}

}  // namespace
}  // namespace zov
