// libFuzzer target for webpmux's information text: every text is parsed, and
// a parsed one whose canvas is small is composited frame by frame at the
// offsets it gives, with frames as large as the canvas and larger.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "inputs/webp_canvas.h"
#include "inputs/webp_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  const auto info = zov::WebpInfoParser::parseWebpInfo(text);
  if (!info.ok()) return 0;
  if (info->fps < 1 || info->fps > 1000) std::abort();
  if (!zov::WebpCanvas::checkSize(info->width, info->height).ok() || info->width > 64 || info->height > 64) return 0;
  zov::WebpCanvas canvas(info->width, info->height);
  int n = 0;
  for (const auto& frame : info->frames) {
    ++n;
    const zov::Image picture(info->width + n % 3, info->height + n % 2, 0x80FF00FFu * std::uint32_t(n));
    canvas.drawFrame(picture, frame);
  }
  return 0;
}
