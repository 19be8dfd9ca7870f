// The command line: one JSON command, one conversion, one exit code.
#pragma once

#include <string>
#include <vector>

namespace zov::ZovCommand {

// Runs the command line with the process arguments (without the program name)
// and returns the process's exit code.
int execute(const std::vector<std::string>& args);

}  // namespace zov::ZovCommand
