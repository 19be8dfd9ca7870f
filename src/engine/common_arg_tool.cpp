#include "engine/common_arg_tool.h"

#include <sys/utsname.h>

#include <filesystem>
#include <limits>
#include <string>

#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "engine/get_mask_frame.h"
#include "engine/pack_error.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kTag = "CommonArgTool";
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Logs the reason and returns false, so that a rejection in check() is a single return statement.
bool fail(const std::string& message) {
  LogUtil::logError(kTag, message);
  return false;
}

// The index of a frame file name ("007.png", "1000.png"), or -1.
int frameIndexOf(const std::string& name) {
  // For a name shorter than four characters this wraps around, but the length test on the next
  // line returns before the value is used.
  const std::size_t digits = name.size() - 4;
  if (name.size() < 7 || name.size() > 13 || name.compare(digits, 4, ".png") != 0) return -1;
  if (name.find_first_not_of("0123456789") != digits) return -1;
  // At most nine digits are left by the length test, so stoi cannot overflow an int.
  const int index = std::stoi(name.substr(0, digits));
  // Only the exact spelling counts: "0007.png" also gives 7, but the frame's name is "007.png", so
  // it yields -1.
  return frameFileName(index) == name ? index : -1;
}

// Frames after a gap in the numbering, or beyond the limit, are not in the
// video: the user is told which.
void warnLeftOutFrames(const std::string& framesDir, std::int32_t counted) {
  std::size_t later = 0;
  std::error_code ec;
  for (fs::directory_iterator it(framesDir, ec), end; !ec && it != end; it.increment(ec))
    if (frameIndexOf(it->path().filename().string()) >= counted) ++later;
  if (later == 0) return;
  if (counted >= CommonArgTool::kMaxFrames)
    LogUtil::logWarning(kTag, "only the first " + std::to_string(counted) +
                                  " frames are used: " + std::to_string(later) + " frames from " +
                                  frameFileName(counted) + " on are left out");
  else
    LogUtil::logWarning(kTag, "frame " + frameFileName(counted) + " is missing: the " + std::to_string(later) +
                                  " frames after it are left out");
}

std::string osName() {
  struct utsname info {};
  return ::uname(&info) == 0 ? std::string(info.sysname) : std::string("unknown");
}

// Length in UTF-16 code units, as the audio rule counts characters.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // A lead byte from 0xF0 up starts a four-byte character, which takes a surrogate pair in
    // UTF-16; shorter sequences take one unit.
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Keeps growAllowed on only while the masks are measured, however the measuring ends.
struct GrowWindow {
  CommonArg& arg;
  explicit GrowWindow(CommonArg& a) : arg(a) { arg.growAllowed = true; }
  GrowWindow(const GrowWindow&) = delete;
  GrowWindow& operator=(const GrowWindow&) = delete;
  ~GrowWindow() { arg.growAllowed = false; }
};

// The steps of the check, in the order the check runs them. Each returns
// whether the conversion may go on and logs its own reason when it may not;
// the two that read pictures also return the Error of one that does not
// decode, which stops the check.

bool findFramesFolder(const std::string& framesDir) {
  if (!pathExists(framesDir)) return fail("input path invalid " + framesDir);
  return true;
}

bool limitFrameRate(CommonArg& arg) {
  if (arg.fps > CommonArg::kMaxFps) {
    LogUtil::logWarning(kTag, "bad fps:" + std::to_string(arg.fps) + ", and use default value:25");
    arg.fps = CommonArg::kDefaultFps;
  }
  return true;
}

// QAZ and Lottie inputs reach the copier or the converter as they are: there
// are no frames to count or lay out.
bool takesInputWhole(const CommonArg& arg) { return arg.resMediaType == kResQaz || arg.resMediaType == kResLottie; }

bool countFrames(CommonArg& arg, const std::string& framesDir) {
  arg.totalFrame = 0;
  for (int i = 0; i < CommonArgTool::kMaxFrames && pathExists(framesDir + frameFileName(i)); ++i) ++arg.totalFrame;
  if (arg.totalFrame < 1) return fail("totalFrame=" + std::to_string(arg.totalFrame));
  return true;
}

