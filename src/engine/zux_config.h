// The ZUX configuration document that tells a player where the colour, alpha
// and mask areas of each frame lie. Written as text, character for character.
#pragma once

#include <string>

#include "common/common_arg.h"

namespace zov {

// {"info":{...}} and, with dynamic items, ,"src":[...],"frame":[...]
std::string buildZuxConfig(const CommonArg& arg);

}  // namespace zov
