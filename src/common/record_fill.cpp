#include "common/record_fill.h"

#include <algorithm>

#include "common/temp_dir_util.h"

namespace zov::RecordFill {
namespace {

// compareSourceType orders only "img" against "txt"; this rank agrees with it
// on those pairs and, unlike the pairwise rule, is a valid ordering.
int rank(const SrcEntry& e) { return e.srcType == "img" ? 0 : e.srcType == "txt" ? 2 : 1; }

}  // namespace

std::string toolFolderPath(std::string_view base, std::string_view name) {
  return std::string(base) + "/mac/" + std::string(name);
}

void setToolCommand(CommonArg& arg, std::string_view name, std::string command) {
  if (name == "ffmpeg") arg.ffmpegCmd = std::move(command);
  else if (name == "mp4edit") arg.mp4editCmd = std::move(command);
  else if (name == "ZADORedurivod") arg.converterCmd = std::move(command);
  else if (name == "dwebp") arg.dwebpCmd = std::move(command);
  else if (name == "webpmux") arg.webpmuxCmd = std::move(command);
}

void useToolFolder(CommonArg& arg, std::string_view base) {
  for (std::string_view name : kToolNames) setToolCommand(arg, name, toolFolderPath(base, name));
}

int compareSourceType(const SrcEntry& a, const SrcEntry& b) {
  if (a.srcType == "img" && b.srcType == "txt") return -1;
  if (a.srcType == "txt" && b.srcType == "img") return 1;
  return 0;
}

void sortSourcesByType(std::vector<SrcEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const SrcEntry& a, const SrcEntry& b) { return rank(a) < rank(b); });
}

std::optional<std::string> svgaMaskDir(std::string_view svgaPath, const SrcEntry& source) {
  if (source.srcType == "img") return TempDirUtil::maskDir(svgaPath, source.srcTag, "imgMask_");
  if (source.srcType == "txt") return TempDirUtil::maskDir(svgaPath, source.srcTag, "txtMask_");
  return std::nullopt;
}

}  // namespace zov::RecordFill
