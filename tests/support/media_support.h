// Media fixtures made at test time with Debian's ffmpeg, and readers of the
// products (ffprobe figures, top-level MP4 boxes, decoded frames).
#pragma once

#include <optional>
#include <string>

#include "common/image.h"
#include "common/zux_types.h"

namespace zov::test {

// count RGBA frames "%03d.png" of w x h with a soft-edged moving disc.
void makeSoftAlphaFrames(const std::string& dir, int count, int w, int h);
// count mask frames: opaque black inside rect, transparent elsewhere.
void makeMaskFrames(const std::string& dir, int count, int w, int h, FrameRect rect);
// A sine tone of the given length (mp3 or aac by the file's suffix).
void makeTone(const std::string& path, double seconds, int frequency = 440);
// The mean volume in dB of the file's sound from `from` for `seconds`;
// -1000 when there is none (silence reads about -91).
double meanVolume(const std::string& file, double from, double seconds);

struct VideoProbe {
  std::string codec, pixelFormat, frameRate;  // the rate as ffprobe writes it: "25/1"
  int width = 0, height = 0, frames = 0;
};
struct AudioProbe {
  std::string codec;
  double durationSeconds = 0;
};
VideoProbe probeVideo(const std::string& file);
AudioProbe probeAudio(const std::string& file);

// The payload of the first top-level box of that type, or "" when there is none.
std::string topLevelBox(const std::string& file, const std::string& type);
// The types of the top-level boxes, in order.
std::string topLevelBoxTypes(const std::string& file);

// Frame n of a video, decoded to RGB through a PNG at scratchPng.
std::optional<Image> decodeFrame(const std::string& video, int n, const std::string& scratchPng);

// Mean absolute difference between the input's alpha, reduced to the area's
// size by 2x2 averaging steps, and the red channel of the area in decoded.
double alphaAreaError(const Image& input, const Image& decoded, FrameRect area);
double meanGrey(const Image& image, FrameRect area);

// Whether a conversion left its work files: a run folder in TMPDIR/zov, which
// holds every work root of that run.
bool anyWorkRootLeft();

}  // namespace zov::test
