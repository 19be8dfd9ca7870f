/*
 * Feeds hand-built message bytes to the decoder and compares the results with structs written out
 * in the test. Input that should decode goes through decoded, which returns the message itself,
 * while the tests of the record bound and of broken input call decodeMovieEntity directly because
 * they look at the error. Nested messages are built from the inside out, a child's bytes becoming
 * the payload of its parent's field. The broken inputs are rows of a table, run by one
 * parameterised test that looks for the same error wording in each.
 */
#include "inputs/svga/svga2zov_proto.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "svga/svga_test_util.h"

namespace zov::svga2zov {
namespace {

using namespace zov::test::wire;

// On failure this marks the test failed and returns M{}, so callers can read members of the result
// without a check. EXPECT_TRUE is used because ASSERT_TRUE needs a function that returns void. The
// error text is read only when there is an error.
template <typename M>
M decoded(const std::string& bytes) {
  auto result = decodeMessage<M>(span(bytes));
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().text);
  return result.ok() ? result.value() : M{};
}

// Zero bytes are a valid message in which no field was sent, so optional members must be unset
// rather than zero or empty.
TEST(MessageDecoding, EmptyInputIsAnEmptyMovie) {
  const MovieEntity movie = decoded<MovieEntity>("");
  EXPECT_EQ(movie, MovieEntity{});
  EXPECT_FALSE(movie.version);
  EXPECT_FALSE(movie.params);
}

// Numbers within a message mostly differ from field to field, so two swapped field numbers show up
// as a mismatch. The expected structs are filled by position: reordering the members of one of
// them changes what is checked here.
TEST(MessageDecoding, ReadsEveryFieldOfTheLeafMessages) {
  EXPECT_EQ(decoded<Transform>(floatField(1, 1) + floatField(2, 2) + floatField(3, 3) + floatField(4, 4) +
                               floatField(5, 5) + floatField(6, 6)),
            (Transform{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(decoded<Layout>(floatField(1, 1) + floatField(2, 2) + floatField(3, 3) + floatField(4, 4)),
            (Layout{1, 2, 3, 4}));
  EXPECT_EQ(decoded<RGBAColor>(floatField(1, .1f) + floatField(2, .2f) + floatField(3, .3f) + floatField(4, .4f)),
            (RGBAColor{.1f, .2f, .3f, .4f}));
  EXPECT_EQ(decoded<ShapeArgs>(bytesField(1, "M 0 0")), ShapeArgs{"M 0 0"});
  EXPECT_EQ(
      decoded<RectArgs>(floatField(1, 1) + floatField(2, 2) + floatField(3, 3) + floatField(4, 4) + floatField(5, 5)),
      (RectArgs{1, 2, 3, 4, 5}));
  EXPECT_EQ(decoded<EllipseArgs>(floatField(1, 1) + floatField(2, 2) + floatField(3, 3) + floatField(4, 4)),
            (EllipseArgs{1, 2, 3, 4}));
  EXPECT_EQ(decoded<MovieParams>(floatField(1, 300) + floatField(2, 200) + int32Field(3, 30) + int32Field(4, 90)),
            (MovieParams{300, 200, 30, 90}));
  EXPECT_EQ(decoded<AudioEntity>(bytesField(1, "a1") + int32Field(2, 3) + int32Field(3, 40) + int32Field(4, 100) +
                                 int32Field(5, 2000)),
            (AudioEntity{"a1", 3, 40, 100, 2000}));
  // A negative int32 comes in ten bytes.
  EXPECT_EQ(decoded<AudioEntity>(int32Field(2, -5)).startFrame, -5);

  // Fill and stroke are each sent with one channel, and not the same one, so mixing up fields 1
  // and 2 cannot go unnoticed. Cap and join are both sent as the number 2, which is SQUARE for one
  // and BEVEL for the other.
  ShapeStyle style;
  style.fill = RGBAColor{1, std::nullopt, std::nullopt, std::nullopt};
  style.stroke = RGBAColor{std::nullopt, 1, std::nullopt, std::nullopt};
  style.strokeWidth = 2;
  style.lineCap = LineCap::LineCap_SQUARE;
  style.lineJoin = LineJoin::LineJoin_BEVEL;
  style.miterLimit = 3;
  style.lineDashI = 4;
  style.lineDashII = 5;
  style.lineDashIII = 6;
  EXPECT_EQ(decoded<ShapeStyle>(bytesField(1, floatField(1, 1)) + bytesField(2, floatField(2, 1)) + floatField(3, 2) +
                                int32Field(4, 2) + int32Field(5, 2) + floatField(6, 3) + floatField(7, 4) +
                                floatField(8, 5) + floatField(9, 6)),
            style);
}

TEST(MessageDecoding, ReadsTheNestedMessagesOfAMovie) {
  // Type 1 reads back as RECT. Field 3 carries the rectangle, field 10 the styles and field 11 the
  // transform, each with a single member set so that the rest must stay unset.
  const std::string shape = int32Field(1, 1) + bytesField(3, floatField(3, 10)) + bytesField(10, floatField(3, 2)) +
                            bytesField(11, floatField(5, 7));
  const std::string frame = floatField(1, .5f) + bytesField(2, floatField(3, 20)) + bytesField(3, floatField(6, 9)) +
                            bytesField(4, "M 1 1") + bytesField(5, shape) + bytesField(5, int32Field(1, 3));
  // The second frame has an empty payload. It still counts as an element and must decode to
  // FrameEntity{}, otherwise the frames after such a one would move to a lower index.
  const std::string sprite = bytesField(1, "img") + bytesField(2, frame) + bytesField(2, "") + bytesField(3, "m.matte");
  const std::string movie = bytesField(1, "2.0.0") + bytesField(2, int32Field(3, 24)) +
                            bytesField(3, bytesField(1, "img") + bytesField(2, "PNGDATA")) + bytesField(4, sprite) +
                            bytesField(5, bytesField(1, "snd") + int32Field(5, 1000));
  const MovieEntity m = decoded<MovieEntity>(movie);
  EXPECT_EQ(m.version, "2.0.0");
  // ASSERT stops the test here, since the next lines dereference params. The size checks below
  // guard the indexing in the same way.
  ASSERT_TRUE(m.params);
  EXPECT_EQ(m.params->fps, 24);
  EXPECT_FALSE(m.params->frames);
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].first, "img");
  EXPECT_EQ(std::string(m.images[0].second.begin(), m.images[0].second.end()), "PNGDATA");
  ASSERT_EQ(m.audios.size(), 1u);
  EXPECT_EQ(m.audios[0], (AudioEntity{"snd", std::nullopt, std::nullopt, std::nullopt, 1000}));
  ASSERT_EQ(m.sprites.size(), 1u);
  const SpriteEntity& s = m.sprites[0];
  EXPECT_EQ(s.imageKey, "img");
  EXPECT_EQ(s.matteKey, "m.matte");
  ASSERT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.frames[1], FrameEntity{});
  const FrameEntity& f = s.frames[0];
  EXPECT_EQ(f.alpha, .5f);
  EXPECT_EQ(f.layout, (Layout{std::nullopt, std::nullopt, 20, std::nullopt}));
  EXPECT_EQ(f.transform, (Transform{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 9}));
  EXPECT_EQ(f.clipPath, "M 1 1");
  ASSERT_EQ(f.shapes.size(), 2u);
  EXPECT_EQ(f.shapes[0].type, ShapeType::RECT);
  ASSERT_TRUE(f.shapes[0].rect());
  EXPECT_EQ(f.shapes[0].rect()->width, 10.0f);
  EXPECT_EQ(f.shapes[0].styles->strokeWidth, 2.0f);
  EXPECT_EQ(f.shapes[0].transform->tx, 7.0f);
  EXPECT_EQ(f.shapes[1].type, ShapeType::KEEP);
}

// Being sent and being zero are separate facts: fps sent as 0 is set and equals 0, while fps not
// sent is unset. A repeated field has no such distinction and comes back as an empty list.
TEST(MessageDecoding, KeepsPresenceOfZeroAndEmptyValues) {
  EXPECT_FALSE(decoded<MovieParams>("").fps);
  EXPECT_EQ(decoded<MovieParams>(int32Field(3, 0)).fps, 0);
  EXPECT_EQ(decoded<ShapeArgs>(bytesField(1, "")).d, "");
  EXPECT_FALSE(decoded<SpriteEntity>(bytesField(3, "m")).imageKey);
  EXPECT_TRUE(decoded<SpriteEntity>(bytesField(1, "k")).frames.empty());
}

TEST(MessageDecoding, SkipsFieldsOutsideTheSchemaInEveryWireType) {
  const std::string known = int32Field(1, 2) + bytesField(4, floatField(3, 5));
  // Wire type 3 opens a group and 4 closes it. The field numbered 1 between key(9, 3) and key(9,
  // 4) belongs to the skipped group, although 1 is also the number of the shape's type.
  const std::string unknown = int32Field(6, 99) + fixed64Field(7, 1) + bytesField(8, "xyz") + key(9, 3) +
                              int32Field(1, 5) + key(9, 4) + floatField(5, 1) + int32Field(1000, 1);
  // The unknown fields come first, so each skip has to end exactly where the next field starts;
  // stopping a byte early or late would garble the known fields behind them.
  EXPECT_EQ(decoded<ShapeEntity>(unknown + known), decoded<ShapeEntity>(known));
  EXPECT_EQ(decoded<MovieEntity>(bytesField(6, "x") + bytesField(1, "v")).version, "v");
  // A known number that arrives as a group is skipped the same way.
  const std::string group = key(1, 3) + int32Field(1, 7) + key(1, 4);
  EXPECT_EQ(decoded<ShapeEntity>(group + known), decoded<ShapeEntity>(known));
  // An empty group under the number of fps is passed over, and the varint after it then sets fps
  // to 9.
  EXPECT_EQ(decoded<MovieEntity>(bytesField(2, key(3, 3) + key(3, 4) + int32Field(3, 9))).params->fps, 9);
}

// Protobuf's usual rule merges repeated occurrences of a nested message, but this decoder starts
// afresh with each one. The first fill sends channels 1 and 2, the second only channel 3, and the
// result holds channel 3 alone.
TEST(MessageDecoding, LastOccurrenceWinsAndNestedMessagesAreReplacedNotMerged) {
  EXPECT_EQ(decoded<RectArgs>(floatField(1, 1) + floatField(1, 2)).x, 2.0f);
  EXPECT_EQ(decoded<SpriteEntity>(bytesField(1, "a") + bytesField(1, "b")).imageKey, "b");
  const ShapeStyle style =
      decoded<ShapeStyle>(bytesField(1, floatField(1, .5f) + floatField(2, .5f)) + bytesField(1, floatField(3, .25f)));
  EXPECT_EQ(style.fill, (RGBAColor{std::nullopt, std::nullopt, .25f, std::nullopt}));
  const ShapeEntity shape = decoded<ShapeEntity>(bytesField(11, floatField(1, 2)) + bytesField(11, floatField(6, 3)));
  EXPECT_EQ(shape.transform, (Transform{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3}));
}

// A length-delimited payload on a number field is read as a packed run in which each element
// overwrites the one before: {10, 20} gives 20. An empty run has no element and leaves the field
// unset.
TEST(MessageDecoding, PackedRunOfASingleValueKeepsItsLastElement) {
  EXPECT_EQ(decoded<RectArgs>(packedFloats(1, {1, 2, 3})).x, 3.0f);
  EXPECT_EQ(decoded<FrameEntity>(packedFloats(1, {.25f, .75f})).alpha, .75f);
  EXPECT_EQ(decoded<MovieParams>(packedVarints(3, {10, 20})).fps, 20);
  // The run ends in 7, which is no LineCap. It is passed over, so the 1 before it, ROUND, stays.
  EXPECT_EQ(decoded<ShapeStyle>(packedVarints(4, {1, 7})).lineCap, LineCap::LineCap_ROUND);
  EXPECT_FALSE(decoded<RectArgs>(packedFloats(1, {})).x);
}

// An unknown number neither sets nor clears the field. Sent alone, 7 leaves the cap unset; 2
// followed by -1 keeps the join at BEVEL.
TEST(MessageDecoding, UnknownEnumNumbersLeaveTheFieldAsItWas) {
  EXPECT_FALSE(decoded<ShapeStyle>(int32Field(4, 7)).lineCap);
  EXPECT_EQ(decoded<ShapeStyle>(int32Field(4, 7) + int32Field(4, 1)).lineCap, LineCap::LineCap_ROUND);
  EXPECT_EQ(decoded<ShapeStyle>(int32Field(5, 2) + int32Field(5, -1)).lineJoin, LineJoin::LineJoin_BEVEL);
  EXPECT_EQ(decoded<ShapeEntity>(int32Field(1, 3) + int32Field(1, 9)).type, ShapeType::KEEP);
  EXPECT_FALSE(decoded<ShapeEntity>(int32Field(1, 7)).type);
  EXPECT_EQ(fromValue<ShapeType>(2), ShapeType::ELLIPSE);
  EXPECT_FALSE(fromValue<LineJoin>(3));
  EXPECT_EQ(getValue(LineCap::LineCap_SQUARE), 2);
}

// The member sent last wins whatever its field number, which is why rectangle and ellipse are
// tried in both orders.
TEST(MessageDecoding, OneOfMembersClearEachOther) {
  const std::string rect = bytesField(3, floatField(1, 1));
  const std::string shape = bytesField(2, bytesField(1, "M 0 0"));
  const std::string ellipse1 = bytesField(4, floatField(1, 1));
  const std::string ellipse2 = bytesField(4, floatField(2, 2));

  const ShapeEntity a = decoded<ShapeEntity>(rect + shape);
  EXPECT_TRUE(a.shape());
  EXPECT_FALSE(a.rect());
  const ShapeEntity b = decoded<ShapeEntity>(rect + ellipse1);
  EXPECT_TRUE(b.ellipse());
  EXPECT_FALSE(b.rect());
  const ShapeEntity c = decoded<ShapeEntity>(ellipse1 + rect);
  EXPECT_TRUE(c.rect());
  EXPECT_FALSE(c.ellipse());
  const ShapeEntity d = decoded<ShapeEntity>(ellipse1 + ellipse2);
  ASSERT_TRUE(d.ellipse());
  EXPECT_EQ(*d.ellipse(), (EllipseArgs{std::nullopt, 2, std::nullopt, std::nullopt}));

  // Code can pass two members at once, where the wire has a last one to prefer. build therefore
  // returns an error instead of choosing.
  auto built = ShapeEntity::build(ShapeType::RECT, ShapeArgs{}, RectArgs{}, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().text, "at most one of shape, rect, ellipse may be non-null");
  EXPECT_TRUE(
      ShapeEntity::build(std::nullopt, std::nullopt, RectArgs{}, std::nullopt, std::nullopt, std::nullopt)->rect());
}

// A map entry is a message of its own with the key in field 1 and the value in field 2. The second
// "k1" replaces the bytes at index 0 without moving the entry, and an entry without a key is kept
// under the empty key.
TEST(MessageDecoding, ImagesKeepFirstSeenOrderAndTheLaterValue) {
  const auto entry = [](std::string_view k, std::string_view v) {
    return bytesField(3, bytesField(1, k) + bytesField(2, v));
  };
  const MovieEntity m = decoded<MovieEntity>(entry("k1", "one") + entry("k2", "two") + entry("k1", "three") +
                                             bytesField(3, bytesField(2, "nokey")));
  ASSERT_EQ(m.images.size(), 3u);
  EXPECT_EQ(m.images[0].first, "k1");
  EXPECT_EQ(std::string(m.images[0].second.begin(), m.images[0].second.end()), "three");
  EXPECT_EQ(m.images[1].first, "k2");
  EXPECT_EQ(m.images[2].first, "");
}

TEST(MessageDecoding, ListsKeepEncodedOrder) {
  const SpriteEntity s = decoded<SpriteEntity>(bytesField(2, floatField(1, .1f)) + bytesField(2, floatField(1, .2f)) +
                                               bytesField(2, floatField(1, .3f)));
  ASSERT_EQ(s.frames.size(), 3u);
  EXPECT_EQ(s.frames[0].alpha, .1f);
  EXPECT_EQ(s.frames[2].alpha, .3f);
}

// The byte FF cannot occur in UTF-8, so it becomes U+FFFD, whose encoding is EF BF BD, and
// decoding goes on. The literals are split because the b would otherwise be read as one more hex
// digit of the escape.
TEST(MessageDecoding, MalformedUtf8InTextIsReplaced) {
  EXPECT_EQ(decoded<SpriteEntity>(bytesField(1,
                                             "a\xFF"
                                             "b"))
                .imageKey,
            "a\xEF\xBF\xBD"
            "b");
}

// Every element of a repeated field or of the images map counts: an empty
// one costs two bytes of the file and far more in memory.
TEST(MessageDecoding, RecordsPastTheBoundFail) {
  const std::string image = bytesField(3, bytesField(1, "k"));
  const std::string emptyFrame = bytesField(2, "");
  const std::string audio = bytesField(5, "");
  const std::string sprite = bytesField(4, bytesField(2, bytesField(5, "")));  // sprite, frame, shape
  // One image, one audio and the sprite with its frame and shape make 1 + 1 + 3 = 5 records,
  // exactly the bound, which is still accepted.
  EXPECT_TRUE(decodeMovieEntity(span(image + sprite + audio), 5).ok());
  // Each extra brings the total to 6, or to 7 for the sprite that holds an empty frame, so every
  // kind of record is tried as the one too many.
  for (const std::string& extra : {image, audio, bytesField(4, ""), bytesField(4, emptyFrame)}) {
    const auto result = decodeMovieEntity(span(image + sprite + audio + extra), 5);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().text.find("more than 5 sprites, frames, shapes"), std::string::npos)
        << result.error().text;
  }
}

