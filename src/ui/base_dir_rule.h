// The window's rule for the program's base folder on macOS, where the
// external programs and the settings file sit beside the application bundle.
// Elsewhere, and on the command line, the base folder stays ".".
#pragma once

#include <string>
#include <string_view>

namespace zov::ui {

// The base folder for a code location: cut before the first development-build
// marker, then just after the first ".app", made absolute against workingDir
// and normalised (no "." or "..", no doubled or trailing "/").
std::string baseDirFromLocation(std::string_view location, std::string_view buildMarker, std::string_view workingDir);

// Sets the process-wide macOS flag from the lower-cased system name: "mac"
// sets it, "windows" clears it, anything else leaves it. While it is set,
// appBaseDir follows baseDirFromLocation for the running program.
void applyOsFlag(std::string_view osName);
bool isMac();

}  // namespace zov::ui
