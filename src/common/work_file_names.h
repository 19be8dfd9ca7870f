// The names of the files a conversion leaves in its work output folder. The
// video steps write them and the clean-up, the tests and the players' tooling
// look for them by these names.
#pragma once

#include <string_view>

namespace zov {

// The encoded packed frames, before the audio merge and the box insertion.
inline constexpr std::string_view kTmpVideoName = "tmp_video.mp4";
// The encoded video with the audio merged in.
inline constexpr std::string_view kTmpVideoAudioName = "tmp_video_audio.mp4";
// The configuration JSON, kept with the product.
inline constexpr std::string_view kConfigJsonName = "zuxc.json";
// The configuration wrapped in its box, deleted once inserted.
inline constexpr std::string_view kConfigBoxName = "zuxc.bin";
// The product's digest in hexadecimal.
inline constexpr std::string_view kMd5FileName = "md5.txt";

}  // namespace zov
