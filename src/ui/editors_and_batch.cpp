#include "ui/editors_and_batch.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "common/common_arg.h"
#include "common/log_util.h"
#include "common/path_text.h"
#include "ui/batch_conversion.h"
#include "ui/dynamic_item_area.h"
#include "ui/tool_ui.h"

namespace zov::ui {
namespace {

constexpr std::string_view kTag = "ToolUI";
constexpr const char* kAreaNames[] = {"zuxxPanel", "svgaItemEditor"};

bool isPanelType(std::int32_t type) { return type >= kResSvga && type <= kResLottie; }

// The PNG frames path is always a folder; a panel's path is one in batch mode only.
bool checkSelectedPath(ToolUI& ui, const WindowSnapshot& s) {
  if (s.resourceType != kResPng && !isPanelType(s.resourceType)) return true;
  const bool png = s.resourceType == kResPng;
  const std::string& path = png ? s.framesPath : s.panelOf(s.resourceType).pathText;
  const auto alert = checkInputPath(path, png || s.panelOf(s.resourceType).batch);
  if (alert) ui.showAlert(alert->message, alert->title);
  return !alert;
}

// The batch ends with one final status: "open output" only when every file was delivered.
void finishBatch(ToolUI& ui, const BatchResult& result, const std::vector<std::string>& files) {
  const std::size_t tried = static_cast<std::size_t>(result.delivered + result.failed);
  if (result.stopped) {
    LogUtil::logError(kTag, "batch ended: the conversion of " + lastElement(files[tried]) +
                                " did not start, so the files after it were not converted");
  } else if (result.failed > 0) {
    LogUtil::logError(kTag, "batch ended: " + std::to_string(result.delivered) + " of " + std::to_string(files.size()) +
                                " files delivered");
  }
  if (!result.everyFileDelivered()) {
    ui.finishConvert(false, "");
    return;
  }
  // Every file of a batch delivers into the "output" folder beside it, inside the batch folder.
  const std::string output = withSlash(parentPath(absolutePath(files.back()))) + "output/";
  ui.finishConvert(true, output);
  ui.openOutputDir(output);
}

bool runBatch(ToolUI& ui, const WindowSnapshot& s, const ConvertOne& convertOne) {
  if (!isPanelType(s.resourceType) || !s.panelOf(s.resourceType).batch) return false;
  const auto files = listBatchEntries(s.panelOf(s.resourceType).pathText, batchSuffix(s.resourceType));
  if (!files || files->empty()) return false;
  auto announce = [&ui](const std::string& file) {
    LogUtil::logInfo(kTag, "Convert file : " + lastElement(file));
    ui.showConvertingFile(file);
  };
  // The batch shows the final status itself, after the last file.
  auto convert = [&convertOne](const std::string& file, bool) {
    return convertOne(file, false) ? FileStart::kStarted : FileStart::kStopped;
  };
  const BatchSteps steps{announce, convert};
  finishBatch(ui, convertFiles(*files, ui.batchGate(), steps), *files);
  return true;
}

std::optional<SrcEntry> itemSource(ToolUI& ui, const ItemRowValues& row, std::int32_t type,
                                   const std::string& svgaPath) {
  const ItemAreaKind kind = type == kResSvga ? ItemAreaKind::kSvga : ItemAreaKind::kPng;
  return makeSource(kind, row, svgaPath, [&ui](std::string_view tag, const std::string& message) {
    LogUtil::logError(tag, message);
    ui.showAlert(message, "Error");
  });
}

// A PNG row's mask folder: the chooser opens where the frames path points.
std::optional<std::string> chooseMaskFolder(ToolUI& ui) {
  const auto start = ui.chooserStartFolder(ui.controls().framesPathField->text().toStdString());
  if (!start) return std::nullopt;
  return ui.desktop().chooseFolder(nullptr, *start);
}

DynamicItemArea* placeArea(DynamicItemArea* area, QWidget* container, const char* name) {
  area->setObjectName(name);
  container->layout()->addWidget(area);
  return area;
}

}  // namespace

void installEditorsAndBatch(ToolUI& ui) {
  // Names by type ("svgaPathField", "svgaBatchCheckBox", ...), by which tests and the smoke run find them.
  for (std::int32_t type = kResSvga; type <= kResLottie; ++type) {
    const QString name = ui.controls().radios[static_cast<std::size_t>(type - 1)]->text();
    ui.panelOf(type).pathField()->setObjectName(name + "PathField");
    ui.panelOf(type).batchCheckBox()->setObjectName(name + "BatchCheckBox");
  }
  DynamicItemArea* png =
      placeArea(new ZuxxUI([&ui] { return chooseMaskFolder(ui); }), ui.controls().pngItemArea, kAreaNames[0]);
  DynamicItemArea* svga = placeArea(new DynamicItemArea(ItemAreaKind::kSvga), ui.svgaPanel().itemArea(), kAreaNames[1]);
  WindowExtensions extensions;
  extensions.readItemRows = [png, svga](std::int32_t type) { return (type == kResSvga ? svga : png)->rowValues(); };
  extensions.itemSource = [&ui](const ItemRowValues& row, std::int32_t type, const std::string& svgaPath) {
    return itemSource(ui, row, type, svgaPath);
  };
  extensions.checkInputPath = [&ui](const WindowSnapshot& s) { return checkSelectedPath(ui, s); };
  extensions.runBatch = [&ui](const WindowSnapshot& s, const ConvertOne& convertOne) {
    return runBatch(ui, s, convertOne);
  };
  ui.setExtensions(std::move(extensions));
}

DynamicItemArea* itemAreaOf(ToolUI& ui, std::int32_t type) {
  if (type != kResPng && type != kResSvga) return nullptr;
  // The areas carry no meta-object of their own: found by name, checked by type.
  return dynamic_cast<DynamicItemArea*>(ui.findChild<QWidget*>(kAreaNames[type == kResSvga ? 1 : 0]));
}

}  // namespace zov::ui
