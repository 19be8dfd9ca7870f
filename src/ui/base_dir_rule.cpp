/*
 * Turns the running program's location into a base folder by cutting and normalising the path
 * text, and installs that computation as the app-wide rule while the flag set from the system name
 * is on.
 */
#include "ui/base_dir_rule.h"

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "common/app_info.h"
#include "common/log_util.h"

namespace zov::ui {
namespace fs = std::filesystem;
namespace {

// The program sits at the top of the build folder of the project.
constexpr std::string_view kBuildMarker = "/build/";

std::atomic<bool> gIsMac{false};

std::string currentBaseDir() {
  std::error_code ec;
  const std::string cwd = fs::current_path(ec).string();
  // Without a Qt application object the location stays empty, and the result falls back to the
  // working folder.
  const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  if (program.isEmpty()) LogUtil::trace("ToolUI", "the program's location is unknown");
  return baseDirFromLocation(program.toStdString(), kBuildMarker, cwd);
}

}  // namespace

std::string baseDirFromLocation(std::string_view location, std::string_view buildMarker, std::string_view workingDir) {
  std::string path(location);
  // "/w/zov/build/bin/t" becomes "/w/zov"; an empty marker would match at 0 and erase the path.
  if (auto at = path.find(buildMarker); !buildMarker.empty() && at != std::string::npos) path.resize(at);
  // The 4 keeps ".app" itself: "/A/T.app/Contents/MacOS/T" gives "/A/T.app".
  if (auto at = path.find(".app"); at != std::string::npos) path.resize(at + 4);
  fs::path full = fs::path(path).is_absolute() ? fs::path(path) : fs::path(workingDir) / path;
  std::string text = full.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void applyOsFlag(std::string_view osName) {
  if (osName.empty()) return;
  if (osName.find("mac") != std::string_view::npos) gIsMac = true;
  else if (osName.find("windows") != std::string_view::npos) gIsMac = false;
  setAppBaseDirRule(gIsMac ? &currentBaseDir : nullptr);
}

bool isMac() { return gIsMac.load(); }

}  // namespace zov::ui
