#include "cli/zov_command.h"

#include <filesystem>
#include <memory>
#include <new>
#include <string_view>

#include "cli/command_callback.h"
#include "common/app_info.h"
#include "common/base64.h"
#include "common/common_arg.h"
#include "common/file_util.h"
#include "common/json_util.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/record_fill.h"
#include "common/result.h"
#include "common/work_area.h"
#include "engine/anim_tool.h"
#include "engine/frame_packer.h"
#include "engine/get_mask_frame.h"

namespace zov::ZovCommand {
namespace {

constexpr std::string_view kTag = "ZovCommand";

// What stopped a command; with the message it makes the description that the
// failure line shows ("BadJson: ...").
enum class FailureKind { kMissingValue, kUnreadableFile, kBadBase64, kBadJson, kBadCommand, kOutOfMemory, kUnexpected };

std::string_view kindText(FailureKind kind) {
  switch (kind) {
    case FailureKind::kMissingValue: return "MissingValue";
    case FailureKind::kUnreadableFile: return "UnreadableFile";
    case FailureKind::kBadBase64: return "BadBase64";
    case FailureKind::kBadJson: return "BadJson";
    case FailureKind::kBadCommand: return "BadCommand";
    case FailureKind::kOutOfMemory: return "OutOfMemory";
    case FailureKind::kUnexpected: return "UnexpectedError";
  }
  return "Failure";
}

// The one report of a command that could not be read or started: its
// description on standard error, then its error line. Its work files stay for
// the user, as after any failed run.
int commandFailed(FailureKind failure, std::string_view message) {
  const std::string kind(kindText(failure));
  LogUtil::trace(kind, message);
  LogUtil::logError(kTag, "Execute CMD failed: " + kind + ": " + std::string(message));
  WorkArea::keep();
  return -1;
}

// A command is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxCommandBytes = 16u << 20;

// A file, or a pipe ("-configPath /dev/stdin" behind "|"), held to the same bound.
Result<std::string> readCommandFile(const std::string& path) {
  auto opened = openFileOrPipe(path);
  if (!opened) return opened.error();
  auto bytes = readOpenedFile(*opened, path, kMaxCommandBytes);
  if (!bytes) return bytes.error();
  return repairUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// The command's JSON object. The lack of memory is not the command's fault:
// it goes on as the exception it is, to be reported as such.
Result<nlohmann::json> parseCommand(const std::string& text) {
  nlohmann::json document;
  try {
    document = JsonUtil::parseStrict(text);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
  if (!document.is_object()) return Error{"the command is not a JSON object"};
  return document;
}

void fillRecord(CommonArg& arg, const CommandArg& cmd) {
  RecordFill::useToolFolder(arg, appBaseDir());

  auto addSources = [&] {
    if (auto sources = buildSourceList(cmd.dynamicItems)) {
      arg.isZuxx = true;
      for (auto& s : *sources) arg.srcList.items.push_back(std::move(s));
    }
  };
  // Resolved once, here: the cache, the product's name and the output folder
  // must all see the same path ("frames/." is the folder "frames").
  const std::string input = resolvedPath(cmd.inputPath);
  arg.resMediaType = cmd.kind;
  switch (cmd.kind) {
    case kResPng:
      arg.inputPngDirPath = input;
      arg.fps = cmd.fps;
      arg.bitrate = cmd.bitrate;
      arg.scale = cmd.scale;
      arg.compatibilityMode = true;
      if (!cmd.audio.empty()) {
        arg.audioPath = cmd.audio;
        arg.needAudio = true;
      }
      addSources();
      break;
    case kResSvga:
      arg.svgaFilePath = input;
      arg.compatibilityMode = true;
      arg.bitrate = cmd.bitrate;
      addSources();
      // The renderer draws the masks of image and text items itself, into the
      // input's work folder; the sources read them from there, as the window's do.
      for (auto& src : arg.srcList.items)
        if (auto folder = RecordFill::svgaMaskDir(input, src)) src.maskPath = std::move(*folder);
      break;
    case kResWebp: arg.webpAniFilePath = input; break;
    case kResQaz: arg.qazFilePath = input; break;
    case kResLottie: arg.lottieFilePath = input; break;
    case kResNone: break;  // every parsed command names its type
  }
  arg.qazOutput = arg.resMediaType == kResQaz || arg.resMediaType == kResLottie;
  arg.hdrScaleFactor = cmd.hdrScaleFactor;
  arg.hdrUpscaled = false;
}

// Returns the exit code once the conversion has ended.
int runConfig(const std::string& text, const std::vector<std::string>& args) {
  auto document = parseCommand(text);
  if (!document) return commandFailed(FailureKind::kBadJson, document.error().text);
  auto parsed = CommandArg::parse(*document);
  if (!parsed) return commandFailed(FailureKind::kBadCommand, parsed.error().text);
  const std::optional<CommandArg>& cmd = *parsed;
  if (!cmd) {
    LogUtil::logError(kTag, "Execute CMD failed because parse Command Args failed!");
    return -1;
  }
  // A FIFO or a device as the input file would hang a reader or never end.
  if (cmd->kind != kResPng) {
    const std::string input = resolvedPath(cmd->inputPath);
    std::error_code ec;
    const auto status = std::filesystem::status(input, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      LogUtil::logError(kTag, "Execute CMD failed: the input " + input + " is not a regular file");
      return -1;
    }
  }
  auto arg = std::make_shared<CommonArg>();
  fillRecord(*arg, *cmd);
  auto callback = std::make_shared<CommandCallback>(arg, args);
  auto tool = AnimTool::create(std::make_shared<FramePacker>(), std::make_shared<GetMaskFrame>(), callback);
  tool->createAllFrameImage(arg);
  tool->waitForWorkers();
  const int code = callback->hasExitCode() ? callback->exitCode() : -1;
  if (!callback->hasExitCode()) LogUtil::logError(kTag, "Execute CMD failed: the conversion ended without a result");
  // A failed run leaves its work files for the user to look at; a delivered one leaves nothing.
  if (code == 0) WorkArea::remove();
  else WorkArea::keep();
  return code;
}

// The options of the command line, up to the end of the conversion.
int runArguments(const std::vector<std::string>& args) {
  const std::string first = args.empty() ? "" : args[0];
  if ((first == "-configPath" || first == "-configJSON") && args.size() < 2)
    return commandFailed(FailureKind::kMissingValue, first + " needs a value after it");
  if (first == "-configPath" && !args[1].empty()) {
    auto text = readCommandFile(args[1]);
    if (!text) return commandFailed(FailureKind::kUnreadableFile, text.error().text);
    return runConfig(*text, args);
  }
  if (first == "-configJSON" && !args[1].empty()) {
    auto decoded = decodeBase64(args[1]);
    if (!decoded) return commandFailed(FailureKind::kBadBase64, decoded.error().text);
    return runConfig(repairUtf8(*decoded), args);
  }
  if (first == "-version") {
    LogUtil::logInfo(kTag, kVersionLine);
    return 0;
  }
  LogUtil::logError(kTag, "Execute CMD failed: not support");
  return -1;
}

}  // namespace

// Returns either a sorted list with at least one entry or nothing, so a caller need not test for
// an empty vector. Items that toSource refuses are skipped.
std::optional<std::vector<SrcEntry>> buildSourceList(const std::optional<std::vector<DynamicItemArg>>& items) {
  if (!items || items->empty()) return std::nullopt;
  std::vector<SrcEntry> entries;
  for (const auto& item : *items)
    if (auto entry = item.toSource()) entries.push_back(std::move(*entry));
  if (entries.empty()) return std::nullopt;
  RecordFill::sortSourcesByType(entries);
  return entries;
}

int execute(const std::vector<std::string>& args) {
  LogUtil::logInfo(kTag, "Execute CMD start with[" + std::string(kVersionLine) + "]: " + listText(args));
  try {
    return runArguments(args);
  } catch (const std::bad_alloc& e) {
    return commandFailed(FailureKind::kOutOfMemory, e.what());
  } catch (const std::exception& e) {
    // What the conversion's modules throw when they cannot go on (a path
    // rule, a thread that cannot start) ends the run here.
    return commandFailed(FailureKind::kUnexpected, e.what());
  }
}

}  // namespace zov::ZovCommand
