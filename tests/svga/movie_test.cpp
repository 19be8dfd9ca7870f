/*
 * Checks how a movie is built from its two forms, the protobuf message and the JSON document, and
 * what it leaves on disk. The tests that load a movie do so in a scratch folder: files planted
 * there beforehand take part in the image lookup, and files found there afterwards show what was
 * written. Images are loaded while the movie is built, whereas the audio files and the ordered
 * audio list come with prepare().
 */
#include "inputs/svga/movie.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "svga/svga_test_util.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using svga2zov::MovieEntity;

MovieEntity::Bytes bytesOf(std::string_view text) { return MovieEntity::Bytes(text.begin(), text.end()); }

// The first bytes make these count as audio. The length is passed because the second header ends
// in a zero byte, and the text is added separately because the "a" of "audio" would otherwise be
// read as part of the hex escape.
const std::string kId3 = std::string("ID3\x03", 4) + "audio one";
const std::string kMp3Frame = std::string("\xFF\xFB\x94\x00", 4) + "audio two";

// Uses EXPECT because ASSERT needs a function returning void. After a failure the test goes on
// with an empty movie instead of reading a missing value.
SVGAVideoEntity messageMovie(MovieEntity message, const std::string& dir) {
  auto movie = SVGAVideoEntity::fromMessage(std::move(message), dir);
  EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : movie.error().text);
  return movie.ok() ? std::move(movie.value()) : SVGAVideoEntity{};
}

SVGAVideoEntity jsonMovie(const json& document, const std::string& dir) {
  auto movie = SVGAVideoEntity::fromJson(document, dir);
  EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : movie.error().text);
  return movie.ok() ? std::move(movie.value()) : SVGAVideoEntity{};
}

// Three cases of fps are kept apart: no parameters at all give 15, parameters without fps give 20,
// and an explicit 0 stays 0.
TEST(MovieMessage, ParametersAndTheirDefaults) {
  const std::string dir = test::makeScratchDir("params");
  const auto none = messageMovie({}, dir);
  EXPECT_EQ(none.fps, 15);
  EXPECT_EQ(none.frames, 0);
  EXPECT_EQ(none.videoSize, (SVGASize{0, 0}));
  EXPECT_TRUE(none.antiAlias);
  EXPECT_TRUE(none.movieItem);

  MovieEntity m;
  m.params = svga2zov::MovieParams{300.5f, std::nullopt, std::nullopt, 12};
  const auto noFps = messageMovie(m, dir);
  EXPECT_EQ(noFps.fps, 20);
  EXPECT_EQ(noFps.frames, 12);
  EXPECT_EQ(noFps.videoSize, (SVGASize{300.5, 0}));
  m.params->fps = 0;
  EXPECT_EQ(messageMovie(m, dir).fps, 0);
}

