// Input types whose readers this build does not have yet: they fail cleanly
// through the driver with one error line.
#include "common/log_util.h"
#include "inputs/input_readers.h"

namespace zov {

int LottieCache::createLottieFrames(CommonArg&) {
  LogUtil::logError("LottieCache", "Lottie input is not supported by this build");
  return -1;
}

}  // namespace zov
