// The pure rules of a conversion started from the window: the record filled
// from a snapshot, the tool paths per system, the number fields, the progress text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/common_arg.h"
#include "common/zux_types.h"
#include "ui/window_snapshot.h"

namespace zov::ui {

// The alpha-scale and HDR-factor choices, in the order the combo boxes list them.
inline constexpr float kAlphaScaleItems[] = {0.5f, 1.0f};
inline constexpr float kHdrFactorItems[] = {1.0f, 1.2f, 1.5f, 1.8f, 2.0f};

// Whether the tool folder holds a program (a path such as "./mac/ffmpeg").
using ToolExists = std::function<bool(const std::string& path)>;
bool toolFileExists(const std::string& path);

// The command the window runs for one tool (a name of RecordFill::kToolNames):
// on macOS base + "/mac/" + name; on Windows "win/ffmpeg" and "win/mp4edit"
// and the others by bare name; elsewhere the tool folder "mac/" under base
// when it holds the tool, else the bare name.
std::string windowToolCommand(std::string_view osName, std::string_view base, std::string_view tool,
                              const ToolExists& exists);

// A signed decimal 32-bit integer: an optional sign and digits, nothing else,
// no blanks. Nothing, with the reason in error, otherwise.
std::optional<std::int32_t> parseInt32(std::string_view text, std::string* error = nullptr);

// "0%" to "99%": the fraction times 100 in single precision, toward zero,
// NaN as 0, capped at 99 so that the label never claims to be done.
std::string progressText(float fraction);

// One row's source entry, or nothing once the row has reported why it has none.
// svgaPath is the SVGA file being converted (empty for PNG rows).
using ItemSourceFn = std::function<std::optional<SrcEntry>(const ItemRowValues& row, std::int32_t resourceType,
                                                           const std::string& svgaPath)>;

struct RecordContext {
  std::string osName;  // lower-cased
  std::string baseDir;
  ToolExists toolExists = toolFileExists;
  ItemSourceFn itemSource;  // needed only when the snapshot holds rows
};

enum class FillOutcome {
  kReady,        // the record may go to the engine
  kItemRefused,  // a row gave no entry and has reported why
  kBadNumber,    // bitrate or crf is not an integer; message holds the log line
};

struct FillResult {
  FillOutcome outcome = FillOutcome::kReady;
  std::string message;
};

// Fills a fresh record from the snapshot. path is the file of a batch folder
// being converted, or nothing for a single conversion.
FillResult fillRecord(const WindowSnapshot& snapshot, const std::optional<std::string>& path,
                      const RecordContext& context, CommonArg& arg);

}  // namespace zov::ui
