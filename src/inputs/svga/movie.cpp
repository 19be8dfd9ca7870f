#include "inputs/svga/movie.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/file_util.h"
#include "common/image_util.h"
#include "common/json_util.h"
#include "common/log_util.h"
#include "common/md5_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using JsonUtil::objectAt;
using nlohmann::json;

// A key from the file may hold a NUL; the trace has always stopped there.
void printError(const std::string& text) { LogUtil::trace(SVGAVideoEntity::kTag, text.c_str()); }

// The file key + suffix directly inside dir, or none when the key could name
// anything else: a separator or NUL in it, "." or "..", or a file that
// resolves (through links) outside dir.
std::optional<std::string> fileInside(const std::string& dir, std::string_view key, std::string_view suffix) {
  // The explicit length keeps the NUL in the set; a view made from the literal alone would end
  // before it.
  static constexpr std::string_view kBadCharacters("/\\\0", 3);
  if (key.find_first_of(kBadCharacters) != std::string_view::npos || key == "." || key == "..") return std::nullopt;
  const std::string name = std::string(key) + std::string(suffix);
  if (name.empty()) return std::nullopt;
  const std::string path = dir + "/" + name;
  std::error_code ec;
  // weakly_canonical also accepts a path whose end does not exist yet, so files still to be
  // written can be checked. Both sides are resolved, so a cache folder that is itself reached
  // through a link still matches, while a link inside it that points elsewhere has another parent
  // and is refused.
  const fs::path base = fs::weakly_canonical(fs::path(dir), ec);
  if (ec) return std::nullopt;
  const fs::path target = fs::weakly_canonical(fs::path(path), ec);
  if (ec || target.parent_path() != base) return std::nullopt;
  return path;
}

// The movie's decoded bitmaps and what they take.
class ImageStore {
 public:
  // Counting starts at zero, so the movie's imageMap must be empty here and be filled only through
  // store.
  ImageStore(SVGAVideoEntity& movie, std::uint64_t budgetBytes) : movie_(movie), budgetBytes_(budgetBytes) {}

  // Stores the image under key (replacing the one there); false, with the
  // reason printed, when the movie's images would pass the budget.
  bool store(const std::string& key, Image image) {
    const auto old = movie_.imageMap.find(key);
    const std::uint64_t freed = old == movie_.imageMap.end() ? 0 : bytesOf(old->second);
    // The image being replaced is taken off first. With a budget of 100, 80 bytes used and 40 of
    // them under this key, a 48-byte image makes 80 - 40 + 48 = 88 and fits.
    if (usedBytes_ - freed + bytesOf(image) > budgetBytes_) {
      printError("the images of the movie take more than " + std::to_string(budgetBytes_) + " bytes decoded; \"" + key +
                 "\" and the images after it are left out");
      return false;
    }
    // Must come before the move, which may empty image. The difference may wrap when the new image
    // is smaller, but the unsigned sum comes out right: 80 used, 40 freed and 8 added give 48.
    usedBytes_ += bytesOf(image) - freed;
    movie_.imageMap.insert_or_assign(key, std::move(image));
    return true;
  }

 private:
  static std::uint64_t bytesOf(const Image& image) { return std::uint64_t(image.pixels.size()) * 4; }

  SVGAVideoEntity& movie_;
  const std::uint64_t budgetBytes_;
  std::uint64_t usedBytes_ = 0;
};

// A bitmap's header is read before its pixels: one that claims far more than
// the view box can show is left out, as one that does not decode, instead of
// costing its claim in memory first. A picture whose header tells no size
// goes to the decoder, which keeps its own bound.
bool claimFits(const SVGAVideoEntity& movie, const std::optional<ImageUtil::PictureSize>& size,
               const std::string& key) {
  if (!size) return true;
  const Status fits =
      ImageUtil::checkClaimedSize(*size, doubleToLong(movie.videoSize.width), doubleToLong(movie.videoSize.height));
  if (!fits) printError("the image \"" + key + "\" is left out: it " + fits.error().text);
  return fits.ok();
}

std::optional<Image> readBitmap(const SVGAVideoEntity& movie, std::span<const std::uint8_t> bytes,
                                const std::string& key) {
  if (!claimFits(movie, ImageUtil::readSize(bytes), key)) return std::nullopt;
  return ImageUtil::read(bytes);
}

