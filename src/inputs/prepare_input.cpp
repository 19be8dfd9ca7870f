#include "inputs/input_readers.h"

#include <string>
#include <utility>
#include <vector>

#include "inputs/png_cache.h"
#include "inputs/svga/svga_reader.h"

namespace zov {
namespace {

// The SVGA reader draws the masks of image and text items instead of their
// sprites; a list that would stay empty is passed as absent.
std::pair<KeyList, KeyList> svgaKeyLists(const CommonArg& arg) {
  std::vector<std::string> images, texts;
  for (const auto& src : arg.srcList.items) {
    if (src.srcType == "img") images.push_back(src.srcTag);
    else if (src.srcType == "txt") texts.push_back(src.srcTag);
  }
  return {images.empty() ? KeyList() : KeyList(images), texts.empty() ? KeyList() : KeyList(texts)};
}

}  // namespace

int prepareInput(CommonArg& arg) {
  switch (arg.resMediaType) {
    case kResPng: return PNGCache::cacheInput(arg);
    case kResSvga: {
      const auto [images, texts] = svgaKeyLists(arg);
      return Svga2ZovTool::open(arg, images, texts);
    }
    case kResWebp: return WebPConverter::webpAniToPngAndSave(arg);
    case kResQaz: return QazCache::cacheQaz(arg);
    case kResLottie: return LottieCache::createLottieFrames(arg);
    default: return 1;  // nothing to prepare
  }
}

}  // namespace zov
