// The one operation of mp4edit: insert a box held in a file into an MP4.
#pragma once

#include <string>

#include "common/result.h"
#include "insert_target.h"

namespace zov::mp4edit {

// Writes `output`: the input with the box of `target.boxFile` inserted at top
// level (see insertion_plan.h for the layout) and every chunk offset moved
// with its media data. The media data is copied in blocks, never held whole.
// `output` appears only once it is complete; on any failure it is left as it
// was (absent, or its earlier content) and the Error names the cause.
Status insertBox(const InsertTarget& target, const std::string& input, const std::string& output);

}  // namespace zov::mp4edit
