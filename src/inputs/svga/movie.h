// The in-memory movie of one SVGA reading, built from either form of the
// movie description: the protobuf MovieEntity (2.x) or the JSON "movie.spec"
// document (1.x). Building it also writes files into the input's cache folder:
// message images that are not there yet, as key + ".png", and, in prepare(),
// the message's audio as "audio/" + key + ".mp3". A message image value under
// 4 bytes is a file name, not a picture: it takes the file key + ".png" that
// the archive brought, and is skipped without one.
//
// Keys and file names come from the movie and are untrusted: one that holds
// "/", "\" or NUL, that is empty, "." or "..", or whose file would resolve
// outside the cache folder, is never used as a file name. An image under such
// a key is skipped like a missing one; audio under such a key is written as
// "audio_" + the key's MD5 in hex + ".mp3" instead.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/image.h"
#include "common/result.h"
#include "inputs/svga/sprite.h"
#include "inputs/svga/svga2zov_proto.h"
#include "inputs/svga/svga_size.h"

namespace zov {

struct SVGAAudioItem {
  std::int32_t startFrame = 0;
  // Absolute path of the extracted audio file; none when the entry's key
  // has no audio data.
  std::optional<std::string> path;
  std::int32_t totalTime = 0;  // milliseconds
  std::int32_t startTime = 0;  // milliseconds into the file where the clip starts
  std::optional<std::int32_t> endFrame;
  bool operator==(const SVGAAudioItem&) const = default;
};

// Orders audio items by start frame, ascending.
struct AudioStartComparator {
  bool operator()(const SVGAAudioItem& a, const SVGAAudioItem& b) const { return a.startFrame < b.startFrame; }
};

class SVGAVideoEntity {
 public:
  static constexpr std::string_view kTag = "SVGAVideoEntity";

  // The values before the movie is read; a movie without parameters keeps them.
  std::int32_t fps = 15;
  std::int32_t frames = 0;
  SVGASize videoSize;
  bool antiAlias = true;
  // The message the movie was built from; none for the JSON form.
  std::optional<svga2zov::MovieEntity> movieItem;
  std::vector<SVGAVideoSpriteEntity> spriteList;
  // Ascending by start frame, filled by prepare() (message form only). An
  // entry whose key has audio data gets its file whatever its playing time.
  std::vector<SVGAAudioItem> audioItems;
  // Decoded bitmaps by image key. Message keys are kept whole (".matte"
  // included); JSON keys lose every ".matte".
  std::map<std::string, Image, std::less<>> imageMap;
  std::string cacheDir;

  // A picture of a few hundred bytes can decode to a gigabyte; without a
  // bound a handful of them would exhaust the memory. The renderer holds each
  // bitmap once more.
  static constexpr std::uint64_t kImageBudgetBytes = std::uint64_t(1) << 30;

  // An error while loading images ends the image loading only: it is printed
  // on standard error and the images loaded so far stay. Errors of sprites,
  // frames and shapes fail the whole movie.
  // The decoded bitmaps of one movie take at most imageBudgetBytes together:
  // the image that would pass it, and those after it, are left out.
  static Result<SVGAVideoEntity> fromMessage(svga2zov::MovieEntity movie, std::string cacheDir,
                                             std::uint64_t imageBudgetBytes = kImageBudgetBytes);
  // Decodes the message (the inflated body or "movie.binary") first.
  static Result<SVGAVideoEntity> fromMessageBytes(std::span<const std::uint8_t> bytes, std::string cacheDir);
  // The document must be a JSON object. Without a "movie" object nothing else
  // in it is read.
  static Result<SVGAVideoEntity> fromJson(const nlohmann::json& document, std::string cacheDir);

  // Extracts the audio of the message form; call once, after building and
  // before reading audioItems. Fails when an entry with a playing time names
  // no audio data or when an audio file cannot be written.
  Status prepare();

  // The image file for a JSON image entry: name, then name + ".png", then
  // key + ".png" in the cache folder; the first that exists (file or folder),
  // or "" when none does.
  std::string bitmapPath(std::string_view name, std::string_view key) const;
};

// Parses the text of "movie.spec": malformed UTF-8 is repaired first, a
// repeated key in one object makes it unparsable, and the top level must be
// an object. Documents nested deeper than any movie could be are refused
// before parsing.
Result<nlohmann::json> parseMovieSpec(std::string_view text);

// Whether file data is audio (an MP3 with an ID3 tag or starting with a frame
// header) rather than an image.
bool isAudioData(std::span<const std::uint8_t> bytes);

}  // namespace zov
