// mp4edit: inserts a box held in a file into an MP4 file.
//
//   mp4edit --insert <parent path>:<box file>[:<position>] <input> <output>
//
// Only top-level insertion (an empty parent path) is supported. Exit code 0
// only when the output is complete; on failure one line on standard error.
#include <cstdio>
#include <string>
#include "tools/common/error_line.h"

#include "box_insert.h"
#include "insert_target.h"

namespace {

int fail(std::string message) { return zov::tools::failWithLine("mp4edit", std::move(message)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[1]) != "--insert") {
    return fail("usage: mp4edit --insert <parent path>:<box file>[:<position>] <input> <output>");
  }
  auto target = zov::mp4edit::parseInsertTarget(argv[2]);
  if (!target) return fail(target.error().text);
  if (auto done = zov::mp4edit::insertBox(target.value(), argv[3], argv[4]); !done) return fail(done.error().text);
  return 0;
}
