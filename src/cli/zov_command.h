// The command line: one JSON command, one conversion, one exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_arg.h"
#include "common/zux_types.h"

namespace zov::ZovCommand {

// Runs the command line with the process arguments (without the program
// name), waits for the conversion's threads and returns the exit code:
// 0 after a delivered product or "-version", -1 after any failure.
int execute(const std::vector<std::string>& args);

// The dynamic items as source entries, images before texts, each group in
// command order; nothing when no item gives an entry.
std::optional<std::vector<SrcEntry>> buildSourceList(const std::optional<std::vector<DynamicItemArg>>& items);

}  // namespace zov::ZovCommand
