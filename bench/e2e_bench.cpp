// End-to-end benchmark: the same 300 RGBA frames of 640 x 960 with soft alpha
// converted by zovtool, and by the one-process ffmpeg pipeline a user would
// write instead (alpha extracted, halved, placed beside the premultiplied
// colour, the same x264 settings). Prints both wall times, their ratio and
// zovtool's peak memory, from one run.
//
//   e2e_bench [build folder]      (default: the folder this was built in)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/image_util.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 300, kWidth = 640, kHeight = 960;

struct RunFigures {
  int exitCode = -1;
  double seconds = 0;
  long peakKb = 0;
};

RunFigures timedRun(const std::vector<std::string>& argv, const std::string& cwd, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  RunFigures figures;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return figures;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  figures.peakKb = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return figures;
}

// A soft-edged disc that moves and breathes over a colour gradient.
void writeFrames(const std::string& dir) {
  fs::create_directories(dir);
  for (int i = 0; i < kFrames; ++i) {
    zov::Image image(kWidth, kHeight);
    const double t = i / double(kFrames);
    const double cx = kWidth / 2 + kWidth / 4 * std::cos(6.2831853 * t), cy = kHeight / 2 + kHeight / 4 * std::sin(6.2831853 * t);
    const double radius = 200 + 60 * std::sin(12.566 * t);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double d = std::hypot(x - cx, y - cy) / radius;
        const auto a = std::uint32_t(std::clamp(255.0 * (1.0 - d), 0.0, 255.0));
        image.set(x, y, zov::packArgb(a, 255, 60 + 150 * x / kWidth, 40 + 200 * y / kHeight));
      }
    }
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.png", i);
    if (!zov::ImageUtil::writePng(image, dir + name, zov::ImageUtil::PngSpeed::kFast)) std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string build = fs::absolute(argc > 1 ? argv[1] : ZOV_BUILD_DIR).string();
  const std::string work = (fs::temp_directory_path() / "zov-e2e-bench").string();
  fs::remove_all(work);
  fs::create_directories(work + "/out");
  fs::create_directory_symlink(build + "/mac", work + "/mac");
  std::fprintf(stderr, "writing %d frames of %dx%d...\n", kFrames, kWidth, kHeight);
  writeFrames(work + "/frames");
  std::ofstream(work + "/cmd.json") << R"({"resourceType":"png","inputPath":"frames","fps":25,"bitrate":1000,"scale":0.5,"compatibilityMode":1})";

  const RunFigures ours = timedRun({build + "/zovtool", "-configPath", "cmd.json", "-outputDir", "out/"}, work,
                                   work + "/zovtool.log");
  const std::string filter =
      "[0:v]format=rgba,split[c][a];[a]alphaextract,scale=320:480:flags=bilinear[al];"
      "[c]premultiply=inplace=1,format=rgb24,pad=976:960:0:0:black[base];[base][al]overlay=644:0,format=yuv420p";
  const RunFigures plain = timedRun({build + "/mac/ffmpeg", "-nostdin", "-y", "-framerate", "25", "-i", "frames/%03d.png",
                                     "-filter_complex", filter, "-vcodec", "libx264", "-b:v", "1000k", "-profile:v", "main",
                                     "-level", "4.0", "-bf", "0", "-bufsize", "2000k", "plain.mp4"},
                                    work, work + "/ffmpeg.log");
  if (ours.exitCode != 0 || plain.exitCode != 0) {
    std::fprintf(stderr, "a run failed (zovtool %d, ffmpeg %d); logs in %s\n", ours.exitCode, plain.exitCode, work.c_str());
    return 1;
  }
  std::printf("frames: %d of %dx%d, packed 976x960\n", kFrames, kWidth, kHeight);
  // The peak is that of the largest process of each run's tree: zovtool or
  // the ffmpeg it runs, ffmpeg alone for the plain pipeline.
  std::printf("zovtool:          %.2f s, peak memory %.1f MiB\n", ours.seconds, ours.peakKb / 1024.0);
  std::printf("ffmpeg pipeline:  %.2f s, peak memory %.1f MiB\n", plain.seconds, plain.peakKb / 1024.0);
  std::printf("ratio zovtool / ffmpeg: %.2f\n", ours.seconds / plain.seconds);
  fs::remove_all(work);
  return 0;
}
