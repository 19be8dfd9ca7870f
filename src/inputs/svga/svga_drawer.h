// SVGADrawer turns a decoded movie into the frame files the engine reads: one
// straight-ARGB PNG "%03d.png" per frame index in "zov_frames" of the input's
// work folder, and, for every dynamic-item key, a folder "imgMask_" + key or
// "txtMask_" + key beside it with one PNG of the same name per frame index:
// the key's silhouette where a sprite with that key is drawn, an empty
// picture of the view-box size elsewhere.
//
//   SVGADrawer drawer(movie, cacheDir, imageKeys, textKeys);
//   const int frames = drawer.drawAllFrames(arg);   // below 1: failed, logged
//
// Frames are drawn on several threads; the files are the same as those of a
// single thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/common_arg.h"
#include "common/result.h"
#include "inputs/svga/movie.h"
#include "inputs/svga/sprite_drawer.h"
#include "inputs/svga/svga_reader.h"

namespace zov {

class SVGADrawer {
 public:
  static constexpr std::string_view kTag = "SVGADrawer";

  // The movie must outlive the drawer. Creates the frames folder (with its
  // parents) and one mask folder per key inside cacheDir; absent or empty
  // key lists make none. A key whose folder would lie outside cacheDir is
  // refused when drawing starts.
  SVGADrawer(const SVGAVideoEntity& entity, std::string cacheDir, KeyList imgKeys, KeyList txtKeys);
  ~SVGADrawer();
  SVGADrawer(const SVGADrawer&) = delete;
  SVGADrawer& operator=(const SVGADrawer&) = delete;

  // The number of drawing threads; 0 (the default) picks as many as the
  // processor has, at most 8, fewer for canvases too large to hold that
  // many times over.
  void setWorkerCount(unsigned count) { workerCount_ = count; }
  // The longest canvas side drawn; larger movies are refused.
  void setMaxCanvasSide(std::int64_t side) { maxCanvasSide_ = side; }

  // Draws every frame, 0 to the movie's frame count - 1, and returns that
  // count; a movie of more than kMaxFrameCount frames is drawn up to that
  // count, with a warning. When the movie is small (both view-box sides under 501 pixels),
  // silent (the record's audio list empty) and has no dynamic items, frames
  // are drawn enlarged by hdrScaleFactor when it is above 1.0, and
  // hdrUpscaled is set. Returns 0 for a movie without frames and on any
  // failure (a canvas past the size bounds, a frame alpha outside 0..1, path
  // data that cannot be drawn, a file that cannot be written), after logging
  // the reason; files written before the failure stay. Logs the progress
  // per frame under the tag "AnimTool".
  int drawAllFrames(CommonArg& arg);
  // Whether the last drawAllFrames failed on the way (a movie without frames
  // is no failure).
  bool failed() const { return failed_; }

 private:
  class FrameWorker;

  Status prepare(float factor);
  Status drawFrames(std::int32_t frameCount, unsigned workers);
  unsigned workersFor(std::int32_t frameCount) const;

  const SVGAVideoEntity& movie_;
  std::string cacheDir_;
  std::string framesDir_;
  KeyList imageKeys_;
  KeyList textKeys_;
  // The mask folders in list order, image keys first; one entry per key
  // occurrence, so a key listed twice gets its empty frames written twice,
  // as the lists ask.
  std::vector<DynamicMask> masks_;
  std::optional<Error> folderError_;
  unsigned workerCount_ = 0;
  std::int64_t maxCanvasSide_ = RenderLimits::kMaxSide;
  bool failed_ = false;

  DrawSetup setup_;
  RenderLimits::PixelSize canvasSize_;
  ImageUtil::PngSpeed frameSpeed_ = ImageUtil::PngSpeed::kFast;
  Image emptyMask_;  // the view-box size, fully transparent
  bool hasMattes_ = false;
};

}  // namespace zov
