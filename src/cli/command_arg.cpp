/*
 * Turns a parsed JSON command into the record that a conversion is filled from, and its dynamic
 * items into source entries. CommandArg::parse settles the type first, because the type decides
 * which other keys are read; parseList runs only for png and svga. toSource is a later step,
 * called by buildSourceList on the kept items. Bad numbers are replaced, while an unknown type or
 * an empty path ends the parse.
 */
#include "cli/command_arg.h"

#include "common/common_arg.h"
#include "common/json_util.h"
#include "common/log_util.h"
#include "common/number_text.h"

namespace zov {
namespace {

using JsonUtil::optFloat;
using JsonUtil::optInt;
using JsonUtil::optText;

constexpr std::string_view kTag = "ZovCommand";

std::int32_t checkedBitrate(const nlohmann::json& doc) {
  const std::int32_t bitrate = optInt(doc, "bitrate", -1);
  if (bitrate >= 1) return bitrate;
  LogUtil::logWarning(kTag, "bad bitrate:" + std::to_string(bitrate) + ", and use default value:1000");
  return 1000;
}

// Only warns: the record's compatibilityMode stays at its initial true whatever number is given.
void checkCompatibilityMode(const nlohmann::json& doc) {
  const std::int32_t mode = optInt(doc, "compatibilityMode", -1);
  if (mode < 1)
    LogUtil::logWarning(kTag, "bad compatibilityMode:" + std::to_string(mode) + ", and use default value:true");
}

// Any other word, "left" and the fallback "none" included, gives -1, which is also what toSource
// sets for an item that is not text.
std::int32_t alignmentNumber(const std::string& word) {
  if (word == "center") return 1;
  if (word == "right") return 2;
  return -1;
}

}  // namespace

std::optional<std::vector<DynamicItemArg>> DynamicItemArg::parseList(const nlohmann::json& document) {
  const auto it = document.find("dynamicItems");
  if (it == document.end() || !it->is_array()) return std::nullopt;
  std::vector<DynamicItemArg> items;
  for (const auto& element : *it) {
    // One non-object drops the whole list, items already read included, while an object lacking a
    // required text is merely skipped below. Of three objects where the second has no maskPath,
    // two items remain.
    if (!element.is_object()) {
      LogUtil::trace("DynamicItemArg", "an element of \"dynamicItems\" is not an object: " + element.dump());
      return std::nullopt;
    }
    DynamicItemArg item;
    item.sourceTag = optText(element, "sourceTag", "");
    item.sourceType = optText(element, "sourceType", "");
    item.maskPath = optText(element, "maskPath", "");
    if (item.sourceTag.empty() || item.sourceType.empty() || item.maskPath.empty()) continue;
    item.fitType = optText(element, "fitType", "fitXY");
    item.textColor = optText(element, "textColor", "#000000");
    item.alignment = alignmentNumber(optText(element, "alignment", "none"));
    item.fontSize = optFloat(element, "fontSize", 0.0f);
    item.bold = optInt(element, "bold", 0) == 1;
    items.push_back(std::move(item));
  }
  return items;
}

// Tests the three texts again, since the public fields can be filled without parseList. Styling is
// carried over only for "txt": a bold item of another type with size 20 still gets style "" and
// size 0.
std::optional<SrcEntry> DynamicItemArg::toSource() const {
  if (sourceTag.empty() || sourceType.empty() || maskPath.empty()) return std::nullopt;
  SrcEntry entry;
  const bool isText = sourceType == "txt";
  entry.srcType = isText ? "txt" : sourceType;
  entry.srcTag = sourceTag;
  entry.loadType = "net";
  entry.maskPath = maskPath;
  entry.fitType = fitType;
  entry.color = isText ? textColor : "#000000";
  entry.style = isText && bold ? "b" : "";
  entry.textAlignment = isText ? alignment : -1;
  entry.fontSize = isText ? fontSize : 0.0f;
  return entry;
}

// The caller reports an empty optional and an Error differently. The type is tested before the
// path, so an unknown type without a path gives the empty optional.
Result<std::optional<CommandArg>> CommandArg::parse(const nlohmann::json& document) {
  const std::string type = optText(document, "resourceType", "");
  LogUtil::writeStdout("CommandLine resource     :" + type + "\n");
  CommandArg arg;
  if (type == "png") arg.kind = kResPng;
  else if (type == "svga") arg.kind = kResSvga;
  else if (type == "webp") arg.kind = kResWebp;
  else if (type == "qaz") arg.kind = kResQaz;
  else if (type == "lottie") arg.kind = kResLottie;
  else return std::optional<CommandArg>();

  arg.inputPath = optText(document, "inputPath", "");
  arg.hdrScaleFactor = optFloat(document, "hdrScaleFactorForWYMP4", 1.0f);
  if (arg.inputPath.empty()) return Error{"Bad inputPath params : " + arg.inputPath};

  if (arg.kind == kResPng) {
    const std::int32_t fps = optInt(document, "fps", -1);
    const float scale = optFloat(document, "scale", -1.0f);
    arg.audio = optText(document, "audio", "");
    // 30 is kept; 0 and 1001001 both become 25.
    const bool fpsUsable = fps >= 1 && fps <= CommonArg::kMaxFps;
    if (!fpsUsable) LogUtil::logWarning(kTag, "bad fps:" + std::to_string(fps) + ", and use default value:25");
    arg.fps = fpsUsable ? fps : CommonArg::kDefaultFps;
    arg.bitrate = checkedBitrate(document);
    // Written as a negation so that NaN would also take the default.
    if (!(scale > 0.0f)) LogUtil::logWarning(kTag, "bad scale:" + floatText(scale) + ", and use default value:0.5");
    arg.scale = scale > 0.0f ? scale : 0.5f;
    checkCompatibilityMode(document);
    arg.dynamicItems = DynamicItemArg::parseList(document);
  } else if (arg.kind == kResSvga) {
    arg.bitrate = checkedBitrate(document);
    checkCompatibilityMode(document);
    arg.dynamicItems = DynamicItemArg::parseList(document);
  }
  return std::optional<CommandArg>(std::move(arg));
}

}  // namespace zov
