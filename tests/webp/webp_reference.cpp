/*
 * Decodes an animation with libwebp's own compositor and measures how far two images differ, so
 * that tests can judge the project's frames against an independent result. Decoding stops at the
 * first frame that fails and returns those before it. The comparison covers alpha as well as
 * colour.
 */
#include "webp/webp_reference.h"

#include <webp/demux.h>

#include <algorithm>
#include <cstdlib>

#include "support/test_support.h"

namespace zov::test {

std::vector<Image> referenceFrames(const std::string& webpFile) {
  const std::string bytes = readFile(webpFile);
  // This only points into the bytes, which must therefore outlive the decoder.
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return {};
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return {};
  WebPAnimInfo info;
  std::vector<Image> frames;
  if (WebPAnimDecoderGetInfo(decoder, &info)) {
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;
    // The pixel buffer belongs to the decoder and is reused for the next frame, so each frame is
    // copied out at once.
    while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
      Image frame(int(info.canvas_width), int(info.canvas_height));
      for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint8_t* p = rgba + 4 * i;
        frame.pixels[i] = packArgb(p[3], p[0], p[1], p[2]);
      }
      frames.push_back(std::move(frame));
    }
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}

int largestChannelDifference(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int largest = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const std::uint32_t pa = a.pixels[i], pb = b.pixels[i];
    if (alphaOf(pa) == 0 && alphaOf(pb) == 0) continue;
    for (int shift = 0; shift < 32; shift += 8)
      largest = std::max(largest, std::abs(int((pa >> shift) & 0xFF) - int((pb >> shift) & 0xFF)));
  }
  return largest;
}

}  // namespace zov::test
