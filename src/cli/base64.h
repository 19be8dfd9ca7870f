// Base64 of the command argument: the standard alphabet, the closing "="
// optional but complete when present, nothing else (no line breaks).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace zov {

Result<std::string> decodeBase64(std::string_view text);

}  // namespace zov
