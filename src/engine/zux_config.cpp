/*
 * Builds the configuration text by joining strings, which fixes the key order and leaves no
 * whitespace. The info object is always written; the source and frame lists follow only when
 * isZuxx is set.
 */
#include "engine/zux_config.h"

namespace zov {

std::string buildZuxConfig(const CommonArg& arg) {
  // The value goes in unquoted and unescaped, so it must already be valid JSON: key v with value 2
  // gives "v":2.
  auto member = [](const char* key, const std::string& value) { return "\"" + std::string(key) + "\":" + value; };
  const std::string info =
      "{" + member("v", std::to_string(arg.version)) + "," + member("f", std::to_string(arg.totalFrame)) + "," +
      member("w", std::to_string(arg.rgbFrame.w)) + "," + member("h", std::to_string(arg.rgbFrame.h)) + "," +
      member("fps", std::to_string(arg.fps)) + "," + member("videoW", std::to_string(arg.videoW)) + "," +
      member("videoH", std::to_string(arg.videoH)) + "," + member("aFrame", arg.aFrame.toJson()) + "," +
      member("rgbFrame", arg.rgbFrame.toJson()) + "," + member("isZuxx", arg.isZuxx ? "1" : "0") + "," +
      member("orien", "0") + "}";
  std::string doc = "{" + member("info", info);
  // Both lists bring their own keys, so they are appended without member.
  if (arg.isZuxx) doc += "," + arg.srcList.toJson() + "," + arg.frameList.toJson();
  return doc + "}";
}

}  // namespace zov
