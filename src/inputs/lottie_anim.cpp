/*
 * Turns Lottie JSON into a small model and judges whether that model is a plain sequence of
 * pictures. Text goes through the strict parser; readLottieDocument then builds the assets and
 * layers with the helpers below, which fall back to defaults on wrong types, and sorts the layers.
 * isImageSequence works on the finished model alone, so a caller holding a parsed document can
 * skip the text step. parseLottie chains the whole path.
 */
#include "inputs/lottie_anim.h"

#include <algorithm>
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/json_util.h"

namespace zov {
namespace {

using JsonUtil::arrayAt;
using JsonUtil::objectAt;
using nlohmann::json;

// A property is keyframed when it says so ("a": 1) or when its "k" lists keyframe objects.
bool isKeyframed(const json* property) {
  if (!property) return false;
  if (JsonUtil::optInt(*property, "a", 0) == 1) return true;
  const json* k = arrayAt(*property, "k");
  return k && std::any_of(k->begin(), k->end(), [](const json& e) { return e.is_object(); });
}

LottieValue readValue(const json* property) {
  LottieValue value;
  if (!property) return value;
  value.animated = isKeyframed(property);
  const json* k = arrayAt(*property, "k");
  // An empty array leaves k unset, as a plain number does, while animated keeps its result.
  if (!k || k->empty()) return value;
  value.k.emplace();
  value.k->reserve(k->size());
  // Keyframe objects become 0 here; only the animated flag tells them from real zeros.
  for (const json& element : *k) value.k->push_back(JsonUtil::asInt(element, 0));
  return value;
}

LottieTransform readTransform(const json& ks) {
  LottieTransform transform;
  transform.p = readValue(objectAt(ks, "p"));
  transform.a = readValue(objectAt(ks, "a"));
  transform.s = readValue(objectAt(ks, "s"));
  transform.animated = transform.p.animated || transform.a.animated || transform.s.animated ||
                       isKeyframed(objectAt(ks, "r")) || isKeyframed(objectAt(ks, "o"));
  return transform;
}

LottieAsset readAsset(const json& element) {
  LottieAsset asset;
  // The blank entry still counts when assets are compared with layers, but without p it cannot
  // pass as a picture.
  if (!element.is_object()) return asset;
  asset.id = JsonUtil::optText(element, "id", "");
  asset.p = JsonUtil::optText(element, "p", "");
  asset.u = JsonUtil::optText(element, "u", "");
  return asset;
}

LottieLayer readLayer(const json& element) {
  LottieLayer layer;
  if (!element.is_object()) return layer;
  layer.ind = JsonUtil::optInt(element, "ind", 0);
  layer.refId = JsonUtil::optText(element, "refId", "");
  // A null type counts as missing and keeps the default of true; a type that is no number becomes
  // -1 and so shows no image.
  if (const auto ty = element.find("ty"); ty != element.end() && !ty->is_null())
    layer.showsImage = JsonUtil::asInt(*ty, -1) == 2;
  if (const json* ks = objectAt(element, "ks")) layer.ks = readTransform(*ks);
  return layer;
}

bool isPictureAsset(const LottieAsset& asset) {
  return asset.isEmbeddedPng() || (asset.p && !asset.p->empty() && asset.u && !asset.u->empty());
}

}  // namespace

bool LottieAsset::isEmbeddedPng() const { return p && p->starts_with(kEmbeddedPngPrefix); }

Result<LottieAnim> readLottie(std::string_view text) {
  json document;
  try {
    document = JsonUtil::parseStrict(text);
  } catch (const std::bad_alloc&) {
    throw;  // no fault of the text
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
  return readLottieDocument(document);
}

Result<LottieAnim> readLottieDocument(const json& document) {
  if (!document.is_object()) return Error{"the document is not a JSON object"};
  LottieAnim anim;
  anim.fr = JsonUtil::optInt(document, "fr", 0);
  anim.w = JsonUtil::optInt(document, "w", 0);
  anim.h = JsonUtil::optInt(document, "h", 0);
  if (const json* assets = arrayAt(document, "assets"))
    for (const json& element : *assets) anim.assets.push_back(readAsset(element));
  if (const json* layers = arrayAt(document, "layers"))
    for (const json& element : *layers) anim.layers.push_back(readLayer(element));
  // Layers with indexes 2, 1, 1 become 1, 1, 2, and the stable sort leaves the two equal ones in
  // document order.
  std::stable_sort(anim.layers.begin(), anim.layers.end(),
                   [](const LottieLayer& x, const LottieLayer& y) { return x.ind < y.ind; });
  return anim;
}

bool isImageSequence(const LottieAnim& anim) {
  // Emptiness is tested first because all_of and none_of accept an empty list. Three layers
  // sharing two assets fail on the count.
  if (anim.assets.empty() || anim.layers.empty() || anim.layers.size() != anim.assets.size()) return false;
  if (!std::all_of(anim.assets.begin(), anim.assets.end(), isPictureAsset)) return false;
  // A shape or text layer is drawn by the converter; its pictures are no frames of their own.
  if (!std::all_of(anim.layers.begin(), anim.layers.end(), [](const LottieLayer& l) { return l.showsImage; }))
    return false;
  // A picture that moves, turns, scales or fades is an animation, not a frame to place once.
  return std::none_of(anim.layers.begin(), anim.layers.end(),
                      [](const LottieLayer& layer) { return layer.ks && layer.ks->animated; });
}

std::optional<LottieAnim> parseLottie(std::string_view text) {
  auto anim = readLottie(text);
  // A refused text and a document meant for the converter look the same to the caller; readLottie
  // keeps them apart.
  if (!anim || !isImageSequence(*anim)) return std::nullopt;
  return std::move(*anim);
}

}  // namespace zov
