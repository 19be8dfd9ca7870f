// Strict Base64, for the command argument and for images embedded in documents:
// the standard alphabet, the closing "=" optional but complete when present,
// nothing else (no line breaks, no white space).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace zov {

Result<std::string> decodeBase64(std::string_view text);

}  // namespace zov
