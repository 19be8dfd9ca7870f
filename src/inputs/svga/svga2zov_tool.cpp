// The SVGA road: read the file, unpack or inflate it, build the movie, draw
// every frame and the mask frames of the dynamic keys, hand back the frame
// rate and the audio files.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <span>
#include <vector>

#include "common/file_util.h"
#include "common/log_util.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "inputs/svga/svga.h"
#include "inputs/svga/svga_drawer.h"
#include "inputs/svga/svga_reader.h"
#include "inputs/svga/svga_util.h"

namespace zov::Svga2ZovTool {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTag = "Svga2ZovTool";

std::mutex& unzipLock() {
  static std::mutex lock;
  return lock;
}

Result<std::vector<std::uint8_t>> readWhole(const std::string& path) {
  return readFileBytes(path, SvgaUtil::kMaxMovieBytes);
}

bool isZip(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 5 && bytes[0] == 0x50 && bytes[1] == 0x4B && bytes[2] == 0x03 && bytes[3] == 0x04;
}

// Runs a step of the reading; what the file system, a path rule or the
// allocator throws on the way comes back as its reason.
template <typename Step>
Result<int> guarded(Step&& step) {
  try {
    return step();
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

// Hands the audio, the frame rate and the tags of the drawn keys to the record.
void handOver(const SVGAVideoEntity& entity, int frames, CommonArg& arg, const KeyList& imgKeys,
              const KeyList& txtKeys) {
  for (const KeyList* keys : {&imgKeys, &txtKeys}) {
    if (!*keys) continue;
    for (const std::string& key : **keys) {
      const bool carried = std::any_of(entity.spriteList.begin(), entity.spriteList.end(),
                                       [&](const SVGAVideoSpriteEntity& sprite) { return sprite.imageKey == key; });
      if (carried) arg.spriteTags.push_back(key);
    }
  }
  if (entity.fps >= 1) {
    arg.fps = entity.fps;
  } else if (frames >= 1) {
    std::int64_t total = 0;
    for (const auto& audio : entity.audioItems) total += audio.totalTime;
    const std::int64_t seconds = total / 1000;
    if (seconds >= 1) arg.fps = std::int32_t(frames / seconds);
  }
}

Result<int> movieToFrames(Result<SVGAVideoEntity> movie, CommonArg& arg, const std::string& cacheDir,
                          const KeyList& imgKeys, const KeyList& txtKeys) {
  if (!movie) return movie.error();
  SVGAVideoEntity& entity = *movie;
  if (auto prepared = entity.prepare(); !prepared) return prepared.error();
  // The audio is handed over before drawing: the drawer enlarges only silent
  // movies, and a movie with sound must not come out enlarged on the video road.
  for (const auto& audio : entity.audioItems) {
    if (!audio.path) continue;
    arg.audioList.push_back(absolutePath(*audio.path));
    arg.audioClips.push_back(AudioClip{audio.startFrame, audio.startTime, audio.endFrame});
  }
  SVGADrawer drawer(entity, cacheDir, imgKeys, txtKeys);
  const int n = drawer.drawAllFrames(arg);
  if (drawer.failed()) return Error{"drawing the frames failed"};
  handOver(entity, n, arg, imgKeys, txtKeys);
  return n;
}

Result<int> openMessage(std::span<const std::uint8_t> bytes, CommonArg& arg, const std::string& cacheDir,
                        const KeyList& imgKeys, const KeyList& txtKeys) {
  auto message = svga2zov::decodeMovieEntity(bytes);
  if (!message) return message.error();
  return movieToFrames(SVGAVideoEntity::fromMessage(std::move(*message), cacheDir), arg, cacheDir, imgKeys, txtKeys);
}

Result<int> openSpec(std::span<const std::uint8_t> bytes, CommonArg& arg, const std::string& cacheDir,
                     const KeyList& imgKeys, const KeyList& txtKeys) {
  const auto document = parseMovieSpec(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!document) return document.error();
  return movieToFrames(SVGAVideoEntity::fromJson(*document, cacheDir), arg, cacheDir, imgKeys, txtKeys);
}

// The reason, with the user's path, on one error line: the driver's failure
// line that follows says only that the conversion failed. The trace is cut at
// a NUL of a name from the file, as the line has always been printed.
void report(const std::string& message) { LogUtil::traceError(kTag, message.c_str(), message); }

// One movie entry of the unpacked archive. The unpacking writes a link entry
// as a plain file holding the link's target, which would be decoded as the movie.
Result<int> openEntry(const std::string& path, std::string_view name, std::span<const std::uint8_t> archive,
                      CommonArg& arg, const std::string& cacheDir, const KeyList& imgKeys, const KeyList& txtKeys) {
  if (SvgaUtil::isLinkEntry(archive, name))
    return Error{"the archive's " + std::string(name) + " is a symbolic link, not a movie"};
  const auto bytes = readWhole(path);
  if (!bytes) return bytes.error();
  if (name == "movie.binary") return openMessage(*bytes, arg, cacheDir, imgKeys, txtKeys);
  return openSpec(*bytes, arg, cacheDir, imgKeys, txtKeys);
}

Result<int> openUnzipped(const std::string& cacheDir, CommonArg& arg, const KeyList& imgKeys, const KeyList& txtKeys,
                         std::span<const std::uint8_t> archive) {
  for (const std::string_view name : {"movie.binary", "movie.spec"}) {
    const std::string path = cacheDir + "/" + std::string(name);
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) continue;
    auto frames = guarded([&] { return openEntry(path, name, archive, arg, cacheDir, imgKeys, txtKeys); });
    // The movie entry that failed is not read again by a later pass over this folder.
    if (!frames) fs::remove(path, ec);
    return frames;
  }
  // Most often an archive made of the folder that holds the movie, not of its files.
  return Error{"the archive holds no movie.binary or movie.spec at its top level"};
}

Result<int> openFile(const std::string& input, CommonArg& arg, const KeyList& imgKeys, const KeyList& txtKeys) {
  const auto bytes = readWhole(input);
  if (!bytes) return bytes.error();
  // Emptying the work folder would delete an input that lies inside it.
  const auto cleaned = TempDirUtil::cleanWorkDirFor(input);
  if (!cleaned) return Error{cleaned.error().text + " and would be deleted when that folder is emptied"};
  const std::string& cacheDir = *cleaned;
  if (bytes->empty()) return Error{"the file is empty"};
  if (isZip(*bytes)) {
    LogUtil::logInfo(kTag, "decode from zip file");
    {
      // A second reading waits for the first to finish extracting rather than
      // go on with a folder that is not filled yet.
      std::lock_guard lock(unzipLock());
      LogUtil::logInfo(kTag, "no cached, prepare to unzip");
      const Status unzipped = SvgaUtil::unzip(*bytes, cacheDir);
      LogUtil::logInfo(kTag, "unzip success");
      if (!unzipped) LogUtil::logError(kTag, input + ": " + unzipped.error().text);
    }
    return openUnzipped(cacheDir, arg, imgKeys, txtKeys, *bytes);
  }
  LogUtil::logInfo(kTag, "inflate start");
  const auto inflated = SvgaUtil::inflate(*bytes);
  if (!inflated) return inflated.error();
  LogUtil::logInfo(kTag, "inflate complete");
  return openMessage(*inflated, arg, cacheDir, imgKeys, txtKeys);
}

}  // namespace

int open(CommonArg& arg, const KeyList& imgKeys, const KeyList& txtKeys) {
  const std::string input = arg.svgaFilePath.value_or("");
  const auto frames = guarded([&] { return openFile(input, arg, imgKeys, txtKeys); });
  if (frames) return *frames;
  report(input + ": " + frames.error().text);
  return 0;
}

}  // namespace zov::Svga2ZovTool
