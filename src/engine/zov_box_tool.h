// Wraps the configuration file into a one-box file of type "zuxt" for mp4edit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zov::ZovBoxTool {

// Writes folder + "zuxc.bin": a 32-bit big-endian size (payload + 8), "zuxt",
// then the configuration file's bytes. Returns the box file's absolute path;
// nothing (after the info line "input file not exist") when the configuration
// file is missing. A configuration too large for a 32-bit box, and any
// input/output failure, is an Error.
Result<std::optional<std::string>> writeBoxFile(std::string_view configPath, std::string_view folder);

}  // namespace zov::ZovBoxTool
