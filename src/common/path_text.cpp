/*
 * Breaks a path into its non-empty elements and rebuilds it from them, which is what collapses
 * doubled separators and drops a trailing one. The absolute form adds the current folder and
 * normalises the text, and the resolved form works on that result. Apart from asking for the
 * current folder, nothing consults the file system, so symbolic links are not followed.
 */
#include "common/path_text.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zov {
namespace {

std::string currentDir() {
  std::vector<char> buf(4096);
  // ERANGE only means that the buffer is too small, so it doubles from 4096 to 8192 and so on;
  // other errors end the loop.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) throw PathError("the current folder cannot be read");
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

std::vector<std::string_view> splitElements(std::string_view path) {
  // The elements are views into the caller's text, which must outlive them.
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j;
  }
  return parts;
}

std::string joinElements(const std::vector<std::string_view>& parts) {
  if (parts.empty()) return "/";
  std::string out;
  for (auto p : parts) out.append("/").append(p);
  return out;
}

}  // namespace

void requireNoNul(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) throw PathError("a path holds a NUL character");
}

const std::string& tempDirText() {
  static const std::string dir = [] {
    const char* env = std::getenv("TMPDIR");
    return std::string(env && *env ? env : "/tmp");
  }();
  return dir;
}

std::string absolutePath(std::string_view path) {
  requireNoNul(path);
  std::string full = !path.empty() && path[0] == '/' ? std::string(path) : currentDir() + "/" + std::string(path);
  return joinElements(splitElements(full));
}

std::string resolvedPath(std::string_view path) {
  const std::string abs = absolutePath(path);
  std::vector<std::string_view> kept;
  for (auto part : splitElements(abs)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." at the root has nothing to remove: "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  return joinElements(kept);
}

std::string lastElement(std::string_view path) {
  const auto parts = splitElements(path);
  return parts.empty() ? std::string() : std::string(parts.back());
}

std::string parentPath(std::string_view path) {
  auto parts = splitElements(path);
  if (parts.empty()) return "";
  parts.pop_back();
  const bool absolute = !path.empty() && path[0] == '/';
  if (parts.empty()) return absolute ? "/" : "";
  std::string out = joinElements(parts);
  // joinElements puts "/" in front, so a relative "a/b/c" becomes "/a/b" and is cut to "a/b".
  return absolute ? out : out.substr(1);
}

std::string fileBaseName(std::string_view path) {
  const std::string name = lastElement(path);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) throw PathError("the file name has no extension: " + std::string(path));
  return name.substr(0, dot);
}

bool isWithin(std::string_view path, std::string_view folder) {
  if (path == folder) return true;
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  // The next character must be a separator, or "/work2" would count as lying within "/work".
  return folder == "/" || path[folder.size()] == '/';
}

std::string withSlash(std::string text) {
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

}  // namespace zov