std::optional<Image> readBitmapFile(const SVGAVideoEntity& movie, const std::string& path, const std::string& key) {
  auto picture = ImageUtil::PictureFile::open(path);
  if (!picture) return ImageUtil::read(path);
  if (!claimFits(movie, picture->size(), key)) return std::nullopt;
  return picture->decode();
}

std::string withoutMatte(std::string key) {
  static constexpr std::string_view kMatte = ".matte";
  for (std::size_t at = key.find(kMatte); at != std::string::npos; at = key.find(kMatte, at))
    key.erase(at, kMatte.size());
  return key;
}

void loadMessageImages(SVGAVideoEntity& movie, std::uint64_t budgetBytes) {
  const std::string dir = absolutePath(movie.cacheDir);
  ImageStore store(movie, budgetBytes);
  for (const auto& [key, bytes] : movie.movieItem->images) {
    if (isAudioData(bytes)) continue;
    const auto file = fileInside(dir, key, ".png");
    if (!file) continue;
    const std::string path = pathExists(*file) ? *file : std::string();
    // Values this short are file names, not pictures: only the file the
    // archive brought under the key can serve, and none is made for them.
    if (bytes.size() < 4 && path.empty()) continue;
    auto image = readBitmap(movie, bytes, key);
    if (!image && !path.empty()) image = readBitmapFile(movie, path, key);
    if (path.empty() && !writeFileBytes(*file, bytes)) {
      printError("cannot write the image file " + *file);
      return;
    }
    if (image && !store.store(key, std::move(*image))) return;
  }
}

void loadJsonImages(SVGAVideoEntity& movie, const json& document) {
  const json* images = objectAt(document, "images");
  if (!images) return;
  ImageStore store(movie, SVGAVideoEntity::kImageBudgetBytes);
  for (const auto& [key, value] : images->items()) {
    if (!value.is_string()) {
      printError("the image entry \"" + key + "\" is not a file name");
      return;
    }
    if (!fileInside(absolutePath(movie.cacheDir), key, ".png")) continue;
    const std::string path = movie.bitmapPath(value.get_ref<const std::string&>(), key);
    if (path.empty()) continue;
    auto image = readBitmapFile(movie, path, key);
    if (image && !store.store(withoutMatte(key), std::move(*image))) return;
  }
}

}  // namespace

bool isAudioData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  return (bytes[0] == 0x49 && bytes[1] == 0x44 && bytes[2] == 0x33) ||
         (bytes[0] == 0xFF && bytes[1] == 0xFB && bytes[2] == 0x94);
}

Result<SVGAVideoEntity> SVGAVideoEntity::fromMessage(svga2zov::MovieEntity message, std::string cacheDir,
                                                     std::uint64_t imageBudgetBytes) {
  SVGAVideoEntity movie;
  movie.cacheDir = std::move(cacheDir);
  // The message has to be in place before loadMessageImages, which reads it through
  // movie.movieItem.
  movie.movieItem = std::move(message);
  const svga2zov::MovieEntity& m = *movie.movieItem;
  if (const auto& params = m.params) {
    movie.videoSize = {params->viewBoxWidth.value_or(0.0f), params->viewBoxHeight.value_or(0.0f)};
    // 20 applies when parameters exist without a rate; a message with no parameters at all keeps
    // the member's default of 15.
    movie.fps = params->fps.value_or(20);
    movie.frames = params->frames.value_or(0);
  }
  loadMessageImages(movie, imageBudgetBytes);
  movie.spriteList.reserve(m.sprites.size());
  for (const auto& sprite : m.sprites) {
    auto built = SVGAVideoSpriteEntity::fromMessage(sprite);
    if (!built) return built.error();
    movie.spriteList.push_back(std::move(*built));
  }
  return movie;
}

Result<SVGAVideoEntity> SVGAVideoEntity::fromMessageBytes(std::span<const std::uint8_t> bytes, std::string cacheDir) {
  auto message = svga2zov::decodeMovieEntity(bytes);
  if (!message) return message.error();
  return fromMessage(std::move(*message), std::move(cacheDir));
}