struct Malformed {
  const char* name;
  std::string bytes;
};

// GoogleTest calls this to show the parameter in its output, which keeps the raw message bytes out
// of it.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class MalformedMovie : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedMovie, FailsCleanly) {
  const auto result = decodeMovieEntity(span(GetParam().bytes));
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().text.find("malformed movie message"), std::string::npos) << result.error().text;
}

// Puts the frame bytes into a sprite and the sprite into a movie, so that a row can place its
// broken field inside a shape.
const std::string kSpriteWithFrame(const std::string& frame) { return bytesField(4, bytesField(2, frame)); }

// A byte with its top bit set promises another one, so "\x80" alone is cut short. In
// LengthBeyondEnclosingMessage the outer length of 2 covers just the inner key and length; the
// five bytes are present in the input but lie outside the params message. Five bytes are no
// multiple of the four a float takes. The strings with a zero byte state their length of 2,
// because a plain literal would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    MessageDecoding, MalformedMovie,
    ::testing::Values(
        Malformed{"CutInsideKey", "\x80"},
        Malformed{"CutInsideVarint", key(2, 2) + "\x02" + key(3, 0) + "\x80"},
        Malformed{"CutInsideFloat", bytesField(2, floatField(1, 1).substr(0, 3))},
        Malformed{"CutInsideString", key(1, 2) + varint(10) + "abc"},
        Malformed{"LengthBeyondInput", key(1, 2) + varint(0x7FFFFFF0) + "abc"},
        Malformed{"LengthOfFourGigabytes", key(3, 2) + varint(0xFFFFFFFFull) + "x"},
        Malformed{"LengthBeyondEnclosingMessage", key(2, 2) + varint(2) + key(3, 2) + varint(5) + "abcde"},
        Malformed{"VarintOfElevenBytes", bytesField(2, key(3, 0) + std::string(10, '\xFF') + "\x01")},
        Malformed{"FieldNumberZero", std::string("\x00\x01", 2)},
        Malformed{"FieldNumberZeroWithLength", std::string("\x02\x00", 2)},
        Malformed{"WireType6", key(9, 6) + "x"},
        Malformed{"WireType7", key(9, 7)},
        Malformed{"LoneEndGroup", key(9, 4)},
        Malformed{"UnclosedGroup", key(9, 3) + int32Field(1, 1)},
        Malformed{"FloatAsVarint", kSpriteWithFrame(bytesField(5, bytesField(3, int32Field(1, 5))))},
        Malformed{"StringAsVarint", int32Field(1, 5)},
        Malformed{"MessageAsFixed32", floatField(2, 1)},
        Malformed{"EnumAsFixed64", kSpriteWithFrame(bytesField(5, fixed64Field(1, 1)))},
        Malformed{"PackedFloatsOfOddLength", bytesField(2, bytesField(1, "abcde"))},
        Malformed{"PackedVarintsCutShort", bytesField(2, bytesField(3, "\x80"))},
        Malformed{"DeeplyNestedGroups", [] {
                    // The 200 groups are closed again one by one, so the depth of nesting is all
                    // there is to refuse.
                    std::string s;
                    for (int i = 0; i < 200; ++i) s += key(9, 3);
                    for (int i = 0; i < 200; ++i) s += key(9, 4);
                    return s;
                  }()}),
    test::caseName);

}  // namespace
}  // namespace zov::svga2zov
