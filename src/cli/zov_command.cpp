#include "cli/zov_command.h"

#include "common/app_info.h"
#include "common/log_util.h"

namespace zov::ZovCommand {
namespace {
constexpr std::string_view kTag = "ZovCommand";
}

int execute(const std::vector<std::string>& args) {
  std::string list = "[";
  for (std::size_t i = 0; i < args.size(); ++i) list += (i ? ", " : "") + args[i];
  list += "]";
  LogUtil::logInfo(kTag, "Execute CMD start with[" + std::string(kVersionLine) + "]: " + list);
  if (!args.empty() && args[0] == "-version") {
    LogUtil::logInfo(kTag, kVersionLine);
    return 0;
  }
  LogUtil::logError(kTag, "Execute CMD failed: not support");
  return -1;
}

}  // namespace zov::ZovCommand