// Only the first audio file is tested.
bool checkAudio(const CommonArg& arg) {
  const std::vector<std::string> audio = arg.getAudioList();
  if (audio.empty()) return true;
  const std::string& first = audio.front();
  if (!pathExists(first) || utf16Length(first) < 3) return fail("audio file not exists " + listText(audio));
  if (!endsWithIgnoreCase(first, "mp3")) return fail("audio file must be mp3 file " + first);
  return true;
}

// Dynamic sources are numbered in list order; a missing mask folder is logged
// but stops nothing.
bool numberSources(CommonArg& arg) {
  if (!arg.isZuxx) return true;
  auto& items = arg.srcList.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SrcEntry& e = items[i];
    e.srcId = std::to_string(i);
    e.z = std::int32_t(i);
    if (pathExists(e.maskPath)) {
      if (e.maskPath.empty() || e.maskPath.back() != '/') e.maskPath += '/';
    } else {
      LogUtil::logError(kTag, "src=" + e.srcId + ",path invalid " + e.maskPath);
    }
  }
  return true;
}

bool sendWebpToConverter(CommonArg& arg) {
  if (arg.resMediaType == kResWebp) arg.qazOutput = true;
  return true;
}

bool clampScale(CommonArg& arg) {
  arg.scale = CommonArgTool::effectiveScale(arg);
  return true;
}

// The first frame gives the colour area.
Result<bool> readFirstFrame(CommonArg& arg, const std::string& framesDir) {
  const std::string firstFrame = framesDir + frameFileName(0);
  if (!pathExists(firstFrame)) return fail("first frame " + frameFileName(0) + " does not exist");
  const std::optional<Image> first = ImageUtil::read(firstFrame);
  if (!first) return Error{"cannot decode the first frame " + arg.userPathOf(firstFrame)};
  const std::int32_t w = first->width, h = first->height;
  arg.rgbFrame = FrameRect{0, 0, w, h};
  if (w < 1 || h < 1) return fail("video size " + std::to_string(w) + "x" + std::to_string(h));
  return true;
}

bool placeAreas(CommonArg& arg) {
  const CommonArgTool::Layout layout = CommonArgTool::layoutAreas(arg.rgbFrame.w, arg.rgbFrame.h, arg.scale);
  if (layout.videoW > kIntMax || layout.videoH > kIntMax)
    return fail("video size " + std::to_string(layout.videoW) + "x" + std::to_string(layout.videoH));
  arg.gap = CommonArgTool::kGap;
  arg.alphaBelow = layout.alphaBelow;
  arg.aFrame = layout.aFrame;
  arg.videoW = std::int32_t(layout.videoW);
  arg.videoH = std::int32_t(layout.videoH);
  return true;
}

// The masks may make the canvas taller, before it is rounded.
Status measureMasks(CommonArg& arg) {
  GrowWindow grow(arg);
  return GetMaskFrame::measureAllMasks(arg);
}

// Rounded sizes, and the packed frame's pixel count, must stay within 32-bit integers.
bool roundVideoSize(CommonArg& arg) {
  const std::int64_t roundedW = CommonArgTool::roundUp16(arg.videoW), roundedH = CommonArgTool::roundUp16(arg.videoH);
  if (roundedW > kIntMax || roundedH > kIntMax || roundedW * roundedH > kIntMax)
    return fail("video size " + std::to_string(roundedW) + "x" + std::to_string(roundedH));
  arg.videoW = std::int32_t(roundedW);
  arg.videoH = std::int32_t(roundedH);
  return true;
}

bool warnAbove1504(const CommonArg& arg) {
  if (arg.videoW >= 1505 || arg.videoH >= 1505)
    LogUtil::logWarning(kTag, "[Warning] Output video width:" + std::to_string(arg.videoW) +
                                  " or height:" + std::to_string(arg.videoH) +
                                  " is over 1504. Some devices will display exception. For example green screen!");
  return true;
}

