// ToolUI: the desktop window. A vertical box of rows (settings, fps,
// bitrate, alpha scale, resource type, the five input sections with the two
// dynamic-item editors, "create ZOV" with its status, the log area). It reads
// its controls once per click into a WindowSnapshot, converts the input or each
// file of a batch folder on a background thread through its EngineStarter
// and changes its controls only on the UI thread, in the order changes are posted.
#pragma once

#include <QWidget>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/batch_conversion.h"
#include "ui/desktop.h"
#include "ui/engine_starter.h"
#include "ui/input_panel.h"
#include "ui/settings_file.h"
#include "ui/window_record.h"
#include "ui/window_snapshot.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zov::ui {

class DynamicItemArea;

struct WindowSeams {
  std::shared_ptr<EngineStarter> engine;  // the real AnimTool when empty
  std::shared_ptr<Desktop> desktop;       // Qt's dialogs and services when empty
};

class ToolUI : public QWidget {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 750;

  explicit ToolUI(WindowSeams seams = {});
  ~ToolUI() override;

  // Titles the window, sizes it 900 x 750 and shows it.
  void start();

  // The controls, for the parts of the window built elsewhere and for tests.
  struct Controls {
    QSpinBox* fpsSpinner = nullptr;
    QComboBox* alphaScaleCombo = nullptr;
    QLineEdit* framesPathField = nullptr;
    QPushButton* createButton = nullptr;
    QPlainTextEdit* logArea = nullptr;
    QLineEdit* audioPathField = nullptr;
    QWidget* audioGroup = nullptr;
    QLabel* audioToggle = nullptr;
    QWidget* settingsRow = nullptr;
    QCheckBox* compatibilityCheckBox = nullptr;
    QLabel* hdrLabel = nullptr;
    QComboBox* hdrCombo = nullptr;
    QLabel* hdrHelpLabel = nullptr;
    QLabel* hdrTooltip = nullptr;
    QWidget* fpsRow = nullptr;
    QWidget* alphaScaleRow = nullptr;
    QWidget* bitrateRow = nullptr;
    QLineEdit* bitrateField = nullptr;
    QLineEdit* crfField = nullptr;  // holds the crf text; never placed in the window
    QLabel* statusLabel = nullptr;
    QWidget* pngItemArea = nullptr;  // the container the PNG item editor fills
    QButtonGroup* resourceGroup = nullptr;
    std::array<QRadioButton*, 5> radios{};  // "png" to "lottie", by InputType::slot
    std::array<QWidget*, 5> sections{};     // one per type, by InputType::slot
  };
  const Controls& controls() const { return c_; }

  SVGA2ZovUI& svgaPanel() { return svgaPanel_; }
  WebpInputPanel& webpPanel() { return webpPanel_; }
  QazInputPanel& qazPanel() { return qazPanel_; }
  LottieInputPanel& lottiePanel() { return lottiePanel_; }
  // The panel of a type number from 2 to 5.
  InputPanel& panelOf(std::int32_t type);
  // The dynamic-item editors of the PNG section and of the SVGA panel.
  DynamicItemArea& pngItems() { return *pngItems_; }
  DynamicItemArea& svgaItems() { return *svgaItems_; }

  Desktop& desktop() { return *desktop_; }

  // UI thread: the selected type's rows, sections and HDR choice.
  void updateSections();
  void setShown(QWidget* node, bool shown);
  ResourceType selectedType() const;
  void selectType(std::int32_t type);

  // UI thread: every control's value, the selected type's item rows included.
  WindowSnapshot readControls() const;

  // Any thread: runs change on the UI thread after every change posted before it.
  void post(std::function<void()> change);
  // Any thread: posts a modal warning alert and returns at once.
  void showAlert(const std::string& message, const std::string& title);
  // Any thread: posts the status "Start to convert file: " + the file's last path element.
  void showConvertingFile(const std::string& file);
  // Any thread: posts the final button and status change; on success a click
  // on "open output" opens folder.
  void finishConvert(bool success, const std::string& folder);
  // Any thread: posts the progress text.
  void showProgress(float fraction);
  // Any thread: posts the opening of the folder in the file browser.
  void openOutputDir(const std::string& folder);
  // Any thread: appends one finished log line to the log area (posted); the
  // log sink prints it.
  void appendLogLine(const std::string& line);

  // The folder a chooser opens in for a path field's text, or nothing (after
  // the alert "File path does not exist.") when the text names nothing.
  std::optional<std::string> chooserStartFolder(const std::string& fieldText);

  // Conversion thread: fills a record from the snapshot and starts the engine.
  bool convert(const WindowSnapshot& snapshot, const std::optional<std::string>& path, bool openWhenDone);

  // The batch loop's busy flag under the window lock: set before each file,
  // cleared by the file's listener, which says whether the file was delivered.
  BatchGate& batchGate() { return batchGate_; }
  void releaseBusy(bool delivered) { batchGate_.release(delivered); }

  // Any thread: the settings written after a successful conversion; the
  // reason, naming the file, when it cannot be written.
  Status saveSettings(const CommonArg& record);

  // After the event loop: waits for every run and conversion still under way.
  void waitForRuns();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeFields();
  void nameControls();
  void buildLayout();
  void placeItemAreas();
  QWidget* buildSettingsRow();
  QWidget* buildValueRow(QWidget* row, int gap, const std::string& label, QWidget* control, const std::string& note);
  QWidget* buildFpsRow();
  QWidget* buildBitrateRow();
  QWidget* buildAlphaScaleRow();
  QWidget* buildResourceRow();
  QWidget* buildPngSection();
  QGridLayout* buildPathRow(QWidget* row, const std::string& label, QWidget* box, QLineEdit* field,
                            const char* chooseName, void (ToolUI::*choose)());
  QWidget* buildFramesPathRow();
  QWidget* buildAudioRow();
  QWidget* buildSvgaSection();
  QWidget* buildPanelSection(ResourceType type);
  QWidget* buildCreateRow();
  QWidget* buildLogArea();
  void loadSettings();
  void applySettings(const CommonArg& record);

  void toggleAudioRow();
  void showTooltip();
  void hideTooltip();
  void choosePath(InputPanel& panel);
  void chooseFramesFolder();
  void chooseAudioFile();
  std::optional<std::string> chooseMaskFolder();
  void onCreateClicked();
  void runConversion(const WindowSnapshot& snapshot);
  bool checkSelectedPath(const WindowSnapshot& snapshot);
  bool runBatch(const WindowSnapshot& snapshot);
  void finishBatch(const BatchResult& result, const std::vector<std::string>& files);
  std::optional<SrcEntry> itemSource(const ItemRowValues& row, std::int32_t type, const std::string& svgaPath);
  void setStatus(const std::string& text, const QColor* colour);

  Controls c_;
  SVGA2ZovUI svgaPanel_;
  WebpInputPanel webpPanel_;
  QazInputPanel qazPanel_;
  LottieInputPanel lottiePanel_{"lottie:"};
  const std::array<InputPanel*, kPanelCount> panels_{&svgaPanel_, &webpPanel_, &qazPanel_, &lottiePanel_};
  std::shared_ptr<EngineStarter> engine_;
  std::shared_ptr<Desktop> desktop_;
  DynamicItemArea* pngItems_ = nullptr;  // owned by its container, as every widget of the window
  DynamicItemArea* svgaItems_ = nullptr;
  SettingsFile settings_;
  std::optional<std::string> openTarget_;  // the folder "open output" opens
  BatchGate batchGate_;

  struct Run {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex runsMutex_;
  std::list<Run> runs_;
};

}  // namespace zov::ui
