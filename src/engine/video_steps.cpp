#include "engine/video_steps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/frame_file_name.h"
#include "common/log_util.h"
#include "common/md5_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/process_util.h"
#include "common/temp_dir_util.h"
#include "common/thread_util.h"
#include "common/work_file_names.h"
#include "engine/zov_box_tool.h"
#include "engine/zux_config.h"

namespace zov::VideoSteps {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTag = "AnimTool";

// Whether the file begins with an MP4 box header: a size of at least 8 (or 0
// for "to the end", 1 for a 64-bit size) and a type of four printable letters.
bool beginsWithBox(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  const std::uint32_t size =
      std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 | std::uint32_t(head[2]) << 8 | head[3];
  if (size != 0 && size != 1 && size < 8) return false;
  return std::all_of(head + 4, head + 8, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// What is wrong with the file a tool had to leave at path ("no MP4 file"),
// or "" when it is there as it should be.
using ProductCheck = std::string (*)(const std::string& path);

std::string mp4Problem(const std::string& path) { return beginsWithBox(path) ? "" : "no MP4 file"; }

// The converter's product is in the converter's own format: only that it is
// a file holding something is ours to ask.
std::string converterProductProblem(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);  // an error for anything but a regular file
  if (ec) return "no product";
  return size == 0 ? "an empty product" : "";
}

// False, with the line that says so, when the tool left no proper product.
bool productLeft(const std::string& tool, const std::string& product, ProductCheck check) {
  const std::string problem = check(product);
  if (problem.empty()) return true;
  LogUtil::logError(kTag, tool + " left " + problem + " at " + product);
  return false;
}

// Whether a tool step that ran succeeded, its result line logged; an Error
// when the program could not run at all (it cannot be started), which ends
// the road with "createVideo error:" and no clean-up. product, when given,
// must pass check afterwards: a tool that exits with 0 and leaves an empty
// file has failed all the same.
Result<bool> runStep(const std::vector<std::string>& argv, const std::string& step, const std::string& product = "",
                     ProductCheck check = mp4Problem) {
  auto code = ProcessUtil::run(argv);
  if (!code) return code.error();
  bool ok = *code == 0;
  if (ok && !product.empty()) ok = productLeft(argv[0], product, check);
  LogUtil::logInfo(kTag, step + " result=" + (ok ? "success" : "fail"));
  return ok;
}

bool succeeded(const Result<bool>& step) { return step && *step; }

// A step of the video road; when it ran and failed, its "fail" line and the
// removal of the temporary files. Its "run" line comes before the argument
// list is made: making it may throw.
Result<bool> runVideoStep(const CommonArg& arg, const std::vector<std::string>& argv, const std::string& step,
                          const std::string& product = "") {
  Result<bool> ran = runStep(argv, step, product);
  if (ran && !*ran) {
    LogUtil::logInfo(kTag, step + " fail");
    cleanTempFiles(arg);
  }
  return ran;
}

// ffmpeg reads "%" in an image pattern as the start of a number field.
std::string escapePercent(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

bool writeConfig(const CommonArg& arg, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << buildZuxConfig(arg);
  out.close();
  return bool(out);
}

// Every packed frame must be there: ffmpeg stops quietly at the first gap and
// the video would hold fewer frames than its configuration says.
bool allPackedFramesPresent(const CommonArg& arg) {
  const std::string dir = arg.getPackedFramesDir();
  for (int i = 0; i < arg.totalFrame; ++i) {
    const std::string name = frameFileName(i);
    std::error_code ec;
    if (!fs::is_regular_file(dir + name, ec)) {
      LogUtil::logError(kTag, "packed frame " + name + " is missing, the video is not made");
      return false;
    }
  }
  return true;
}

}  // namespace

std::string buildAudioConcatFilter(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "[" + std::to_string(i) + ":a]";
  return text + "concat=n=" + std::to_string(n) + ":v=0:a=1[a]";
}

std::vector<std::string> encodeArgs(const CommonArg& arg) {
  const std::string w = arg.getWorkOutputDir();
  return {textOrNull(arg.ffmpegCmd),
          "-framerate",
          std::to_string(arg.fps),
          "-i",
          escapePercent(arg.getPackedFramesDir()) + "%03d.png",
          "-pix_fmt",
          "yuv420p",
          "-vcodec",
          arg.enableH265 ? "libx265" : "libx264",
          arg.enableCrf ? "-crf" : "-b:v",
          arg.enableCrf ? std::to_string(arg.crf) : std::to_string(arg.bitrate) + "k",
          "-profile:v",
          "main",
          "-level",
          "4.0",
          arg.enableH265 ? "-tag:v" : "-bf",
          arg.enableH265 ? "hvc1" : "0",
          "-bufsize",
          "2000k",
          "-y",
          w + std::string(kTmpVideoName)};
}

std::string buildAudioPlacementFilter(const std::vector<AudioClip>& clips, std::int32_t fps, std::int32_t frames) {
  const double rate = double(std::max(fps, 1));
  const auto seconds = [](double value) { return std::to_string(value); };
  std::string text, mixed;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const AudioClip& clip = clips[i];
    const std::string label = "[c" + std::to_string(i + 1) + "]";
    text += "[" + std::to_string(i + 1) + ":a]atrim=start=" + seconds(std::max(clip.startTime, 0) / 1000.0);
    if (clip.endFrame && *clip.endFrame > clip.startFrame) {
      text += ":duration=" + seconds((*clip.endFrame - clip.startFrame) / rate);
    }
    const long long delayMs = std::llround(std::max(clip.startFrame, 0) * 1000.0 / rate);
    text += ",asetpts=PTS-STARTPTS,adelay=delays=" + std::to_string(delayMs) + ":all=1" + label + ";";
    mixed += label;
  }
  if (clips.size() > 1) {
    // Overlapping clips are heard together, each at its own loudness.
    mixed += "amix=inputs=" + std::to_string(clips.size()) + ":duration=longest:dropout_transition=0:normalize=0,";
  } else {
    mixed += "anull,";
  }
  return text + mixed + "atrim=end=" + seconds(std::max(frames, 0) / rate) + "[a]";
}

namespace {

// The movie's clips in audioList order; a file without placement plays from
// the first frame.
std::vector<AudioClip> clipsOf(const CommonArg& arg, std::size_t count) {
  std::vector<AudioClip> clips(count);
  std::copy_n(arg.audioClips.begin(), std::min(count, arg.audioClips.size()), clips.begin());
  return clips;
}

}  // namespace

std::vector<std::string> mergeAudioArgs(const CommonArg& arg) {
  const std::string w = arg.getWorkOutputDir();
  const std::vector<std::string> audio = arg.getAudioList();
  std::vector<std::string> argv = {textOrNull(arg.ffmpegCmd), "-i", w + std::string(kTmpVideoName)};
  for (const auto& file : audio) {
    argv.push_back("-i");
    // Absolute, so that a name shaped like a protocol ("concat:...") stays a file name.
    argv.push_back(absolutePath(file));
  }
  argv.push_back("-filter_complex");
  // A movie's clips, a single one from its first frame too, sound from their
  // start frame to their end frame and stop with the video; the audio file
  // given with other inputs is joined as it is.
  argv.push_back(arg.effectiveType() == kResSvga
                     ? buildAudioPlacementFilter(clipsOf(arg, audio.size()), arg.fps, arg.totalFrame)
                     : buildAudioConcatFilter(int(audio.size())));
  for (const char* a : {"-map", "0:v", "-map", "[a]", "-c:v", "copy", "-c:a", "aac", "-y"}) argv.push_back(a);
  argv.push_back(w + std::string(kTmpVideoAudioName));
  return argv;
}

void cleanTempFiles(const CommonArg& arg) {
  const std::string w = arg.getWorkOutputDir();
  std::error_code ec;
  fs::remove(w + std::string(kTmpVideoName), ec);
  if (arg.hasAudio()) fs::remove(w + std::string(kTmpVideoAudioName), ec);
  fs::remove(w + std::string(kConfigBoxName), ec);
}

namespace {

// The video road: true when the product was made, false when a step failed
// after logging why, an Error when a step could not run at all.
Result<bool> makeZov(CommonArg& arg) {
  const std::string w = arg.getWorkOutputDir();
  if (!writeConfig(arg, w + std::string(kConfigJsonName))) {
    LogUtil::logError(kTag, "createZuxcJson error io");
    LogUtil::logError(kTag, "createVideo error:null");
    return false;
  }
  if (!allPackedFramesPresent(arg)) return false;

  LogUtil::logInfo(kTag, "run createZov");
  if (Result<bool> encoded = runVideoStep(arg, encodeArgs(arg), "createZov"); !succeeded(encoded)) return encoded;
  std::string video = w + std::string(kTmpVideoName);
  if (arg.hasAudio()) {
    LogUtil::logInfo(kTag, "run mergeAudio2Zov");
    if (Result<bool> merged = runVideoStep(arg, mergeAudioArgs(arg), "mergeAudio2Zov"); !succeeded(merged))
      return merged;
    video = w + std::string(kTmpVideoAudioName);
  }

  const Result<std::string> box = ZovBoxTool::writeBoxFile(w + std::string(kConfigJsonName), w);
  if (!box) return box.error();
  LogUtil::logInfo(kTag, "run mergeBin2Zov");
  const std::string product = w + arg.getOutputFileName();
  const std::vector<std::string> insert = {textOrNull(arg.mp4editCmd), "--insert", ":" + *box + ":3", video, product};
  if (Result<bool> inserted = runVideoStep(arg, insert, "mergeBin2Zov", product); !succeeded(inserted)) return inserted;
  cleanTempFiles(arg);
  const auto md5 = Md5Util::writeMd5(product, w);
  LogUtil::logInfo(kTag, "md5=" + (md5 ? *md5 : std::string("null")));
  return true;
}

}  // namespace

bool createZov(CommonArg& arg) {
  try {
    const Result<bool> made = makeZov(arg);
    if (!made) LogUtil::logError(kTag, "createVideo error:" + made.error().text);
    return succeeded(made);
  } catch (const std::exception& e) {
    LogUtil::logError(kTag, std::string("createVideo error:") + e.what());
  }
  return false;
}

bool createZovByConvertor(CommonArg& arg) {
  try {
    if (arg.resMediaType == kResQaz) return true;
    const std::string converter = textOrNull(arg.converterCmd);
    if (arg.resMediaType == kResLottie) {
      std::error_code ec;
      const std::string frames = arg.getFramesDir();
      // The Lottie input ran the converter on the whole document already.
      if (!fs::is_directory(frames, ec) || fs::is_empty(frames, ec))
        return productLeft(converter, arg.getFinalFilePath(), converterProductProblem);
    }
    const std::string shown =
        !converter.empty() && converter[0] == '/' ? converter : fs::current_path().string() + "/" + converter;
    LogUtil::logInfo(kTag, "run createZov" + shown);
    const Result<bool> ran = runStep({converter, arg.getFramesDir(), std::to_string(arg.fps)}, "createZov",
                                     arg.getFinalFilePath(), converterProductProblem);
    if (!ran) {
      LogUtil::traceError(kTag, ran.error().text, "createVideo error:" + ran.error().text);
      return false;
    }
    if (!*ran) LogUtil::logInfo(kTag, "createZov fail");
    cleanTempFiles(arg);
    return *ran;
  } catch (...) {
    printCaught("AnimTool createZovByConvertor", std::current_exception());
    return false;
  }
}

bool createVideo(CommonArg& arg) { return arg.qazOutput ? createZovByConvertor(arg) : createZov(arg); }

}  // namespace zov::VideoSteps
