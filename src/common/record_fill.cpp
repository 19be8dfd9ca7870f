/*
 * Fills the tool commands of a conversion record, orders its dynamic sources and picks the mask
 * folder of one source. useToolFolder passes each listed name through toolFolderPath into
 * setToolCommand, so a later setToolCommand call replaces a single entry.
 */
#include "common/record_fill.h"

#include <algorithm>

#include "common/temp_dir_util.h"

namespace zov::RecordFill {
namespace {

// Only "img" against "txt" is ordered; any other type ranks between them,
// which keeps the ordering valid for a stable sort.
int rank(const SrcEntry& e) { return e.srcType == "img" ? 0 : e.srcType == "txt" ? 2 : 1; }

}  // namespace

std::string toolFolderPath(std::string_view base, std::string_view name) {
  return std::string(base) + "/mac/" + std::string(name);
}

void setToolCommand(CommonArg& arg, std::string_view name, std::string command) {
  // These names must match kToolNames: one missing from this chain is ignored without a sign and
  // its command stays as it was.
  if (name == "ffmpeg") arg.ffmpegCmd = std::move(command);
  else if (name == "mp4edit") arg.mp4editCmd = std::move(command);
  else if (name == "ZADORedurivod") arg.converterCmd = std::move(command);
  else if (name == "dwebp") arg.dwebpCmd = std::move(command);
  else if (name == "webpmux") arg.webpmuxCmd = std::move(command);
}

void useToolFolder(CommonArg& arg, std::string_view base) {
  for (std::string_view name : kToolNames) setToolCommand(arg, name, toolFolderPath(base, name));
}

void sortSourcesByType(std::vector<SrcEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SrcEntry& a, const SrcEntry& b) { return rank(a) < rank(b); });
}

std::optional<std::string> svgaMaskDir(std::string_view svgaPath, const SrcEntry& source) {
  // The prefix keeps an image and a text with the same tag apart: "a" gives imgMask_a and
  // txtMask_a.
  if (source.srcType == "img") return TempDirUtil::maskDir(svgaPath, source.srcTag, TempDirUtil::kImageMaskPrefix);
  if (source.srcType == "txt") return TempDirUtil::maskDir(svgaPath, source.srcTag, TempDirUtil::kTextMaskPrefix);
  return std::nullopt;
}

}  // namespace zov::RecordFill
