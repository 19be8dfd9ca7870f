// libFuzzer target for the Lottie document model: the input is a document's
// text, checked as UTF-8 the way the Lottie input checks it, read into the
// model and given the image-sequence test; the Base64 of every embedded
// picture is decoded. Nothing is written.
#include <cstdint>
#include <string_view>

#include "common/base64.h"
#include "common/number_text.h"
#include "inputs/lottie_anim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!zov::isValidUtf8(text)) return 0;
  // Text that is no JSON object is refused with a reason; that is the expected way out.
  const auto anim = zov::readLottie(text);
  if (!anim) return 0;
  (void)zov::isImageSequence(*anim);
  for (const auto& asset : anim->assets)
    if (asset.isEmbeddedPng())
      (void)zov::decodeBase64(std::string_view(*asset.p).substr(zov::kEmbeddedPngPrefix.size()));
  return 0;
}
