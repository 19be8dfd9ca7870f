/*
 * Derives a conversion's folders, file names and audio from the record's fields. effectiveType()
 * selects the input path, inputPathOfType() checks that it is set, and the other path rules build
 * on both: the work output folder can depend on the frames folder, and the packed frames and the
 * final file lie in the work output folder. Changing the type, the input path or qazOutput between
 * calls changes the answers, so cleanWorkFiles() must see the same values as the steps that made
 * the files.
 */
#include "common/common_arg.h"

#include "common/clock.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "common/work_area.h"

namespace zov {
namespace {

const std::string& required(const std::optional<std::string>& path, const char* what) {
  if (!path) throw PathError(std::string("the input path is not set: ") + what);
  if (path->empty()) throw PathError(std::string("the input path is empty: ") + what);
  return *path;
}

}  // namespace

CommonArg::CommonArg() : workRootDir(WorkArea::runDir() + "/" + std::to_string(currentTimeMillis())) {}

std::int32_t CommonArg::effectiveType() const {
  // The range test relies on the values from kResSvga to kResLottie being consecutive; kResNone
  // and unknown numbers fall back to PNG.
  return resMediaType >= kResSvga && resMediaType <= kResLottie ? resMediaType : kResPng;
}

std::string CommonArg::toString() const {
  std::string out = "CommonArg{ffmpegCmd='" + textOrNull(ffmpegCmd);
  out += "', mp4editCmd='" + textOrNull(mp4editCmd);
  out += std::string("', enableH265=") + boolText(enableH265);
  out += ", fps=" + std::to_string(fps);
  out += std::string(", enableCrf=") + boolText(enableCrf);
  out += ", bitrate=" + std::to_string(bitrate);
  out += ", crf=" + std::to_string(crf);
  out += ", scale=" + floatText(scale);
  out += ", inputPngDirPath='" + textOrNull(inputPngDirPath);
  out += "', svgaFilePath='" + textOrNull(svgaFilePath);
  out += std::string("', needAudio=") + boolText(needAudio);
  out += ", audioPath='" + textOrNull(audioPath);
  out += "'}";
  return out;
}

std::string CommonArg::inputPathOfType() const {
  switch (effectiveType()) {
    case kResSvga: return required(svgaFilePath, "svgaFilePath");
    case kResWebp: return required(webpAniFilePath, "webpAniFilePath");
    case kResQaz: return required(qazFilePath, "qazFilePath");
    case kResLottie: return required(lottieFilePath, "lottieFilePath");
    default: return required(inputPngDirPath, "inputPngDirPath");
  }
}

std::string CommonArg::getFramesDir() const {
  const std::string input = inputPathOfType();
  switch (effectiveType()) {
    case kResSvga:
    case kResWebp:
    case kResQaz: return withSlash(TempDirUtil::svgaFramesDir(input));
    case kResLottie: return withSlash(absolutePath(TempDirUtil::prepareWorkDir(input, false) + "/lottieFrames"));
    default: return withSlash(TempDirUtil::pngCachedFramesDir(input));
  }
}

std::string CommonArg::getWorkOutputDir() const {
  // On the converter road the work output folder is the one that holds the frames folder, without
  // an "output/" of its own.
  if (qazOutput) return withSlash(parentPath(getFramesDir()));
  // Only SVGA needs its input path here; the other types work under workRootDir, so an unset input
  // does not throw for them.
  const std::string base = effectiveType() == kResSvga ? TempDirUtil::svgaFramesDir(inputPathOfType()) : workRootDir;
  return withSlash(base) + "output/";
}

std::string CommonArg::getPackedFramesDir() const { return getWorkOutputDir() + "frames/"; }

std::string CommonArg::getOutputDir() const {
  const std::string input = inputPathOfType();
  // A frames folder given as "frames/." lies beside its own parent, not inside itself.
  const std::string parent = parentPath(effectiveType() == kResPng ? resolvedPath(input) : absolutePath(input));
  if (parent.empty()) throw PathError("the input path has no parent folder: " + input);
  return withSlash(parent) + "output/";
}

std::string CommonArg::getOutputFileName() const {
  const std::string input = inputPathOfType();
  std::string name;
  if (effectiveType() == kResPng) {
    // Named like its cache folder: "frames/." is "frames", not a hidden "..mp4".
    name = lastElement(resolvedPath(input));
    if (name.empty()) throw PathError("the input folder has no name: " + input);
  } else {
    name = fileBaseName(input);
  }
  // Both conditions are needed: a factor above 1 alone leaves the name unchanged until hdrUpscaled
  // is set as well.
  if (effectiveType() == kResSvga && hdrScaleFactor > 1.0f && hdrUpscaled) name += "_" + floatText(hdrScaleFactor);
  return name + (qazOutput ? ".wymp4" : ".mp4");
}

std::string CommonArg::getOutputFilePath(const std::optional<std::string>& folder) const {
  if (!folder || folder->empty()) return getOutputDir() + getOutputFileName();
  // The folder is joined as it stands, so it must end in "/": "/out/" gives "/out/cat.mp4", while
  // "/out" would give "/outcat.mp4".
  return *folder + getOutputFileName();
}

std::string CommonArg::getFinalFilePath() const {
  // The MP4 in the work folder already bears the name used for the user's output.
  if (!qazOutput) return getWorkOutputDir() + getOutputFileName();
  std::string name;
  switch (effectiveType()) {
    case kResSvga:
    case kResWebp:
    case kResQaz: name = "zov_frames.qaz"; break;
    case kResLottie: name = "lottieFrames.qaz"; break;
    default: name = lastElement(resolvedPath(inputPathOfType())) + ".qaz";  // beside the cache folder it names
  }
  return getWorkOutputDir() + name;
}

std::string CommonArg::userPathOf(const std::string& workPath) const {
  try {
    const std::string frames = getFramesDir();
    // The frames folder ends in "/", so a sibling folder whose name merely starts the same does
    // not match. For "003.png" in that folder, a PNG input "pics" gives "pics/003.png", and an
    // SVGA input "a.svga" gives "003.png drawn from a.svga".
    if (workPath.rfind(frames, 0) != 0) return workPath;
    const std::string rest = workPath.substr(frames.size());
    if (effectiveType() == kResPng) return withSlash(inputPathOfType()) + rest;
    return rest + " drawn from " + inputPathOfType();
  } catch (const PathError&) {
    return workPath;
  }
}

std::vector<std::string> CommonArg::getAudioList() const {
  if (effectiveType() == kResSvga) return audioList;
  // needAudio is not consulted, so the list can hold a path while hasAudio() is false; callers
  // that care must ask both.
  if (audioPath) return {*audioPath};
  return {};
}

bool CommonArg::hasAudio() const { return effectiveType() == kResSvga ? !audioList.empty() : needAudio; }

void CommonArg::cleanWorkFiles() const {
  // Each step is silent: a path rule that cannot be applied means there is nothing of ours to delete.
  auto quietly = [](auto&& step) {
    try {
      step();
    } catch (const PathError&) {
    }
  };
  if (effectiveType() == kResPng) {
    // With qazOutput this file lies beside the cached frames folder, not under workRootDir, so it
    // needs its own deletion. The cached frames are left in place.
    quietly([&] { TempDirUtil::deleteFile(getFinalFilePath()); });
    TempDirUtil::deleteDir(workRootDir);
    return;
  }
  // The two deletions are wrapped separately so that a PathError in the first does not skip the
  // second. With qazOutput the first folder is the parent of the frames folder.
  quietly([&] { TempDirUtil::deleteDir(getWorkOutputDir()); });
  quietly([&] { TempDirUtil::deleteDir(TempDirUtil::prepareWorkDir(inputPathOfType(), false)); });
}

}  // namespace zov
