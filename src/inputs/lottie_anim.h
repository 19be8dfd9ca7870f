// The part of a Lottie document this program reads: the frame rate, the
// canvas size, the image assets and, per layer, its index, the asset it shows
// and the position, anchor and scale of its transform. From that it decides
// whether the document is an image sequence, which the Lottie input assembles
// into frames itself; every other document goes whole to the converter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace zov {

// One animatable property of a transform.
struct LottieValue {
  // "k" when it is an array of at least one element, each element as a whole
  // number (toward zero; a non-number such as an object gives 0).
  std::optional<std::vector<std::int32_t>> k;
  // The property changes over time: its "a" is 1, or its "k" holds keyframe objects.
  bool animated = false;
};

// The object "ks" of a layer. A key that is missing or not an object gives a
// value without k.
struct LottieTransform {
  LottieValue p;  // position
  LottieValue a;  // anchor point
  LottieValue s;  // scale, in percent
  // Any of position, anchor, scale, rotation "r" or opacity "o" is animated.
  bool animated = false;
};

struct LottieAsset {
  // All three unset for an element that is not an object; otherwise texts, "" when missing.
  std::optional<std::string> id;
  std::optional<std::string> p;  // a data URL of an embedded PNG, or a file name
  std::optional<std::string> u;  // the folder of the file name, relative to the document's folder

  // p begins with "data:image/png;base64,".
  bool isEmbeddedPng() const;
};

struct LottieLayer {
  std::int32_t ind = 0;               // the layer's index, which also numbers its frame
  std::optional<std::string> refId;   // unset for an element that is not an object
  std::optional<LottieTransform> ks;  // unset when "ks" is missing or not an object
  // "ty" is missing or 2; any other type (shape, text, solid, precomposition) shows no asset picture.
  bool showsImage = true;
};

struct LottieAnim {
  std::int32_t fr = 0;  // frames per second
  std::int32_t w = 0;   // canvas size in pixels
  std::int32_t h = 0;
  std::vector<LottieAsset> assets;  // document order
  std::vector<LottieLayer> layers;  // by ind, equal ind in document order
};

// The length of the prefix that marks an embedded PNG.
inline constexpr std::string_view kEmbeddedPngPrefix = "data:image/png;base64,";

// Reads the model from a JSON document. Wrong types fall back to defaults; a
// text that is not JSON, or not an object, is an Error with the parser's
// reason (a repeated key in one object counts as not JSON). Only running out
// of memory throws.
Result<LottieAnim> readLottie(std::string_view text);
// The same from a document already parsed; an Error when it is not an object.
Result<LottieAnim> readLottieDocument(const nlohmann::json& document);

// Whether the model is an image sequence: at least one asset, exactly one
// layer per asset, every asset an embedded PNG or a file (non-empty "u" and
// "p"), every layer an image layer and none with an animated transform. Refs and transforms are not
// checked here: the frame assembly fails on those.
bool isImageSequence(const LottieAnim& anim);

// readLottie, then the model when it is an image sequence; nothing for any
// other document and for a text that readLottie refuses.
std::optional<LottieAnim> parseLottie(std::string_view text);

}  // namespace zov
