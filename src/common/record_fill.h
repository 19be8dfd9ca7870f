// Filling a conversion record the same way from either front end: where the
// external programs are looked for, the order of the dynamic sources and the
// folders into which the SVGA renderer draws their masks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/common_arg.h"
#include "common/zux_types.h"

namespace zov::RecordFill {

// The five programs the engine runs, as the record names them.
inline constexpr std::string_view kToolNames[] = {"ffmpeg", "mp4edit", "ZADORedurivod", "dwebp", "webpmux"};

// base + "/mac/" + name: the slash is always added, even after a base that ends in one.
std::string toolFolderPath(std::string_view base, std::string_view name);

// Sets the record's command of the named tool (one of kToolNames); other names are ignored.
void setToolCommand(CommonArg& arg, std::string_view name, std::string command);

// Every tool from the tool folder "mac/" under base.
void useToolFolder(CommonArg& arg, std::string_view base);

// Stable: images first, texts last, everything else between; each group keeps its order.
void sortSourcesByType(std::vector<SrcEntry>& entries);

// The folder the SVGA renderer draws an item's masks into, made when missing:
// "imgMask_" or "txtMask_" followed by the tag, in the SVGA file's cache
// folder. Nothing for other source types. Throws PathError as maskDir does.
std::optional<std::string> svgaMaskDir(std::string_view svgaPath, const SrcEntry& source);

}  // namespace zov::RecordFill
