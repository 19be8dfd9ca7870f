// CommonArg: everything one conversion is given and works out on its way. A
// plain record, shared by reference by every step of its conversion; its
// fields are read and written directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/zux_types.h"

namespace zov {

// The input types, numbered as the settings file stores them. The underlying
// type is fixed, so a number read from that file outside 1 to 5 is held as read.
enum ResourceType : std::int32_t {
  kResNone = 0,
  kResPng = 1,
  kResSvga = 2,
  kResWebp = 3,
  kResQaz = 4,
  kResLottie = 5,
};

// One sound clip of a movie: it starts playing at startFrame, startTime
// milliseconds into its file, and stops at endFrame when that lies after the
// start (otherwise at the end of the file).
struct AudioClip {
  std::int32_t startFrame = 0;
  std::int32_t startTime = 0;
  std::optional<std::int32_t> endFrame;
  bool operator==(const AudioClip&) const = default;
};

struct CommonArg {
  // The highest rate that ffmpeg, with the encoding arguments used here,
  // stores in the video as it is given; it turns any higher one into this
  // rate. A higher rate is replaced by the default, so that the configuration
  // and the stream agree.
  static constexpr std::int32_t kMaxFps = 1001000;
  static constexpr std::int32_t kDefaultFps = 25;

  CommonArg();

  // External programs: a path or a bare name each.
  std::optional<std::string> ffmpegCmd = std::string("ffmpeg");
  std::optional<std::string> converterCmd = std::string("ZADORedurivod");
  std::optional<std::string> mp4editCmd = std::string("mp4edit");
  std::optional<std::string> dwebpCmd = std::string("dwebp");
  std::optional<std::string> webpmuxCmd = std::string("webpmux");

  // Input: the type and the path of that type only.
  ResourceType resMediaType = kResNone;
  std::optional<std::string> inputPngDirPath;
  std::optional<std::string> svgaFilePath;
  std::optional<std::string> webpAniFilePath;
  std::optional<std::string> qazFilePath;
  std::optional<std::string> lottieFilePath;

  // Encoding.
  bool qazOutput = false;  // the converter road: the product is a WYMP4 file
  bool enableH265 = false;
  std::int32_t fps = 25;
  float scale = 0.5f;  // alpha area size relative to the colour area
  bool enableCrf = false;
  std::int32_t bitrate = 1000;  // kbit/s
  std::int32_t crf = 29;
  bool compatibilityMode = true;
  float hdrScaleFactor = 0.0f;  // every use tests for a value above 1.0
  bool hdrUpscaled = false;

  // Audio.
  bool needAudio = false;
  std::vector<std::string> audioList;  // the mp3 files of an SVGA input
  // Where each file of audioList plays in the movie, in the same order; a
  // file without an entry plays from the first frame.
  std::vector<AudioClip> audioClips;
  std::optional<std::string> audioPath;

  // Dynamic items.
  bool isZuxx = false;
  SrcList srcList;
  MaskFrameList frameList;
  // The item tags that some sprite of the SVGA movie carries, set by its
  // reader: an item whose masks stay empty is told apart from one whose tag
  // names no sprite.
  std::vector<std::string> spriteTags;

  // Layout of the packed frame, set by the check.
  FrameRect rgbFrame;
  FrameRect aFrame;
  bool alphaBelow = false;
  std::int32_t videoW = 0;
  std::int32_t videoH = 0;
  std::int32_t gap = 0;
  std::int32_t totalFrame = 0;
  bool growAllowed = false;

  // The run folder (WorkArea), "/" and the construction time in milliseconds, as
  // plain text. Construction throws PathError when the run folder cannot be used.
  std::string workRootDir;
  std::int32_t version = 2;

  // Fields of the desktop window; the engine never reads them.
  std::optional<std::string> svgaBatchFileDir, webpAniBatchFileDir, qazBatchFileDir, lottieBatchFileDir;
  bool isSvgaBatchConvert = false, isWebpAniBatchConvert = false, isQazBatchConvert = false,
       isLottieBatchConvert = false;

  CommonArg(const CommonArg&) = delete;
  CommonArg& operator=(const CommonArg&) = delete;

  std::string toString() const;

  // Path rules, computed afresh at every call. They throw PathError when the
  // input path of the type is unset or gives no usable name. Folders end in "/".
  std::string inputPathOfType() const;  // the input path of the current type
  std::string getFramesDir() const;
  std::string getWorkOutputDir() const;
  std::string getPackedFramesDir() const;
  std::string getOutputDir() const;
  std::string getOutputFileName() const;
  std::string getOutputFilePath(const std::optional<std::string>& folder) const;
  std::string getFinalFilePath() const;

  // How a file of the work folders is named to the user: a frame copied from
  // a PNG input as the user's own frame, a drawn frame with the input it came
  // from; anything else as it is. Never throws.
  std::string userPathOf(const std::string& workPath) const;

  // For SVGA the record's own list; otherwise a new list with audioPath when set.
  std::vector<std::string> getAudioList() const;
  bool hasAudio() const;

  // Deletes the conversion's work files; silent, ignores every failure.
  void cleanWorkFiles() const;

  // A type other than 2 to 5 counts as 1 in every rule.
  std::int32_t effectiveType() const;
};

// An animation under 501 pixels on both sides, with neither audio nor dynamic
// items, is small and plain: it goes to the converter instead of becoming a
// ZOV video, and an SVGA movie that small is drawn enlarged for it.
inline bool isSmallPlainAnimation(std::int32_t width, std::int32_t height, bool hasAudio, bool hasDynamicItems) {
  return !hasAudio && !hasDynamicItems && width < 501 && height < 501;
}

}  // namespace zov
