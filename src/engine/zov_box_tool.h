// Wraps the configuration file into a one-box file of type "zuxt" for mp4edit.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace zov::ZovBoxTool {

// Writes folder + "zuxc.bin": a 32-bit big-endian size (payload + 8), "zuxt",
// then the configuration file's bytes. Returns the box file's absolute path.
// A missing configuration file (after the info line "input file not exist"),
// a configuration too large for a 32-bit box and any input/output failure
// are an Error.
Result<std::string> writeBoxFile(std::string_view configPath, std::string_view folder);

}  // namespace zov::ZovBoxTool
