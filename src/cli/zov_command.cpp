#include "cli/zov_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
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
#include "common/work_area.h"
#include "engine/anim_tool.h"
#include "engine/frame_packer.h"
#include "engine/get_mask_frame.h"

namespace zov::ZovCommand {
namespace {

constexpr std::string_view kTag = "ZovCommand";

// What went wrong in the guarded part of execute; with the message it makes
// the description that the failure line shows ("BadJson: ...").
enum class FailureKind { kMissingValue, kUnreadableFile, kBadBase64, kBadJson, kBadCommand };

std::string_view kindText(FailureKind kind) {
  switch (kind) {
    case FailureKind::kMissingValue: return "MissingValue";
    case FailureKind::kUnreadableFile: return "UnreadableFile";
    case FailureKind::kBadBase64: return "BadBase64";
    case FailureKind::kBadJson: return "BadJson";
    case FailureKind::kBadCommand: return "BadCommand";
  }
  return "Failure";
}

struct CommandFailure : std::runtime_error {
  CommandFailure(FailureKind failure, const std::string& message)
      : std::runtime_error(message), kind(kindText(failure)) {}
  std::string kind;
};

// A command is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxCommandBytes = 16u << 20;

// A file, or a pipe ("-configPath /dev/stdin" behind "|"), held to the same bound.
std::string readCommandFile(const std::string& path) {
  auto opened = openFileOrPipe(path);
  if (!opened) throw CommandFailure(FailureKind::kUnreadableFile, opened.error().text);
  auto bytes = readOpenedFile(*opened, path, kMaxCommandBytes);
  if (!bytes) throw CommandFailure(FailureKind::kUnreadableFile, bytes.error().text);
  return repairUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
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
  nlohmann::json document;
  try {
    document = JsonUtil::parseStrict(text);
  } catch (const std::bad_alloc&) {
    throw;  // not the command's fault: reported as the lack of memory it is
  } catch (const std::exception& e) {
    throw CommandFailure(FailureKind::kBadJson, e.what());
  }
  if (!document.is_object()) throw CommandFailure(FailureKind::kBadJson, "the command is not a JSON object");
  std::optional<CommandArg> cmd;
  try {
    cmd = CommandArg::parse(document);
  } catch (const BadCommandError& e) {
    throw CommandFailure(FailureKind::kBadCommand, e.what());
  }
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

}  // namespace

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
    const std::string first = args.empty() ? "" : args[0];
    if ((first == "-configPath" || first == "-configJSON") && args.size() < 2)
      throw CommandFailure(FailureKind::kMissingValue, first + " needs a value after it");
    if (first == "-configPath" && !args[1].empty()) return runConfig(readCommandFile(args[1]), args);
    if (first == "-configJSON" && !args[1].empty()) {
      auto decoded = decodeBase64(args[1]);
      if (!decoded) throw CommandFailure(FailureKind::kBadBase64, decoded.error().text);
      return runConfig(repairUtf8(*decoded), args);
    }
    if (first == "-version") {
      LogUtil::logInfo(kTag, kVersionLine);
      return 0;
    }
    LogUtil::logError(kTag, "Execute CMD failed: not support");
    return -1;
  } catch (const CommandFailure& e) {
    std::fprintf(stderr, "%s: %s\n", e.kind.c_str(), e.what());
    LogUtil::logError(kTag, "Execute CMD failed: " + e.kind + ": " + e.what());
  } catch (const std::bad_alloc& e) {
    std::fprintf(stderr, "OutOfMemory: %s\n", e.what());
    LogUtil::logError(kTag, std::string("Execute CMD failed: OutOfMemory: ") + e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "UnexpectedError: %s\n", e.what());
    LogUtil::logError(kTag, std::string("Execute CMD failed: UnexpectedError: ") + e.what());
  }
  // An error that left a reader or the start of the conversion: its work files
  // stay for the user, as after any failed run.
  WorkArea::keep();
  return -1;
}

}  // namespace zov::ZovCommand
