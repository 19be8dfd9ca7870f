// Whole-file reading and writing for every test program, including the ones
// that run without the test main (the fuzzer's seed writer).
#pragma once

#include <string>
#include <string_view>

namespace zov::test {

// The whole file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file, creating its folder; throws std::runtime_error when it cannot be written.
void writeFile(const std::string& path, std::string_view bytes);
// Writes a shell script ("#!/bin/sh", the body, a final line break) that its owner may run.
void writeScript(const std::string& path, std::string_view body);

}  // namespace zov::test
