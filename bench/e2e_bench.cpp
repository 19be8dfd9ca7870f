// End-to-end benchmark. For each input, from one interleaved run:
//  - zovtool / pipeline: zovtool against one plain ffmpeg process that does
//    the same packing (and the same compatibility scaling) and the same x264
//    encode straight from the input frames;
//  - zovtool / encoding-only: against ffmpeg running zovtool's own encode
//    command over the already-packed frames (the floor zovtool can reach);
//  - zovtool's own peak memory: its resident high-water mark, read from
//    /proc while it runs, not that of the programs it starts;
//  - a per-stage breakdown of one conversion run in this process with the
//    engine's own steps (wall seconds; the frame stages in CPU seconds summed
//    over the eight workers).
// The machine is shared, so only the ratios of interleaved runs mean much.
//
//   e2e_bench [rounds] [input name filter]     (default 3 rounds, every input)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "bench_inputs.h"
#include "common/common_arg.h"
#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/log_util.h"
#include "common/temp_dir_util.h"
#include "engine/common_arg_tool.h"
#include "engine/frame_packer.h"
#include "engine/get_mask_frame.h"
#include "engine/png_resizer.h"
#include "engine/video_steps.h"
#include "inputs/input_readers.h"

extern char** environ;

namespace {

using namespace zov;
namespace fs = std::filesystem;
using bench::Clock;

struct Input {
  std::string name;
  bool svga = false;
  int width = 0, height = 0, frames = 0;
};

const Input kInputs[] = {
    {"640x960", false, 640, 960, 300},    {"1080x1920", false, 1080, 1920, 150}, {"750x1334", false, 750, 1334, 120},
    {"1440x2560", false, 1440, 2560, 60}, {"svga750", true, 750, 750, 120},
};

using bench::cpuSeconds, bench::secondsSince, bench::threadCpuSeconds;

struct RunFigures {
  int exitCode = -1;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system, the process and the children it waited for
  long ownPeakKb = 0;     // the started process alone
  long treePeakKb = 0;    // the largest process of its tree
};

long highWaterKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs argv in cwd with TMPDIR set, output to log. The own peak is polled:
// it is a high-water mark, so only the last few milliseconds before the
// process ends can escape it, and those hold no pictures.
RunFigures timedRun(const std::vector<std::string>& argv, const std::string& cwd, const std::string& tmp,
                    const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> env{"TMPDIR=" + tmp, "PATH=/usr/bin:/bin"};
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  RunFigures figures;
  const auto start = Clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return figures;
  int status = 0;
  rusage usage{};
  for (;;) {
    const long hwm = highWaterKb(pid);
    figures.ownPeakKb = std::max(figures.ownPeakKb, hwm);
    if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
    usleep(2000);
  }
  figures.seconds = secondsSince(start);
  figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  figures.treePeakKb = usage.ru_maxrss;
  figures.cpuSeconds = cpuSeconds(usage);
  return figures;
}

// Timestamps of the engine's log lines, for the steps that run inside createZov.
class StageLog : public LogSink {
 public:
  void logInfo(std::string_view, std::string_view message) override { note(message); }
  void logError(std::string_view tag, std::string_view message) override {
    std::fprintf(stderr, "%.*s\tError:%.*s\n", int(tag.size()), tag.data(), int(message.size()), message.data());
  }
  void logWarning(std::string_view, std::string_view message) override { note(message); }
  // Seconds from the first line starting with `from` to the next starting with `to`.
  double between(std::string_view from, std::string_view to) const {
    std::lock_guard guard(lock_);
    Clock::time_point start{};
    bool started = false;
    for (const auto& [when, text] : lines_) {
      if (!started && text.rfind(from, 0) == 0) start = when, started = true;
      else if (started && text.rfind(to, 0) == 0) return std::chrono::duration<double>(when - start).count();
    }
    return 0;
  }
  void clear() {
    std::lock_guard guard(lock_);
    lines_.clear();
  }

