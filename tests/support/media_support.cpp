/*
 * Makes small picture sequences and tones by running ffmpeg through the shell, and reads finished
 * media back as figures, box payloads or images. Commands that must succeed go through mustRun,
 * which throws with the command's output, while the probing functions answer a failure with empty
 * text, zeros or -1000. The MP4 box readers walk the file's bytes themselves.
 */
#include "support/media_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "common/image_util.h"
#include "support/test_support.h"

namespace zov::test {
namespace fs = std::filesystem;
namespace {

std::string ffmpeg() { return "ffmpeg -nostdin -v error -y "; }

void mustRun(const std::string& command) {
  const auto result = runShell(command);
  if (result.exitCode != 0) throw std::runtime_error(command + " failed: " + result.output);
}

// -count_frames makes ffprobe read the whole stream, which nb_read_frames needs. A missing stream
// yields no key=value lines, so valueOf then gives an empty string.
std::string probeField(const std::string& file, const std::string& stream, const std::string& entries) {
  const auto r =
      runShell("ffprobe -v error -select_streams " + stream + " -count_frames -show_entries stream=" + entries +
               " -of default=noprint_wrappers=1 '" + file + "'");
  return r.output;
}

// The key must stand at the start of a line and be followed by "=", so asking for "width" does not
// pick up "coded_width=64".
std::string valueOf(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

std::uint64_t readBe(const std::string& bytes, std::size_t at, int n) {
  std::uint64_t v = 0;
  // The cast to an unsigned byte keeps bytes from 0x80 up from being sign-extended; 00 00 01 02
  // gives 258.
  for (int i = 0; i < n; ++i) v = (v << 8) | std::uint8_t(bytes[at + i]);
  return v;
}

template <typename F>
void forEachTopLevelBox(const std::string& bytes, F f) {
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = readBe(bytes, at, 4);
    std::size_t header = 8;
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, so the payload
    // begins at 16 instead of 8.
    if (size == 1 && at + 16 <= bytes.size()) size = readBe(bytes, at + 8, 8), header = 16;
    if (size == 0) size = bytes.size() - at;
    // A size below the header's would wrap the payload length round, so the walk ends here; boxes
    // already passed on stay reported.
    if (size < header || at + size > bytes.size()) return;
    f(bytes.substr(at + 4, 4), bytes.substr(at + header, std::size_t(size) - header));
    at += std::size_t(size);
  }
}

}  // namespace

void makeSoftAlphaFrames(const std::string& dir, int count, int w, int h) {
  fs::create_directories(dir);
  // Alpha falls linearly from 255 at the centre to 0 at this radius. The centre swings with the
  // frame number: at w = 64 it is at x = 48 in frame 0, from 64/2 + 64/4*cos(0).
  const std::string r = std::to_string(std::min(w, h) / 2);
  mustRun(ffmpeg() + "-f lavfi -i \"nullsrc=s=" + std::to_string(w) + "x" + std::to_string(h) +
          ":r=25,format=rgba,geq=r='255':g='trunc(60+150*X/W)':b='trunc(40+200*Y/H)':a='trunc(clip(255*(1-hypot(X-W/"
          "2-W/4*cos(N/5),Y-H/2)/" +
          r + "),0,255))'\" -frames:v " + std::to_string(count) + " -start_number 0 '" + dir + "/%03d.png'");
}

void makeMaskFrames(const std::string& dir, int count, int w, int h, FrameRect rect) {
  fs::create_directories(dir);
  // between() includes both ends, hence the -1: x = 10 with w = 20 covers columns 10 to 29.
  const std::string inside = "between(X," + std::to_string(rect.x) + "," + std::to_string(rect.x + rect.w - 1) +
                             ")*between(Y," + std::to_string(rect.y) + "," + std::to_string(rect.y + rect.h - 1) + ")";
  mustRun(ffmpeg() + "-f lavfi -i \"nullsrc=s=" + std::to_string(w) + "x" + std::to_string(h) +
          ":r=25,format=rgba,geq=r='0':g='0':b='0':a='255*" + inside + "'\" -frames:v " + std::to_string(count) +
          " -start_number 0 '" + dir + "/%03d.png'");
}

void makeTone(const std::string& path, double seconds, int frequency) {
  mustRun(ffmpeg() + "-f lavfi -i sine=frequency=" + std::to_string(frequency) +
          ":duration=" + std::to_string(seconds) + " '" + path + "'");
}

double meanVolume(const std::string& file, double from, double seconds) {
  // No "-v error" here: volumedetect reports at the info level, and on stderr.
  const auto r = runShell("ffmpeg -nostdin -ss " + std::to_string(from) + " -t " + std::to_string(seconds) + " -i '" +
                          file + "' -vn -af volumedetect -f null - 2>&1");
  const auto at = r.output.find("mean_volume:");
  if (r.exitCode != 0 || at == std::string::npos) return -1000;
  return std::atof(r.output.c_str() + at + 12);
}

VideoProbe probeVideo(const std::string& file) {
  const std::string out = probeField(file, "v:0", "codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate");
  VideoProbe p;
  p.codec = valueOf(out, "codec_name");
  p.pixelFormat = valueOf(out, "pix_fmt");
  p.frameRate = valueOf(out, "r_frame_rate");
  p.width = std::atoi(valueOf(out, "width").c_str());
  p.height = std::atoi(valueOf(out, "height").c_str());
  p.frames = std::atoi(valueOf(out, "nb_read_frames").c_str());
  return p;
}

AudioProbe probeAudio(const std::string& file) {
  const std::string out = probeField(file, "a:0", "codec_name,duration");
  return AudioProbe{valueOf(out, "codec_name"), std::atof(valueOf(out, "duration").c_str())};
}

std::string topLevelBox(const std::string& file, const std::string& type) {
  std::string found;
  bool seen = false;
  forEachTopLevelBox(readFile(file), [&](const std::string& t, const std::string& payload) {
    // The flag marks the first match, since a box may have an empty payload.
    if (!seen && t == type) found = payload, seen = true;
  });
  return found;
}

std::string topLevelBoxTypes(const std::string& file) {
  std::string types;
  forEachTopLevelBox(readFile(file),
                     [&](const std::string& t, const std::string&) { types += (types.empty() ? "" : " ") + t; });
  return types;
}

std::optional<Image> decodeFrame(const std::string& video, int n, const std::string& scratchPng) {
  // The comma is escaped for ffmpeg's filter parser, which would otherwise end the select filter
  // there; n counts from 0.
  mustRun(ffmpeg() + "-i '" + video + "' -vf \"select=eq(n\\," + std::to_string(n) +
          ")\" -frames:v 1 -pix_fmt rgb24 '" + scratchPng + "'");
  return ImageUtil::read(scratchPng);
}

double alphaAreaError(const Image& input, const Image& decoded, FrameRect area) {
  double total = 0;
  // Input pixels per output pixel. With 200 input columns on an area of 100, x = 3 averages
  // columns 6 and 7; when the input is the smaller one, at least one pixel is still taken.
  const double sx = double(input.width) / area.w, sy = double(input.height) / area.h;
  for (int y = 0; y < area.h; ++y) {
    for (int x = 0; x < area.w; ++x) {
      // The alpha under this output pixel's footprint.
      const int x0 = int(x * sx), x1 = std::max(x0 + 1, int((x + 1) * sx));
      const int y0 = int(y * sy), y1 = std::max(y0 + 1, int((y + 1) * sy));
      double sum = 0;
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) sum += alphaOf(input.at(xx, yy));
      const double expected = sum / ((x1 - x0) * (y1 - y0));
      total += std::fabs(expected - double(redOf(decoded.at(area.x + x, area.y + y))));
    }
  }
  return total / (double(area.w) * area.h);
}

double meanGrey(const Image& image, FrameRect area) {
  double total = 0;
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) total += greenOf(image.at(x, y));
  return total / (double(area.w) * area.h);
}

bool anyWorkRootLeft() {
  std::error_code ec;
  // With the error code, a folder that does not exist gives an empty iteration instead of an
  // exception, so the answer is false.
  for (const auto& entry : fs::directory_iterator(tempDir() + "/zov", ec))
    if (entry.path().filename().string().rfind("run-", 0) == 0) return true;
  return false;
}

}  // namespace zov::test
