// The source entry a dynamic-item row makes. The window copies a row's
// controls into ItemRowValues on the UI thread; the entry is made later, on
// the conversion thread, from that copy alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/zux_types.h"
#include "ui/window_snapshot.h"

namespace zov::ui {

// PNG rows take their masks from a folder the user picks; SVGA rows from the
// folder the SVGA renderer draws for their key.
enum class ItemAreaKind { kSvga, kPng };

// Log tag of an area's messages: "SVGA2ZovUI" or "ZuxxUI".
std::string_view itemAreaTag(ItemAreaKind kind);

// Reports a row that makes no entry: an error line under the area's tag and an
// alert titled "Error", both with the message. Must not wait for the alert.
using RowFailureReport = std::function<void(std::string_view tag, const std::string& message)>;

// The font size of a text item: a plain decimal (sign, digits, fraction,
// exponent; blanks around it ignored) read in single precision, negative
// values (negative zero too) as 0. Any other text prints why on standard
// error and gives 0.
float readFontSize(std::string_view text);

// The entry of one row, or nothing after report was called. An SVGA row makes
// its mask folder "imgMask_"/"txtMask_" + tag in the work folder of svgaPath,
// before the tag is checked; a tag holding a path separator is refused first,
// since it would make that folder somewhere other than directly in the work
// folder. The mask-folder service may throw (a file name without "."), which
// the caller reports as a failed conversion.
std::optional<SrcEntry> makeSource(ItemAreaKind kind, const ItemRowValues& row, std::string_view svgaPath,
                                   const RowFailureReport& report);

}  // namespace zov::ui