 private:
  void note(std::string_view message) {
    std::lock_guard guard(lock_);
    lines_.emplace_back(Clock::now(), std::string(message));
  }
  mutable std::mutex lock_;
  std::vector<std::pair<Clock::time_point, std::string>> lines_;
};

StageLog stageLog;

void setTools(CommonArg& arg, const std::string& build) {
  arg.ffmpegCmd = build + "/mac/ffmpeg";
  arg.mp4editCmd = build + "/mac/mp4edit";
  arg.converterCmd = build + "/mac/ZADORedurivod";
}

// The frame workers of the driver, with each frame's decode timed apart from
// its packing and PNG writing.
struct FrameStages {
  std::atomic<std::int64_t> decodeNs{0}, packNs{0};
  double wall = 0;
};

void packAllFrames(CommonArg& arg, FrameStages& stages) {
  const FramePacker packer;
  const auto start = Clock::now();
  std::vector<std::jthread> workers;
  for (int k = 0; k < 8; ++k)
    workers.emplace_back([&, k] {
      const int q = arg.totalFrame / 8;
      const int end = k == 7 ? arg.totalFrame : (k + 1) * q;
      const auto add = [](std::atomic<std::int64_t>& sum, double from) {
        sum += std::int64_t((threadCpuSeconds() - from) * 1e9);
      };
      for (int i = k * q; i < end; ++i) {
        double t = threadCpuSeconds();
        const auto frame = ImageUtil::read(arg.getFramesDir() + frameFileName(i));
        if (!frame) std::abort();
        add(stages.decodeNs, t);
        // Packed rows go to the file as they are made: packing and writing are one stage.
        t = threadCpuSeconds();
        const auto speed = ImageUtil::workFrameSpeed(arg.videoW, arg.videoH, arg.totalFrame, true);
        if (!packer.writePacked(*frame, arg, arg.getPackedFramesDir() + frameFileName(i), speed)) std::abort();
        add(stages.packNs, t);
      }
    });
  workers.clear();
  stages.wall = secondsSince(start);
}

std::uintmax_t folderBytes(const std::string& dir) {
  std::uintmax_t sum = 0;
  for (const auto& entry : fs::directory_iterator(dir)) sum += entry.file_size();
  return sum;
}

// One conversion in this process with the engine's steps; leaves the packed
// frames and the layout in arg for the encoding-only runs.
bool stageRun(const Input& input, const std::string& source, const std::string& build, CommonArg& arg) {
  setTools(arg, build);
  auto t = Clock::now();
  if (input.svga) {
    arg.resMediaType = kResSvga;
    arg.svgaFilePath = source;
    arg.hdrScaleFactor = 1.0f;
  } else {
    arg.resMediaType = kResPng;
    arg.inputPngDirPath = source;
  }
  if (prepareInput(arg) < 1) return false;
  const double prepare = secondsSince(t);
  t = Clock::now();
  PNGResizer(1080, arg, 1400).resizeFrame();
  const double resize = secondsSince(t);
  t = Clock::now();
  if (!CommonArgTool::check(arg, nullptr)) return false;
  const double measure = secondsSince(t);
  TempDirUtil::ensureDirs(arg.getPackedFramesDir());
  FrameStages stages;
  packAllFrames(arg, stages);
  stageLog.clear();
  t = Clock::now();
  if (!VideoSteps::createZov(arg)) return false;
  const double finish = secondsSince(t);

  std::printf("  stages of one run: %s %.2f s, resize %.2f s, measure %.2f s, frames %.2f s wall\n",
              input.svga ? "render" : "cache copy", prepare, resize, measure, stages.wall);
  std::printf("    frame CPU over the workers: decode %.2f s, pack and PNG write %.2f s; packed PNGs %.0f MB\n",
              double(stages.decodeNs) * 1e-9, double(stages.packNs) * 1e-9,
              double(folderBytes(arg.getPackedFramesDir())) / 1e6);
  std::printf("    finishing %.2f s: ffmpeg %.2f s, mp4edit %.2f s, MD5 %.3f s\n", finish,
              stageLog.between("run createZov", "createZov result="),
              stageLog.between("run mergeBin2Zov", "mergeBin2Zov result="),
              stageLog.between("mergeBin2Zov result=", "md5="));
  return true;
}

// The one-process pipeline a user would write: the same scaling, layout,
// premultiplied colour and bilinear alpha reduction, the same x264 settings.
std::vector<std::string> pipelineArgs(const Input& input, const CommonArg& arg, const std::string& build) {
  const FrameRect& c = arg.rgbFrame;
  const FrameRect& a = arg.aFrame;
  std::string filter = "[0:v]format=rgba";
  if (c.w != input.width)
    filter += ",scale=" + std::to_string(c.w) + ":" + std::to_string(c.h) + ":flags=bilinear,format=rgba";
  filter += ",split[c][a];[a]alphaextract,scale=" + std::to_string(a.w) + ":" + std::to_string(a.h) +
            ":flags=bilinear[al];[c]premultiply=inplace=1,format=rgb24,pad=" + std::to_string(arg.videoW) + ":" +
            std::to_string(arg.videoH) + ":0:0:black[base];[base][al]overlay=" + std::to_string(a.x) + ":" +
            std::to_string(a.y) + ",format=yuv420p";
  std::vector<std::string> args{build + "/mac/ffmpeg", "-nostdin",        "-y",  "-framerate", "25", "-i",
                                "frames/%03d.png",     "-filter_complex", filter};
  // The encoder settings of zovtool's own encode: from "-vcodec" up to its output options.
  const std::vector<std::string> encode = VideoSteps::encodeArgs(arg);
  const auto from = std::find(encode.begin(), encode.end(), "-vcodec");
  const auto to = std::find(from, encode.end(), "-y");
  args.insert(args.end(), from, to);
  args.push_back("plain.mp4");
  return args;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void runInput(const Input& input, const std::string& build, const std::string& root, int rounds) {
  const std::string dir = root + "/" + input.name;
  fs::create_directories(dir + "/out");
  fs::create_directory_symlink(build + "/mac", dir + "/mac");
  const std::string source = input.svga ? dir + "/movie.svga" : dir + "/frames";
  if (input.svga) bench::writeSyntheticSvga(source, input.width, input.frames);
  else bench::writeDiscFrames(source, input.width, input.height, input.frames);
  std::printf("%s: %d frames of %dx%d%s\n", input.name.c_str(), input.frames, input.width, input.height,
              input.svga ? " (SVGA, 200 sprites)" : "");

  CommonArg arg;
  if (!stageRun(input, source, build, arg)) {
    std::printf("  the in-process run failed\n");
    return;
  }
  std::printf("  packed %dx%d, colour %s, alpha %s\n", arg.videoW, arg.videoH, arg.rgbFrame.toJson().c_str(),
              arg.aFrame.toJson().c_str());

  std::ofstream(dir + "/cmd.json") << (input.svga ? R"({"resourceType":"svga","inputPath":")" + source +
                                                        R"(","hdrScaleFactorForWYMP4":1.0})"
                                                  : R"({"resourceType":"png","inputPath":")" + source +
                                                        R"(","fps":25,"bitrate":1000,"scale":0.5})");
  const std::vector<std::string> ours{build + "/zovtool", "-configPath", "cmd.json", "-outputDir", "out/"};
  const std::vector<std::string> plain = pipelineArgs(input, arg, build);
  const std::vector<std::string> encode = VideoSteps::encodeArgs(arg);

  std::vector<double> tOurs, tPlain, tEncode, rPlain, rEncode, cOurs, cPlain, cEncode;
  long ownPeak = 0, treePeak = 0;
  for (int r = 0; r < rounds; ++r) {
    double oursS = 0, plainS = 0, encodeS = 0;
    for (int step = 0; step < 3; ++step) {
      const int which = (step + r) % 3;  // the order rotates from round to round
      const std::string tmp = dir + "/tmp-run";
      fs::remove_all(tmp);
      fs::create_directories(tmp);
      RunFigures f;
      if (which == 0) {
        f = timedRun(ours, dir, tmp, dir + "/zovtool.log");
        oursS = f.seconds;
        cOurs.push_back(f.cpuSeconds);
        ownPeak = std::max(ownPeak, f.ownPeakKb);
        treePeak = std::max(treePeak, f.treePeakKb);
      } else if (which == 1) {
        if (input.svga) continue;
        f = timedRun(plain, dir, tmp, dir + "/ffmpeg.log");
        plainS = f.seconds;
        cPlain.push_back(f.cpuSeconds);
      } else {
        f = timedRun(encode, dir, tmp, dir + "/encode.log");
        encodeS = f.seconds;
        cEncode.push_back(f.cpuSeconds);
      }
      if (f.exitCode != 0) {
        std::printf("  run %d failed with %d; logs in %s\n", which, f.exitCode, dir.c_str());
        return;
      }
    }
    tOurs.push_back(oursS);
    tEncode.push_back(encodeS);
    rEncode.push_back(oursS / encodeS);
    if (!input.svga) {
      tPlain.push_back(plainS);
      rPlain.push_back(oursS / plainS);
    }
  }
  const auto range = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f-%.2f", v.front(), v.back());
    return std::string(text);
  };
  std::printf("  medians of %d rounds: zovtool %.2f s, encoding-only %.2f s", rounds, median(tOurs), median(tEncode));
  if (!input.svga) std::printf(", pipeline %.2f s", median(tPlain));
  std::printf("\n");
  if (!input.svga) std::printf("  zovtool / pipeline      %.2f (rounds %s)\n", median(rPlain), range(rPlain).c_str());
  std::printf("  zovtool / encoding-only %.2f (rounds %s)\n", median(rEncode), range(rEncode).c_str());
  // CPU seconds suffer less from the other work on a shared machine than wall time.
  std::printf("  CPU medians: zovtool %.2f s, encoding-only %.2f s", median(cOurs), median(cEncode));
  if (!input.svga)
    std::printf(", pipeline %.2f s (zovtool / pipeline %.2f)", median(cPlain), median(cOurs) / median(cPlain));
  std::printf("\n");
  std::printf("  zovtool's own peak %.1f MB (with ffmpeg: %.1f MB)\n\n", ownPeak / 1024.0, treePeak / 1024.0);
  std::fflush(stdout);
  fs::remove_all(dir);
  // The in-process run's work folders go too: they hold a copy of every frame.
  for (const auto& entry : fs::directory_iterator(fs::path(root) / "stage-tmp")) fs::remove_all(entry.path());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string filter = argc > 2 ? argv[2] : "";
  const std::string build = fs::absolute(ZOV_BUILD_DIR).string();
  const std::string root = (fs::temp_directory_path() / ("zov-e2e-bench-" + std::to_string(getpid()))).string();
  fs::remove_all(root);
  fs::create_directories(root + "/stage-tmp");
  // The in-process runs keep their work folders apart from everyone else's.
  ::setenv("TMPDIR", (root + "/stage-tmp").c_str(), 1);
  LogUtil::setSink(&stageLog);
  for (const Input& input : kInputs)
    if (input.name.find(filter) != std::string::npos) runInput(input, build, root, rounds);
  fs::remove_all(root);
  return 0;
}
