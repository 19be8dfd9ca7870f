// What the animated-WebP reader needs of webpmux's "-info" text: the canvas
// size, the frame count, each frame's placement and compositing, and a frame
// rate from the longest frame duration.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zov {

// One frame line of the information text, in canvas pixels.
struct WebpFrameOffset {
  int xOffset = 0;
  int yOffset = 0;
  // Dispose method "background": the frame's rectangle is cleared before the next frame.
  bool disposeToBackground = false;
  // Blend "yes": the frame is drawn over the canvas; otherwise it replaces its rectangle.
  bool blend = false;
  bool operator==(const WebpFrameOffset&) const = default;
};

struct WebpInfo {
  int width = 0;                        // canvas width, 0 when the text gives none or a bad value
  int height = 0;                       // canvas height, likewise
  int frameCount = 0;                   // the "Number of frames" value
  int fps = 0;                          // 1000 / the longest duration in ms, whole frames, at least 1
  std::vector<WebpFrameOffset> frames;  // one per frame line, in line order
  bool operator==(const WebpInfo&) const = default;
};

namespace WebpInfoParser {

// Reads the text to its end, or to the first malformed line, on the calling
// thread; lines end at "\n", "\r" or "\r\n". A malformed "Number of frames" or
// "Canvas size" line, a frame line of fewer than 11 fields or with a bad
// number, and a text without any duration above 0 give an Error saying why,
// which is also printed on standard error. The stream is not closed.
Result<WebpInfo> parseWebpInfo(std::istream& text);

// Whether the text, white space trimmed at both ends, is a decimal 32-bit
// integer with an optional sign; when not, says so on standard error.
bool isInteger(std::string_view text);

// The trimmed text as a decimal 32-bit integer; 0, said on standard error, when it is none.
int parseIntOrZero(std::string_view text);

}  // namespace WebpInfoParser
}  // namespace zov
