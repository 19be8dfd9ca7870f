// The SVGA road: read the file, unpack or inflate it, build the movie, draw
// every frame and the mask frames of the dynamic keys, hand back the frame
// rate and the audio files.
#include <algorithm>
#include <atomic>
#include <cstdio>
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

// A reading that cannot go on; the message says why.
struct ReadFailure {
  std::string message;
};

std::vector<std::uint8_t> readWhole(const std::string& path) {
  auto bytes = readFileBytes(path, SvgaUtil::kMaxMovieBytes);
  if (!bytes) throw ReadFailure{bytes.error().text};
  return std::move(bytes).value();
}

bool isZip(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 5 && bytes[0] == 0x50 && bytes[1] == 0x4B && bytes[2] == 0x03 && bytes[3] == 0x04;
}

template <typename T>
T orFail(Result<T> result) {
  if (!result) throw ReadFailure{result.error().text};
  return std::move(result).value();
}

int movieToFrames(SVGAVideoEntity entity, CommonArg& arg, const std::string& cacheDir, const KeyList& imgKeys,
                  const KeyList& txtKeys) {
  if (auto prepared = entity.prepare(); !prepared) throw ReadFailure{prepared.error().text};
  // The audio is handed over before drawing: the drawer enlarges only silent
  // movies, and a movie with sound must not come out enlarged on the video road.
  for (const auto& audio : entity.audioItems) {
    if (!audio.path) continue;
    arg.audioList.push_back(absolutePath(*audio.path));
    arg.audioClips.push_back(AudioClip{audio.startFrame, audio.startTime, audio.endFrame});
  }
  SVGADrawer drawer(entity, cacheDir, imgKeys, txtKeys);
  const int n = drawer.drawAllFrames(arg);
  if (drawer.failed()) throw ReadFailure{"drawing the frames failed"};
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
  } else if (n >= 1) {
    std::int64_t total = 0;
    for (const auto& audio : entity.audioItems) total += audio.totalTime;
    const std::int64_t seconds = total / 1000;
    if (seconds >= 1) arg.fps = std::int32_t(n / seconds);
  }
  return n;
}

int openMessage(std::span<const std::uint8_t> bytes, CommonArg& arg, const std::string& cacheDir,
                const KeyList& imgKeys, const KeyList& txtKeys) {
  auto message = orFail(svga2zov::decodeMovieEntity(bytes));
  return movieToFrames(orFail(SVGAVideoEntity::fromMessage(std::move(message), cacheDir)), arg, cacheDir, imgKeys,
                       txtKeys);
}

// The reason, with the user's path, on one error line: the driver's failure
// line that follows says only that the conversion failed.
void report(const std::string& message) {
  std::fprintf(stderr, "Svga2ZovTool: %s\n", message.c_str());
  LogUtil::logError(kTag, message);
}

// The unpacking writes a link entry as a plain file holding the link's target,
// which would be decoded as the movie.
void refuseLink(std::span<const std::uint8_t> archive, const std::string& name) {
  if (SvgaUtil::isLinkEntry(archive, name))
    throw ReadFailure{"the archive's " + name + " is a symbolic link, not a movie"};
}

int openUnzipped(const std::string& input, const std::string& cacheDir, CommonArg& arg, const KeyList& imgKeys,
                 const KeyList& txtKeys, std::span<const std::uint8_t> archive) {
  const std::string binary = cacheDir + "/movie.binary";
  const std::string spec = cacheDir + "/movie.spec";
  std::error_code ec;
  std::string used;
  try {
    if (fs::is_regular_file(fs::symlink_status(binary, ec))) {
      used = binary;
      refuseLink(archive, "movie.binary");
      const auto bytes = readWhole(binary);
      return openMessage(bytes, arg, cacheDir, imgKeys, txtKeys);
    }
    if (fs::is_regular_file(fs::symlink_status(spec, ec))) {
      used = spec;
      refuseLink(archive, "movie.spec");
      const auto bytes = readWhole(spec);
      const auto document =
          orFail(parseMovieSpec(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      return movieToFrames(orFail(SVGAVideoEntity::fromJson(document, cacheDir)), arg, cacheDir, imgKeys, txtKeys);
    }
    // Most often an archive made of the folder that holds the movie, not of its files.
    report(input + ": the archive holds no movie.binary or movie.spec at its top level");
    return 0;
  } catch (const ReadFailure& e) {
    report(input + ": " + e.message);
  } catch (const std::exception& e) {
    report(input + ": " + e.what());
  }
  // The movie entry that failed is not read again by a later pass over this folder.
  if (!used.empty()) fs::remove(used, ec);
  return 0;
}

}  // namespace

int open(CommonArg& arg, const KeyList& imgKeys, const KeyList& txtKeys) {
  const std::string input = arg.svgaFilePath.value_or("");
  try {
    const auto bytes = readWhole(input);
    // Emptying the work folder would delete an input that lies inside it.
    const auto cleaned = TempDirUtil::cleanWorkDirFor(input);
    if (!cleaned) throw ReadFailure{cleaned.error().text + " and would be deleted when that folder is emptied"};
    const std::string& cacheDir = *cleaned;
    if (bytes.empty()) throw ReadFailure{"the file is empty"};
    if (isZip(bytes)) {
      LogUtil::logInfo(kTag, "decode from zip file");
      {
        // A second reading waits for the first to finish extracting rather than
        // go on with a folder that is not filled yet.
        std::lock_guard lock(unzipLock());
        LogUtil::logInfo(kTag, "no cached, prepare to unzip");
        const Status unzipped = SvgaUtil::unzip(bytes, cacheDir);
        LogUtil::logInfo(kTag, "unzip success");
        if (!unzipped) LogUtil::logError(kTag, input + ": " + unzipped.error().text);
      }
      return openUnzipped(input, cacheDir, arg, imgKeys, txtKeys, bytes);
    }
    LogUtil::logInfo(kTag, "inflate start");
    const auto inflated = orFail(SvgaUtil::inflate(bytes));
    LogUtil::logInfo(kTag, "inflate complete");
    return openMessage(inflated, arg, cacheDir, imgKeys, txtKeys);
  } catch (const ReadFailure& e) {
    report(input + ": " + e.message);
  } catch (const std::exception& e) {
    report(input + ": " + e.what());
  }
  return 0;
}

}  // namespace zov::Svga2ZovTool