// Small plain animations go to the converter; an SVGA movie drawn enlarged
// for it is judged at its own size.
bool chooseRoad(CommonArg& arg, const std::string& framesDir) {
  std::int32_t cw = arg.rgbFrame.w, ch = arg.rgbFrame.h;
  if (arg.resMediaType == kResSvga && arg.hdrUpscaled && arg.hdrScaleFactor > 1.0f) {
    cw = floatToInt(float(cw) / arg.hdrScaleFactor);
    ch = floatToInt(float(ch) / arg.hdrScaleFactor);
  }
  if (isSmallPlainAnimation(cw, ch, arg.hasAudio(), arg.isZuxx)) arg.qazOutput = true;
  // Only the video road stops at the count; the converter is handed the whole frames folder.
  if (!arg.qazOutput) warnLeftOutFrames(framesDir, arg.totalFrame);
  return true;
}

// Only the setting the encoder will use is tested.
bool checkRate(const CommonArg& arg) {
  if (arg.enableCrf) {
    if (arg.crf < 0 || arg.crf > 51) return fail("crf=" + std::to_string(arg.crf) + ", no in [0, 51]");
  } else if (arg.bitrate < 1) {
    return fail("bitrate=" + std::to_string(arg.bitrate));
  }
  return true;
}

// The steps in their order, up to the first that says stop or fails.
Result<bool> runSteps(CommonArg& arg) {
  LogUtil::logInfo(kTag, osName());
  const std::string framesDir = arg.getFramesDir();
  if (!findFramesFolder(framesDir) || !limitFrameRate(arg)) return false;
  if (takesInputWhole(arg)) return true;
  if (!(countFrames(arg, framesDir) && checkAudio(arg) && numberSources(arg) && sendWebpToConverter(arg) &&
        clampScale(arg)))
    return false;
  if (Result<bool> first = readFirstFrame(arg, framesDir); !first || !*first) return first;
  if (!placeAreas(arg)) return false;
  if (Status measured = measureMasks(arg); !measured) return measured.error();
  return roundVideoSize(arg) && warnAbove1504(arg) && chooseRoad(arg, framesDir) && checkRate(arg);
}

}  // namespace

float CommonArgTool::effectiveScale(const CommonArg& arg) {
  // The same rule as check() applies to arg.scale, but without changing arg: dynamic items force
  // 0.5, anything else is held within [0.5, 1].
  float s = arg.isZuxx ? 0.5f : arg.scale;
  if (s < 0.5f) s = 0.5f;
  if (s > 1.0f) s = 1.0f;
  return s;
}

CommonArgTool::Layout CommonArgTool::layoutAreas(std::int32_t w, std::int32_t h, float scale) {
  const std::int32_t aw = floatToInt(float(w) * scale);
  const std::int32_t ah = floatToInt(float(h) * scale);
  // Sums are made in 64 bits so that an oversized layout is seen by check() instead of wrapping
  // around.
  const std::int64_t rightW = std::int64_t(w) + kGap + aw, rightH = h;
  const std::int64_t belowW = w, belowH = std::int64_t(h) + kGap + ah;
  Layout layout;
  // Picks the placement whose longer side is shorter, and a tie goes to the right. At scale 0.5,
  // 750x1334 gives a longer side of at least 1334 with alpha on the right but 2001 plus the gap
  // below, so it goes right. 1334x750 is the mirror case and goes below.
  if (std::max(rightW, rightH) > std::max(belowW, belowH)) {
    layout.alphaBelow = true;
    // The clamp only keeps the narrowing cast in range. Whenever it takes effect, the 64-bit video
    // size is too large as well and check() rejects the layout.
    layout.aFrame = FrameRect{0, std::int32_t(std::min<std::int64_t>(std::int64_t(h) + kGap, kIntMax)), aw, ah};
    layout.videoW = belowW;
    layout.videoH = belowH;
  } else {
    layout.alphaBelow = false;
    layout.aFrame = FrameRect{std::int32_t(std::min<std::int64_t>(std::int64_t(w) + kGap, kIntMax)), 0, aw, ah};
    layout.videoW = rightW;
    layout.videoH = rightH;
  }
  return layout;
}

bool CommonArgTool::check(CommonArg& arg, ConvertListener* /*listener: the driver reports*/) {
  const Result<bool> goOn = runSteps(arg);
  // A picture that does not decode is the one failure that leaves the engine
  // as an exception: the front ends report it as the command's failure.
  if (!goOn) throw PackError(goOn.error().text);
  return *goOn;
}

}  // namespace zov