TEST(MovieMessage, LoadsImagesAndWritesTheMissingFiles) {
  const std::string dir = test::makeScratchDir("images");
  const std::string red = test::pngBytes(2, 3, 0xFFFF0000u);
  const std::string blue = test::pngBytes(1, 1, 0xFF0000FFu);
  test::writeFile(dir + "/extracted.png", blue);  // as if it came from the archive
  test::writeFile(dir + "/fromfile.png", blue);
  MovieEntity m;
  test::writeFile(dir + "/named.png", blue);  // a short value names a file the archive brought
  // The values cover the ways an entry can go: "tiny" is short but names no file, "song" and
  // "song2" are audio, "broken" neither decodes nor has a file beside it, and the other five give
  // a picture.
  m.images = {{"img", bytesOf(red)},           {"tiny", bytesOf("abc")},    {"song", bytesOf(kId3)},
              {"song2", bytesOf(kMp3Frame)},   {"extracted", bytesOf(red)}, {"fromfile", bytesOf("not an image")},
              {"broken", bytesOf("garbage!")}, {"a.matte", bytesOf(red)},   {"named", bytesOf("D07")}};
  const auto movie = messageMovie(m, dir);

  ASSERT_EQ(movie.imageMap.size(), 5u);
  EXPECT_EQ(movie.imageMap.at("named").at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(test::readFile(dir + "/named.png"), blue);
  EXPECT_EQ(movie.imageMap.at("img").width, 2);
  EXPECT_EQ(movie.imageMap.at("img").at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(movie.imageMap.at("extracted").at(0, 0), 0xFFFF0000u);  // the bytes win over the file
  EXPECT_EQ(movie.imageMap.at("fromfile").at(0, 0), 0xFF0000FFu);   // the file when the bytes fail
  EXPECT_TRUE(movie.imageMap.count("a.matte"));

  EXPECT_EQ(test::readFile(dir + "/img.png"), red);
  EXPECT_EQ(test::readFile(dir + "/extracted.png"), blue);  // not rewritten
  EXPECT_EQ(test::readFile(dir + "/broken.png"), "garbage!");
  EXPECT_FALSE(fs::exists(dir + "/tiny.png"));
  EXPECT_FALSE(fs::exists(dir + "/song.png"));
  EXPECT_FALSE(fs::exists(dir + "/song2.png"));
}

// A few tiny files that decode to huge pictures must not take all memory:
// past the budget the image loading ends, as for other image errors.
TEST(MovieMessage, ImagesPastTheBudgetAreLeftOut) {
  const std::string dir = test::makeScratchDir("budget");
  MovieEntity m;
  m.images = {{"a", bytesOf(test::pngBytes(2, 3, 0xFFFF0000u))},
              {"b", bytesOf(test::pngBytes(1, 1, 0xFF0000FFu))},
              {"c", bytesOf(test::pngBytes(2, 2, 0xFF00FF00u))},
              {"d", bytesOf(test::pngBytes(1, 1, 0xFF00FF00u))}};
  testing::internal::CaptureStderr();
  // The budget is 28 bytes at 4 bytes a pixel: "a" takes 2 x 3 x 4 = 24 and "b" takes 4, which
  // fills it exactly. "c" needs 16 more, so the loading ends there.
  auto movie = SVGAVideoEntity::fromMessage(m, dir, 6 * 4 + 4);
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(movie.ok());
  EXPECT_EQ(movie->imageMap.size(), 2u);
  EXPECT_TRUE(movie->imageMap.count("a") && movie->imageMap.count("b"));
  EXPECT_NE(printed.find("\"c\" and the images after it are left out"), std::string::npos) << printed;
  EXPECT_EQ(SVGAVideoEntity::fromMessage(m, dir).value().imageMap.size(), 4u);
}

// A header claiming far more than the view box shows is refused before its
// pixels are decoded, from the movie's bytes, from a file beside it and in
// the JSON form alike; the bitmap is left out as one that does not decode.
TEST(MovieImages, BitmapsClaimingFarMoreThanTheViewBoxAreLeftOutUndecoded) {
  const std::string dir = test::makeScratchDir("claims");
  const std::string forged = test::pngClaiming(16000, 16000);
  test::writeFile(dir + "/besides.png", forged);
  test::writeFile(dir + "/named.png", forged);
  MovieEntity m;
  m.params = svga2zov::MovieParams{400, 400, 30, 1};
  m.images = {{"forged", bytesOf(forged)},
              {"besides", bytesOf("not an image")},
              {"real", bytesOf(test::pngBytes(600, 500, 0xFF00FF00u))}};
  const json document = {{"movie", {{"viewBox", {{"width", 400}, {"height", 400}}}}},
                         {"images", {{"named", "named.png"}, {"real", "real.png"}}}};
  testing::internal::CaptureStderr();
  const auto message = messageMovie(m, dir);
  // The message must be loaded first: that writes the real.png which this document looks up. Both
  // loads must also lie inside the capture, as their warnings are checked together.
  const auto spec = jsonMovie(document, dir);
  const std::string printed = testing::internal::GetCapturedStderr();
  for (const auto* movie : {&message, &spec}) {
    // The "real" picture has 300,000 pixels against the view box's 160,000 and still loads, so
    // exceeding the view box alone is no reason to refuse one.
    ASSERT_EQ(movie->imageMap.size(), 1u);
    EXPECT_EQ(movie->imageMap.at("real").width, 600);
  }
  for (const char* key : {"forged", "besides", "named"}) {
    EXPECT_NE(printed.find(std::string("the image \"") + key +
                           "\" is left out: it claims 16000 x 16000 pixels, more than the 16777216 allowed on an "
                           "area of 400 x 400"),
              std::string::npos)
        << printed;
  }
  EXPECT_EQ(test::readFile(dir + "/forged.png"), forged);  // written as any undecodable entry is
}

// The value is a valid picture under every key, so an empty map shows that the key itself is
// refused, not the data. Writing through link.png would replace the file outside the folder, so
// its text is compared afterwards.
TEST(MovieMessage, UnsafeImageKeysTouchNoFile) {
  const std::string root = test::makeScratchDir("unsafe");
  const std::string dir = root + "/cache";
  fs::create_directories(dir + "/sub");
  const std::string red = test::pngBytes(1, 1, 0xFFFF0000u);
  test::writeFile(root + "/outside.png", "keep me");
  fs::create_symlink(root + "/outside.png", dir + "/link.png");
  MovieEntity m;
  for (const char* key : {"../outside", "sub/x", "a\\b", ".", "..", "link"}) m.images.emplace_back(key, bytesOf(red));
  // The length of 7 keeps the zero byte and what follows it. A file call that stops at the zero
  // byte would create "nul", which is looked for below.
  m.images.emplace_back(std::string("nul\0key", 7), bytesOf(red));
  const auto movie = messageMovie(m, dir);
  EXPECT_TRUE(movie.imageMap.empty());
  EXPECT_EQ(test::readFile(root + "/outside.png"), "keep me");
  EXPECT_FALSE(fs::exists(dir + "/sub/x.png"));
  EXPECT_FALSE(fs::exists(dir + "/a\\b.png"));
  EXPECT_FALSE(fs::exists(dir + "/..png"));
  EXPECT_FALSE(fs::exists(dir + "/...png"));
  EXPECT_FALSE(fs::exists(dir + "/nul"));
}

// Each audio gives its key, start frame, end frame, start time and playing time. The start frames
// are out of order and three of them are 30, which shows how ties are sorted.
MovieEntity audioMovie() {
  MovieEntity m;
  m.images = {{"a", bytesOf(kId3)}, {"b", bytesOf(kMp3Frame)}, {"picture", bytesOf("xxxx")}};
  m.audios = {{"b", 30, std::nullopt, std::nullopt, 500},
              {"a", 10, 20, 100, 1000},
              {"z", 30, std::nullopt, std::nullopt, 0},
              {"a", 30, std::nullopt, std::nullopt, 700},
              {"b", 40, std::nullopt, std::nullopt, std::nullopt}};  // real files often give no playing time
  return m;
}

TEST(MovieAudio, ExtractsAudioAndOrdersItemsByStartFrame) {
  const std::string dir = test::makeScratchDir("audio");
  auto movie = messageMovie(audioMovie(), dir);
  EXPECT_TRUE(movie.audioItems.empty());
  ASSERT_TRUE(movie.prepare().ok());
  const std::string a = fs::absolute(dir).string() + "/audio/a.mp3";
  const std::string b = fs::absolute(dir).string() + "/audio/b.mp3";
  // Items with the same start frame keep the order of the message: b, z and a, all at 30. An
  // absent start or playing time becomes 0, an absent end frame stays absent, and "z", with no
  // data and a playing time of 0, gets an item without a path.
  const std::vector<SVGAAudioItem> expected = {{10, a, 1000, 100, 20},
                                               {30, b, 500, 0, std::nullopt},
                                               {30, std::nullopt, 0, 0, std::nullopt},
                                               {30, a, 700, 0, std::nullopt},
                                               {40, b, 0, 0, std::nullopt}};
  EXPECT_EQ(movie.audioItems, expected);
  EXPECT_EQ(test::readFile(a), kId3);
  EXPECT_EQ(test::readFile(b), kMp3Frame);
  EXPECT_FALSE(fs::exists(dir + "/audio/picture.mp3"));
}

// prepare() leaves a file already at the target path as it is, even when its bytes differ from the
// message's.
TEST(MovieAudio, ExistingAudioFilesAreNotRewritten) {
  const std::string dir = test::makeScratchDir("existing");
  fs::create_directories(dir + "/audio");
  test::writeFile(dir + "/audio/a.mp3", "already there");
  auto movie = messageMovie(audioMovie(), dir);
  ASSERT_TRUE(movie.prepare().ok());
  EXPECT_EQ(test::readFile(dir + "/audio/a.mp3"), "already there");
}

// What happens to an audio whose key has no data depends on the rest of the movie. When the
// message holds no audio data at all, prepare() succeeds with no items and no folder; when it
// holds some, an unknown key with a playing time above 0 is an error that names the key.
TEST(MovieAudio, EntriesWithoutAudioDataOrPlayingTime) {
  const std::string dir = test::makeScratchDir("noaudio");
  MovieEntity noData;
  noData.audios = {{"a", 0, std::nullopt, std::nullopt, 1000}};
  auto quiet = messageMovie(noData, dir);
  ASSERT_TRUE(quiet.prepare().ok());
  EXPECT_TRUE(quiet.audioItems.empty());
  EXPECT_FALSE(fs::exists(dir + "/audio"));

  MovieEntity missingKey = audioMovie();
  missingKey.audios.push_back({"nothing", 0, std::nullopt, std::nullopt, 5});
  auto failing = messageMovie(missingKey, dir);
  const auto status = failing.prepare();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().text.find("nothing"), std::string::npos);
}

TEST(MovieAudio, UnsafeAudioKeysGetASubstituteName) {
  const std::string root = test::makeScratchDir("unsafeaudio");
  const std::string dir = root + "/cache";
  fs::create_directories(dir);
  MovieEntity m;
  // Used as a file name, the first key would lead from cache/audio to evil.mp3 beside the cache
  // folder. The substitute names must also differ from each other, or one sound would stand in for
  // the other.
  m.images = {{"../../evil", bytesOf(kId3)}, {"..", bytesOf(kMp3Frame)}};
  m.audios = {{"../../evil", 0, std::nullopt, std::nullopt, 100}, {"..", 1, std::nullopt, std::nullopt, 100}};
  auto movie = messageMovie(m, dir);
  ASSERT_TRUE(movie.prepare().ok());
  ASSERT_EQ(movie.audioItems.size(), 2u);
  for (const auto& item : movie.audioItems) {
    ASSERT_TRUE(item.path);
    EXPECT_EQ(fs::path(*item.path).parent_path(), fs::absolute(dir + "/audio"));
    EXPECT_EQ(fs::path(*item.path).filename().string().rfind("audio_", 0), 0u) << *item.path;
  }
  EXPECT_NE(movie.audioItems[0].path, movie.audioItems[1].path);
  EXPECT_EQ(test::readFile(*movie.audioItems[0].path), kId3);
  EXPECT_FALSE(fs::exists(root + "/evil.mp3"));
}

TEST(MovieJson, ParametersAndTheirDefaults) {
  const std::string dir = test::makeScratchDir("jsonparams");
  const auto empty = jsonMovie(json::object(), dir);
  EXPECT_EQ(empty.fps, 15);
  EXPECT_EQ(empty.frames, 0);
  EXPECT_FALSE(empty.movieItem);

  // A number is cut to its whole part and numeric text is accepted; true and null give 20, as an
  // absent fps does in the message form. 1e20 is held at the largest int, since converting it
  // directly would be undefined.
  const std::pair<json, int> fpsCases[] = {{25.9, 25}, {"30", 30}, {true, 20}, {nullptr, 20}, {1e20, 2147483647}};
  for (const auto& [fps, expected] : fpsCases) {
    EXPECT_EQ(jsonMovie({{"movie", {{"fps", fps}}}}, dir).fps, expected) << fps.dump();
  }
  const auto full = jsonMovie({{"movie", {{"viewBox", {{"width", 112}, {"height", "50.5"}}}, {"frames", 161}}}}, dir);
  EXPECT_EQ(full.videoSize, (SVGASize{112, 50.5}));
  EXPECT_EQ(full.frames, 161);
  EXPECT_FALSE(SVGAVideoEntity::fromJson(json::array(), dir).ok());
}

TEST(MovieJson, WithoutMovieNothingElseIsRead) {
  const std::string dir = test::makeScratchDir("nomovie");
  test::writeFile(dir + "/a.png", test::pngBytes(1, 1, 0xFF00FF00u));
  const json doc = {{"images", {{"a", "a"}}}, {"sprites", {{{"frames", json::array()}}}}};
  const auto movie = jsonMovie(doc, dir);
  EXPECT_TRUE(movie.imageMap.empty());
  EXPECT_TRUE(movie.spriteList.empty());
  json withMovie = doc;
  withMovie["movie"] = json::object();
  withMovie["sprites"].push_back(5);  // not an object: skipped
  const auto loaded = jsonMovie(withMovie, dir);
  EXPECT_EQ(loaded.imageMap.size(), 1u);
  EXPECT_EQ(loaded.spriteList.size(), 1u);
  // A sprite that is an object without "frames" fails the whole movie, while the number 5 above is
  // merely skipped.
  EXPECT_FALSE(SVGAVideoEntity::fromJson({{"movie", json::object()}, {"sprites", {json::object()}}}, dir).ok());
}

TEST(MovieJson, ImagesAreLookedUpByNameThenKey) {
  const std::string root = test::makeScratchDir("jsonimages");
  const std::string dir = root + "/cache";
  fs::create_directories(dir);
  test::writeFile(dir + "/exact", test::pngBytes(1, 1, 0xFF000001u));
  test::writeFile(dir + "/named.png", test::pngBytes(1, 1, 0xFF000002u));
  test::writeFile(dir + "/bykey.png", test::pngBytes(1, 1, 0xFF000003u));
  test::writeFile(dir + "/m.png", test::pngBytes(1, 1, 0xFF000004u));
  test::writeFile(dir + "/bad.png", "not a picture");
  test::writeFile(root + "/outside.png", test::pngBytes(1, 1, 0xFF000005u));
  // The value is looked up as written or with ".png": "exact" opens exact, "named" opens
  // named.png. "bykey" has a value that matches nothing and falls back to its key. The outside
  // name is refused although its file is a good picture.
  const json doc = {{"movie", json::object()},
                    {"images",
                     {{"exact", "exact"},
                      {"two", "named"},
                      {"bykey", "nothing"},
                      {"m.matte", "m"},
                      {"missing", "missing"},
                      {"bad", "bad"},
                      {"escape", "../outside"}}}};
  const auto movie = jsonMovie(doc, dir);
  ASSERT_EQ(movie.imageMap.size(), 4u);
  EXPECT_EQ(movie.imageMap.at("exact").at(0, 0), 0xFF000001u);
  EXPECT_EQ(movie.imageMap.at("two").at(0, 0), 0xFF000002u);
  EXPECT_EQ(movie.imageMap.at("bykey").at(0, 0), 0xFF000003u);
  EXPECT_EQ(movie.imageMap.at("m").at(0, 0), 0xFF000004u);  // ".matte" removed from the key
  EXPECT_EQ(movie.bitmapPath("named", "x"), fs::absolute(dir).string() + "/named.png");
  EXPECT_EQ(movie.bitmapPath("nothing", "nothing"), "");
  EXPECT_EQ(movie.bitmapPath("../outside", "x"), "");
}

TEST(MovieJson, ANonTextImageValueEndsTheImageLoading) {
  const std::string dir = test::makeScratchDir("nontext");
  // c.png is there, so its absence from the map comes from the stop at "b" and not from a missing
  // file; the movie itself still loads.
  for (const char* name : {"a", "c"}) test::writeFile(dir + "/" + name + ".png", test::pngBytes(1, 1, 0xFFFFFFFFu));
  // Keys are visited in sorted order: "a" loads, "b" stops the loading.
  const auto movie = jsonMovie({{"movie", json::object()}, {"images", {{"a", "a"}, {"b", 5}, {"c", "c"}}}}, dir);
  EXPECT_EQ(movie.imageMap.size(), 1u);
  EXPECT_TRUE(movie.imageMap.count("a"));
}

TEST(MovieJson, PrepareHasNoAudio) {
  auto movie = jsonMovie({{"movie", json::object()}}, test::makeScratchDir("prepare"));
  EXPECT_TRUE(movie.prepare().ok());
  EXPECT_TRUE(movie.audioItems.empty());
}

TEST(MovieSpecText, ParsesStrictly) {
  EXPECT_TRUE(parseMovieSpec(R"({"movie": {"fps": 30}})").ok());
  // A byte that is not valid UTF-8 is replaced with U+FFFD, whose encoding is EF BF BD, and does
  // not fail the parse.
  EXPECT_EQ((*parseMovieSpec("{\"k\": \"a\xFF\"}"))["k"], "a\xEF\xBF\xBD");
  for (std::string_view bad : {"[1, 2]", "{\"a\": 1, \"a\": 2}", "{", ""}) {
    EXPECT_FALSE(parseMovieSpec(bad).ok()) << bad;
  }
  // 100,000 nested arrays must be answered with an error; a recursive parser could run out of
  // stack on them.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(parseMovieSpec("{\"a\":" + deep + "}").ok());
  // Brackets inside a string are no nesting. The escaped quote after them must not be taken as the
  // end of the string.
  const std::string bracketsInText = "{\"a\": \"" + std::string(1000, '[') + "\\\"\"}";
  EXPECT_TRUE(parseMovieSpec(bracketsInText).ok());
}

}  // namespace
}  // namespace zov