Result<SVGAVideoEntity> SVGAVideoEntity::fromJson(const json& document, std::string cacheDir) {
  if (!document.is_object()) return Error{"the movie document is not a JSON object"};
  SVGAVideoEntity movie;
  movie.cacheDir = std::move(cacheDir);
  const json* params = objectAt(document, "movie");
  if (!params) return movie;
  if (const json* viewBox = objectAt(*params, "viewBox")) {
    movie.videoSize = {JsonUtil::optDouble(*viewBox, "width", 0), JsonUtil::optDouble(*viewBox, "height", 0)};
  }
  movie.fps = JsonUtil::optInt(*params, "fps", 20);
  movie.frames = JsonUtil::optInt(*params, "frames", 0);
  loadJsonImages(movie, document);
  const auto sprites = document.find("sprites");
  if (sprites != document.end() && sprites->is_array()) {
    movie.spriteList.reserve(sprites->size());
    for (const json& sprite : *sprites) {
      if (!sprite.is_object()) continue;
      auto built = SVGAVideoSpriteEntity::fromJson(sprite);
      if (!built) return built.error();
      movie.spriteList.push_back(std::move(*built));
    }
  }
  return movie;
}

std::string SVGAVideoEntity::bitmapPath(std::string_view name, std::string_view key) const {
  const std::string dir = absolutePath(cacheDir);
  // For name "a.png" and key "k" the order is a.png, a.png.png, k.png. A candidate that fileInside
  // refuses is passed over like a missing file.
  for (auto candidate : {fileInside(dir, name, ""), fileInside(dir, name, ".png"), fileInside(dir, key, ".png")}) {
    if (candidate && pathExists(*candidate)) return *candidate;
  }
  return std::string();
}

Status SVGAVideoEntity::prepare() {
  if (!movieItem) {
    LogUtil::logInfo(kTag, "prepare movieItem is null ");
    return okStatus();
  }
  if (movieItem->audios.empty()) return okStatus();

  const std::string dir = absolutePath(cacheDir);
  const auto audioDir = fileInside(dir, TempDirUtil::kAudioDirName, "");
  if (!audioDir) return Error{"the audio folder leads outside the cache folder " + dir};
  std::map<std::string, std::string, std::less<>> files;
  for (const auto& [key, bytes] : movieItem->images) {
    if (!isAudioData(bytes)) continue;
    auto file = fileInside(*audioDir, key, ".mp3");
    if (!file) {
      // The hex digest holds no separators and is the same for the same key, so a later reading
      // finds the file again.
      Md5 digest;
      digest.update(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
      file = fileInside(*audioDir, "audio_" + Md5Util::toHex(digest.finish()), ".mp3");
      if (!file) return Error{"no safe file name for the audio entry \"" + key + "\""};
    }
    // A file already there is kept without comparing its contents. The folder is made only once
    // there is something to write.
    if (!pathExists(*file)) {
      TempDirUtil::ensureDirs(*audioDir);
      if (!writeFileBytes(*file, bytes)) return Error{"cannot write the audio file " + *file};
    }
    files.emplace(key, *file);
  }
  // With no audio data in the whole message the entries are not looked at, so their playing times
  // cannot cause an error here.
  if (files.empty()) return okStatus();

  std::vector<SVGAAudioItem> items;
  items.reserve(movieItem->audios.size());
  for (const auto& audio : movieItem->audios) {
    SVGAAudioItem item;
    item.startFrame = audio.startFrame.value_or(0);
    item.totalTime = audio.totalTime.value_or(0);
    item.startTime = audio.startTime.value_or(0);
    item.endFrame = audio.endFrame;
    // Files often leave the playing time out: an entry whose key has audio
    // data keeps its file all the same. Only without data does a playing
    // time make the movie unreadable.
    const auto file = audio.audioKey ? files.find(*audio.audioKey) : files.end();
    if (file != files.end()) {
      item.path = file->second;
      if (!std::ifstream(file->second, std::ios::binary)) printError("cannot open the audio file " + file->second);
    } else if (item.totalTime != 0) {
      return Error{"the audio entry \"" + audio.audioKey.value_or("") + "\" has no audio data"};
    }
    items.push_back(std::move(item));
  }
  // Stable, so that entries starting on the same frame keep the order of the message.
  std::stable_sort(items.begin(), items.end(), AudioStartComparator());
  // Assigned only after each entry has passed; an error above leaves audioItems as it was.
  audioItems = std::move(items);
  return okStatus();
}

Result<json> parseMovieSpec(std::string_view text) {
  try {
    // Every record is at least one value, so this bounds the records too.
    json document = JsonUtil::parseStrict(text, svga2zov::kMaxMovieRecords);
    // Valid JSON of another kind, such as an array, is refused here; exceptions thrown by the
    // parser become an Error in the catch below.
    if (!document.is_object()) return Error{"movie.spec is not a JSON object"};
    return document;
  } catch (const std::exception& e) {
    return Error{std::string("movie.spec does not parse: ") + e.what()};
  }
}

}  // namespace zov
