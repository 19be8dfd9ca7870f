/*
 * Turns a snapshot of the window into the record a conversion starts from. fillRecord drives the
 * rest: it sets the tool commands, copies the plain values, then adds the panel's input and the
 * item rows for the types that have them, and parses bitrate and crf last. It touches no widget:
 * the system name, base folder, file check and item lookup come in through RecordContext. A
 * refused row or a bad number ends the filling early, so the record may go on only when the
 * outcome is kReady.
 */
#include "ui/window_record.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "common/number_text.h"
#include "common/record_fill.h"

namespace zov::ui {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

void fillToolPaths(CommonArg& arg, const RecordContext& context) {
  for (std::string_view tool : RecordFill::kToolNames)
    RecordFill::setToolCommand(arg, tool, windowToolCommand(context.osName, context.baseDir, tool, context.toolExists));
}

void fillPanelInput(const InputType& type, const WindowSnapshot& snapshot, const std::optional<std::string>& path,
                    CommonArg& arg) {
  const PanelValues& panel = snapshot.panelOf(type);
  const TypedInputFields& input = type.fields;
  // The type's fields are pointers to members of CommonArg, so one body serves every type with a
  // panel. In a batch the panel's text names the folder, and the file comes from path instead.
  arg.*input.file = panel.pathText;
  if (!panel.batch) return;
  arg.*input.file = path;
  arg.*input.batchDir = panel.pathText;
  arg.*input.batchFlag = true;
}

// False when a row gave no entry.
bool fillItems(const WindowSnapshot& snapshot, const std::optional<std::string>& path, const RecordContext& context,
               CommonArg& arg) {
  if (snapshot.items.empty()) return true;
  arg.isZuxx = true;
  std::string svgaPath;
  if (arg.resMediaType == kResSvga)
    svgaPath = path && !path->empty() ? *path : snapshot.panelOf(*inputType(kResSvga)).pathText;
  // Entries are gathered aside and moved in only once every row has given one, so a refusal at the
  // third row leaves no entries of the first two.
  std::vector<SrcEntry> entries;
  for (const ItemRowValues& row : snapshot.items) {
    std::optional<SrcEntry> entry =
        context.itemSource ? context.itemSource(row, arg.resMediaType, svgaPath) : std::nullopt;
    if (!entry) {
      arg.srcList.items.clear();
      return false;
    }
    entries.push_back(std::move(*entry));
  }
  arg.srcList.items = std::move(entries);
  return true;
}

}  // namespace

bool toolFileExists(const std::string& path) {
  // With the error code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string windowToolCommand(std::string_view osName, std::string_view base, std::string_view tool,
                              const ToolExists& exists) {
  if (contains(osName, "mac")) return RecordFill::toolFolderPath(base, tool);
  if (contains(osName, "windows")) {
    if (tool == "ffmpeg" || tool == "mp4edit") return "win/" + std::string(tool);
    return std::string(tool);
  }
  // Debian puts no mp4edit or converter on the search path: the tool folder
  // beside the program holds them, as it does for the command line.
  const std::string inFolder = RecordFill::toolFolderPath(base, tool);
  // Without an exists check the bare name is used, which leaves the lookup to the search path.
  return exists && exists(inFolder) ? inFolder : std::string(tool);
}

std::optional<std::int32_t> parseInt32(std::string_view text, std::string* error) {
  auto fail = [&]() -> std::optional<std::int32_t> {
    if (error) *error = "not a whole number: \"" + std::string(text) + "\"";
    return std::nullopt;
  };
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  // Refuses an empty text and a lone sign alike.
  if (i == text.size()) return fail();
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fail();
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so a long text cannot overflow the 64-bit value. The limit is one
    // above the maximum to let "-2147483648" through; the same digits without the minus are
    // refused after the loop.
    if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return fail();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return fail();
  return static_cast<std::int32_t>(value);
}

std::string progressText(float fraction) {
  const float percent = fraction * 100.0f;
  std::int32_t shown = floatToInt(percent);
  // 0.756 shows "75%"; 1.0 gives 100 and shows "99%".
  if (shown >= 100) shown = 99;
  return std::to_string(shown) + "%";
}

FillResult fillRecord(const WindowSnapshot& snapshot, const std::optional<std::string>& path,
                      const RecordContext& context, CommonArg& arg) {
  const InputType* type = inputType(snapshot.resourceType);
  arg.resMediaType = type ? type->type : kResNone;
  arg.ffmpegCmd = "ffmpeg";
  arg.mp4editCmd = "mp4edit";
  // Replaces the bare names set above, which stand when no system name is given.
  if (!context.osName.empty()) fillToolPaths(arg, context);
  arg.enableH265 = false;  // the window offers no codec choice
  arg.fps = snapshot.fps;
  arg.inputPngDirPath = snapshot.framesPath;
  // Index 1 gives 1.0; any other, -1 for no selection included, gives 0.5.
  arg.scale = kAlphaScaleItems[snapshot.alphaScaleIndex == 1 ? 1 : 0];
  arg.qazOutput = arg.resMediaType == kResQaz || arg.resMediaType == kResLottie;
  arg.compatibilityMode = snapshot.compatibilityMode;
  arg.hdrScaleFactor = snapshot.hdrFactor;
  arg.hdrUpscaled = false;
  // The comparison also takes in kResNone, so with no type selected an open audio row still
  // counts.
  if (arg.resMediaType <= kResPng && snapshot.audioOpen) {
    arg.needAudio = true;
    arg.audioPath = snapshot.audioPath;
  }
  if (type && type->panel) fillPanelInput(*type, snapshot, path, arg);
  if (arg.resMediaType <= kResSvga && !fillItems(snapshot, path, context, arg)) return {FillOutcome::kItemRefused, ""};
  RecordFill::sortSourcesByType(arg.srcList.items);
  arg.enableCrf = false;  // the window always encodes at the bitrate
  std::string reason;
  auto bitrate = parseInt32(snapshot.bitrateText, &reason);
  // crf is parsed only after a good bitrate, so reason tells of the first number that failed.
  auto crf = bitrate ? parseInt32(snapshot.crfText, &reason) : std::nullopt;
  if (!bitrate || !crf) return {FillOutcome::kBadNumber, "bitrate format error " + snapshot.bitrateText + reason};
  arg.bitrate = *bitrate;
  arg.crf = *crf;
  return {};
}

}  // namespace zov::ui
