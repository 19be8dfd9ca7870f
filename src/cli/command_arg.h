// The JSON command of one command-line conversion, read into a record of its
// resource type. Bad numbers fall back to their defaults with a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/common_arg.h"
#include "common/result.h"
#include "common/zux_types.h"

namespace zov {

struct DynamicItemArg {
  std::string sourceTag;
  std::string sourceType;
  std::string maskPath;
  std::string fitType = "fitXY";
  std::string textColor = "#000000";
  std::int32_t alignment = -1;
  float fontSize = 0.0f;
  bool bold = false;

  // Every item that has a tag, a type and a mask folder, in command order;
  // nothing when "dynamicItems" is absent, not an array, or holds a non-object.
  static std::optional<std::vector<DynamicItemArg>> parseList(const nlohmann::json& document);
  std::optional<SrcEntry> toSource() const;
};

struct CommandArg {
  ResourceType kind = kResPng;  // never kResNone
  std::string inputPath;
  float hdrScaleFactor = 1.0f;
  // png and svga
  std::int32_t bitrate = 1000;
  bool compatibilityMode = true;
  std::optional<std::vector<DynamicItemArg>> dynamicItems;
  // png only
  std::int32_t fps = 25;
  float scale = 0.5f;
  std::string audio;

  // The record of the document's "resourceType", or nothing for a type that
  // is not one of "png", "svga", "webp", "qaz", "lottie"; an Error for an
  // empty "inputPath".
  static Result<std::optional<CommandArg>> parse(const nlohmann::json& document);
};

}  // namespace zov
