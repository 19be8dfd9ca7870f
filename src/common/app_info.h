// The program's name line and its base folder.
#pragma once

#include <string>
#include <string_view>

namespace zov {

inline constexpr std::string_view kVersionLine = "ZOV Tool 2.1.0(Vedid1020)";

// The program's base folder: "." until the window switches to its macOS rule.
std::string appBaseDir();

// The window's macOS rule replaces the default; a command-line run never calls this.
void setAppBaseDirRule(std::string (*rule)());

}  // namespace zov
