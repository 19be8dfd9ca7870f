/*
 * Reads and writes whole files as raw bytes and throws when the stream has failed; a script goes
 * through the same writer and then gains the owner's permission bits.
 */
#include "support/test_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zov::test {
namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
  // A bare name such as a.txt has an empty parent path, so there is no folder to create.
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void writeScript(const std::string& path, std::string_view body) {
  writeFile(path, "#!/bin/sh\n" + std::string(body) + "\n");
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace zov::test
