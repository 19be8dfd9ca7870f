// Paths handled as text, the way the work-folder rules are written: plain
// joins where the rules join text, and one normal form for absolute paths.
// std::filesystem::path::operator/ is avoided on purpose: it drops the left
// side when the right side is absolute.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zov {

// A path rule that cannot be applied to its input (unset or empty path, no
// base name, a name that would escape its folder).
class PathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The temporary folder: TMPDIR when set and not empty, else "/tmp"; read once per process.
const std::string& tempDirText();

// Absolute form: relative paths are taken from the current folder, doubled
// separators collapse and a trailing one is dropped; "." and ".." stay.
std::string absolutePath(std::string_view path);

// Like absolutePath, and "." and ".." elements are resolved as text.
std::string resolvedPath(std::string_view path);

// The last element of the path; a trailing "/" does not count. "" for "/" or "".
std::string lastElement(std::string_view path);

// The path without its last element (no trailing "/"), or "" when there is none.
std::string parentPath(std::string_view path);

// The part of the last element before its last "."; PathError when it has none.
std::string fileBaseName(std::string_view path);

// Whether path is folder itself or lies below it, compared element by element
// as text; both must already be in one normal form (absolute, resolved).
bool isWithin(std::string_view path, std::string_view folder);

// Appends "/" unless the text already ends with one.
std::string withSlash(std::string text);

// Refuses a text that holds NUL, which no system call could take whole.
void requireNoNul(std::string_view text);

}  // namespace zov
