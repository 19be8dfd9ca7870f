// The window on its real widgets, offscreen: layout and sections, what a
// click hands the engine, the listener's delivery and the settings file.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "common/log_util.h"
#include "support/test_support.h"
#include "ui/dynamic_item_area.h"
#include "ui_test_support.h"

namespace zov::ui::test {
namespace {
namespace fs = std::filesystem;

// What is shown for each selected type: the section, then the single controls.
struct ShownCase {
  // Counted from 1, so sections and radios are indexed with type - 1.
  int type;
  bool compatibility, hdr, fps, alphaScale, bitrate;
};

class ToolUiLayout : public WindowTest {};

TEST_F(ToolUiLayout, OpensTitledAtItsSizeWithTheDefaultsOfAFirstStart) {
  openWindow();
  EXPECT_EQ(ui_->windowTitle().toStdString(), "ZOV Tool 2.1.0(Vedid1020)");
  EXPECT_EQ(ui_->size(), QSize(900, 750));
  const auto& c = ui_->controls();
  EXPECT_TRUE(fs::exists(desktop_->settings));  // created empty
  EXPECT_EQ(c.fpsSpinner->value(), 25);
  EXPECT_EQ(c.bitrateField->text(), "1000");
  EXPECT_EQ(c.crfField->text(), "29");
  // The field is filled even while it is hidden; its value still goes into the record on a click.
  EXPECT_FALSE(c.crfField->isVisible());
  EXPECT_TRUE(c.radios[0]->isChecked());
  EXPECT_FALSE(ui_->svgaPanel().isBatch());
  EXPECT_EQ(c.alphaScaleCombo->currentText(), "0.5");
  // The captions of different rows must share one fixed size, which keeps the controls to their
  // right in one column.
  for (const char* label : {"fps", "bitrate", "alpha scale", "resource", "frames path", "audio(mp3)"}) {
    const auto labels = ui_->findChildren<QLabel*>();
    auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == label; });
    ASSERT_NE(it, labels.end()) << label;
    EXPECT_EQ((*it)->size(), QSize(100, 20)) << label;
  }
}

TEST_F(ToolUiLayout, EachTypeShowsItsSectionAndRows) {
  openWindow();
  const auto& c = ui_->controls();
  // Type 1 is selected when the window opens, so it comes last: clicked first it would change
  // nothing, while here it proves that its rows return after being hidden.
  const ShownCase cases[] = {{2, true, true, false, false, true},
                             {3, false, false, false, false, false},
                             {4, false, false, false, false, false},
                             {5, false, false, false, false, false},
                             {1, true, false, true, true, true}};
  for (const ShownCase& s : cases) {
    click(c.radios[static_cast<std::size_t>(s.type - 1)]);
    // Goes through all five sections, so a section left open from the type before is caught too.
    for (int t = 1; t <= 5; ++t)
      EXPECT_EQ(c.sections[static_cast<std::size_t>(t - 1)]->isVisible(), t == s.type) << s.type;
    EXPECT_EQ(c.compatibilityCheckBox->isVisible(), s.compatibility) << s.type;
    EXPECT_EQ(c.hdrCombo->isVisible(), s.hdr) << s.type;
    EXPECT_EQ(c.hdrLabel->isVisible(), s.hdr) << s.type;
    EXPECT_EQ(c.hdrHelpLabel->isVisible(), s.hdr) << s.type;
    EXPECT_EQ(c.fpsRow->isVisible(), s.fps) << s.type;
    EXPECT_EQ(c.alphaScaleRow->isVisible(), s.alphaScale) << s.type;
    EXPECT_EQ(c.bitrateRow->isVisible(), s.bitrate) << s.type;
    EXPECT_TRUE(c.settingsRow->isVisible());
  }
}

// Index 3 is the factor 1.8. Clicking the selected type again must leave it alone, while going to
// another type and back resets it to 1.0.
TEST_F(ToolUiLayout, HdrFactorReturnsToOneOnATypeChangeOnly) {
  openWindow();
  const auto& c = ui_->controls();
  click(c.radios[1]);
  c.hdrCombo->setCurrentIndex(3);
  click(c.radios[1]);  // already selected: nothing runs
  EXPECT_EQ(c.hdrCombo->currentText(), "1.8");
  click(c.radios[0]);
  click(c.radios[1]);
  EXPECT_EQ(c.hdrCombo->currentText(), "1.0");
}

TEST_F(ToolUiLayout, PlusOpensTheAudioRowAndKeepsItsText) {
  openWindow();
  const auto& c = ui_->controls();
  EXPECT_FALSE(c.audioGroup->isVisible());
  EXPECT_EQ(c.audioToggle->text(), "+");
  click(c.audioToggle);
  EXPECT_TRUE(c.audioGroup->isVisible());
  EXPECT_EQ(c.audioToggle->text(), "x");
  c.audioPathField->setText("/music.mp3");
  // The toggle answers to any mouse button, so a right click closes the row here.
  QTest::mouseClick(c.audioToggle, Qt::RightButton);
  EXPECT_FALSE(c.audioGroup->isVisible());
  EXPECT_EQ(c.audioToggle->text(), "+");
  click(c.audioToggle);
  EXPECT_EQ(c.audioPathField->text(), "/music.mp3");
}

TEST_F(ToolUiLayout, HelpTextShowsAtOnceBelowTheQuestionMark) {
  openWindow();
  const auto& c = ui_->controls();
  click(c.radios[1]);
  // The events are sent by hand, so the test does not depend on where a real pointer is. There is
  // no wait before the visibility check: a tooltip with a delay would fail it.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(c.hdrHelpLabel, &enter);
  ASSERT_TRUE(c.hdrTooltip->isVisible());
  // The tooltip's corner sits half the label's width to the right and 10 pixels below its bottom
  // edge. For a label of 20 by 20 that would be the point (10, 30) inside the label.
  const QPoint corner = c.hdrHelpLabel->mapToGlobal(QPoint(c.hdrHelpLabel->width() / 2, c.hdrHelpLabel->height() + 10));
  EXPECT_EQ(c.hdrTooltip->pos(), corner);
  EXPECT_TRUE(c.hdrTooltip->text().contains("高清模式"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(c.hdrHelpLabel, &leave);
  EXPECT_FALSE(c.hdrTooltip->isVisible());
}

TEST_F(ToolUiLayout, LogLinesFromAnyThreadReachTheLogArea) {
  openWindow();
  // Logging from another thread and joining it first means that all three lines were written
  // before the window's thread handles any of them.
  std::thread([] {
    LogUtil::logInfo("AnimTool", "one");
    LogUtil::logError("AnimTool", "two");
    LogUtil::logWarning("AnimTool", "three\nlines");
  }).join();
  // "lines" ends the last message, so seeing it means the earlier ones are there too. The full
  // comparison below then checks their order, the level marks and the line break kept inside a
  // message.
  ASSERT_TRUE(waitFor([&] { return ui_->controls().logArea->toPlainText().contains("lines"); }));
  EXPECT_EQ(ui_->controls().logArea->toPlainText().toStdString(),
            "[AnimTool]:one\n[AnimTool]:Error:two\n[AnimTool]:Warning:three\nlines\n");
}

// ---- choosers ----

class Choosers : public WindowTest {};

// The chooser starts at the folder the field names, at the parent when it names a file, and at the
// working folder when the text is blank. A path that does not exist gives an alert and no chooser.
TEST_F(Choosers, StartFolderFollowsTheFieldText) {
  openWindow();
  const std::string file = dir_ + "/a.svga";
  zov::test::writeFile(file, "x");
  InputPanel& panel = ui_->svgaPanel();
  // Found through the path field's parent, because the button has to be the one in this panel's
  // row.
  QPushButton* choose = panel.pathField()->parentWidget()->findChild<QPushButton*>();
  struct Case {
    std::string text;
    bool batch;
    std::string start;  // "" when the alert shows instead
  };
  // Blank text counts as no path, but other text is not trimmed: a leading blank before an
  // existing folder makes it a path that does not exist.
  const Case cases[] = {{"   ", false, fs::current_path().string()},
                        {"", true, fs::current_path().string()},
                        {file, true, dir_},
                        {dir_, false, dir_},
                        {" " + dir_, false, ""},
                        {"/no/such/path", false, ""}};
  for (const Case& c : cases) {
    // Emptied for each case so that the counts below speak about one click.
    desktop_->choosers.clear();
    desktop_->alerts.clear();
    panel.setBatch(c.batch);
    panel.setPathText(c.text);
    desktop_->nextPick = std::nullopt;  // cancelled: the field keeps its text
    click(choose);
    // Gives an alert that is shown later time to arrive before the counts are checked.
    QTest::qWait(20);
    if (c.start.empty()) {
      EXPECT_TRUE(desktop_->choosers.empty()) << c.text;
      ASSERT_EQ(desktop_->alerts.size(), 1u) << c.text;
      EXPECT_EQ(desktop_->alerts[0], std::make_pair(std::string("File path does not exist."), std::string("Error")));
    } else {
      ASSERT_EQ(desktop_->choosers.size(), 1u) << c.text;
      EXPECT_EQ(desktop_->choosers[0].start, c.start) << c.text;
      // Folder or file mode follows the batch tick, not what the text names: a file path in batch
      // mode still opens a folder chooser.
      EXPECT_EQ(desktop_->choosers[0].folder, c.batch) << c.text;
      EXPECT_FALSE(desktop_->choosers[0].owned);
    }
    EXPECT_EQ(panel.pathText(), c.text);
  }
}

// The audio field plays no part in the start folder. The first click alerts because the frames
// path is missing, although the audio field names an existing folder; the second works once the
// frames path exists.
TEST_F(Choosers, AudioChooserStartsFromTheFramesFolderAndWritesThePick) {
  openWindow();
  const auto& c = ui_->controls();
  click(c.audioToggle);
  c.framesPathField->setText(QString::fromStdString(dir_ + "/missing"));
  c.audioPathField->setText(QString::fromStdString(dir_));
  QPushButton* choose = ui_->findChild<QPushButton*>("audioChooseButton");
  click(choose);
  QTest::qWait(20);
  EXPECT_TRUE(desktop_->choosers.empty());
  EXPECT_EQ(desktop_->alerts.size(), 1u);
  c.framesPathField->setText(QString::fromStdString(dir_));
  desktop_->nextPick = "/picked/song.mp3";
  click(choose);
  ASSERT_EQ(desktop_->choosers.size(), 1u);
  EXPECT_EQ(desktop_->choosers[0].start, dir_);
  EXPECT_FALSE(desktop_->choosers[0].folder);
  // Recorded as owned, in contrast to the choosers of the input panels.
  EXPECT_TRUE(desktop_->choosers[0].owned);
  EXPECT_EQ(c.audioPathField->text(), "/picked/song.mp3");
}

TEST_F(Choosers, BatchTickKeepsTheFieldText) {
  openWindow();
  InputPanel& panel = ui_->webpPanel();
  panel.setPathText("/some/a.webp");
  // Shows the WebP section, so that the click on its batch box lands on a visible widget.
  click(ui_->controls().radios[2]);
  click(panel.batchCheckBox());
  EXPECT_TRUE(panel.isBatch());
  EXPECT_EQ(panel.pathText(), "/some/a.webp");
}

// ---- a click on "create ZOV" ----

class CreateRun : public WindowTest {
 protected:
  // A PNG input folder with the window pointed at it.
  std::string pngInput() {
    // The folder's name matters: the product of such a run is called "frames.mp4".
    const std::string frames = dir_ + "/frames";
    fs::create_directories(frames);
    ui_->controls().framesPathField->setText(QString::fromStdString(frames));
    return frames;
  }
  // Clicks "create ZOV" and waits for the engine to be asked.
  void create(std::size_t expectedRuns = 1) {
    // The count covers the whole test, so a second run passes 2. A failed wait leaves this helper
    // only, and the test itself goes on.
    click(ui_->controls().createButton);
    ASSERT_TRUE(waitFor([&] { return engine_->startCount() >= expectedRuns; }));
  }
  // The product the engine would leave in the work area.
  static void makeProduct(const CommonArg& arg) {
    // Call it before onComplete, since the window copies the product as part of handling the end
    // of the run.
    fs::create_directories(arg.getWorkOutputDir());
    zov::test::writeFile(arg.getFinalFilePath(), "video");
  }
  QColor statusColour() const { return ui_->controls().statusLabel->palette().color(QPalette::WindowText); }
  bool buttonEnabled() const { return ui_->controls().createButton->isEnabled(); }
};

// Changes the controls away from their defaults where it can, so that a value that is not copied
// shows up in the record.
TEST_F(CreateRun, ClickFillsTheRecordFromTheControls) {
  openWindow();
  const auto& c = ui_->controls();
  const std::string frames = pngInput();
  c.fpsSpinner->setValue(30);
  // Index 1 is the scale 1.0; a first start has index 0, "0.5".
  c.alphaScaleCombo->setCurrentIndex(1);
  c.compatibilityCheckBox->setChecked(false);
  c.bitrateField->setText("800");
  click(c.audioToggle);
  c.audioPathField->setText("/m.mp3");
  create();
  const auto arg = engine_->arg(0);
  EXPECT_EQ(arg->resMediaType, 1);
  EXPECT_EQ(arg->fps, 30);
  EXPECT_EQ(arg->scale, 1.0f);
  EXPECT_FALSE(arg->compatibilityMode);
  EXPECT_EQ(arg->bitrate, 800);
  EXPECT_EQ(arg->crf, 29);
  EXPECT_EQ(arg->inputPngDirPath, frames);
  EXPECT_TRUE(arg->needAudio);
  EXPECT_EQ(arg->audioPath, "/m.mp3");
  EXPECT_FALSE(arg->enableH265);
  // The crf value 29 is copied although its use is switched off; the two travel separately.
  EXPECT_FALSE(arg->enableCrf);
  EXPECT_FALSE(arg->qazOutput);
  EXPECT_EQ(arg->hdrScaleFactor, 1.0f);
  EXPECT_EQ(arg->ffmpegCmd, "./mac/ffmpeg");  // the build folder's tool folder, the tests' working folder
  // The fake engine has not reported an end, so the run is still open and the button must stay
  // disabled.
  EXPECT_FALSE(buttonEnabled());
  ASSERT_TRUE(waitFor([&] { return c.logArea->toPlainText().contains("CommonArg{"); }));
  const std::string log = c.logArea->toPlainText().toStdString();
  // rfind with position 0 can match only at the start, so this demands that the version line is
  // the first line of the log.
  EXPECT_EQ(log.rfind("[ToolUI]:ZOV Tool 2.1.0(Vedid1020)\n", 0), 0u) << log;
  EXPECT_NE(log.find("\n[ToolUI]:CommonArg{"), std::string::npos);
}

// Runs Lottie and then SVGA in one window. Each must take the path from its own panel, and only
// the Lottie record asks for qaz output.
TEST_F(CreateRun, PanelTypesTakeTheirPanelAndTheConverterRoad) {
  openWindow();
  const auto& c = ui_->controls();
  pngInput();
  c.fpsSpinner->setValue(12);  // copied for every type, also while hidden
  click(c.radios[4]);
  // The run converts only paths that name files.
  zov::test::writeFile(dir_ + "/a.json", "{}");
  zov::test::writeFile(dir_ + "/gift.svga", "x");
  ui_->lottiePanel().setPathText(dir_ + "/a.json");
  create();
  auto arg = engine_->arg(0);
  EXPECT_EQ(arg->resMediaType, 5);
  EXPECT_EQ(arg->lottieFilePath, dir_ + "/a.json");
  EXPECT_TRUE(arg->qazOutput);
  EXPECT_EQ(arg->fps, 12);
  EXPECT_FALSE(arg->needAudio);
  // Ends the first run. Without it the button would stay disabled and the second create would
  // never reach the engine.
  engine_->listener(0)->onError();
  ASSERT_TRUE(waitFor([&] { return buttonEnabled(); }));
  click(c.radios[1]);
  ui_->svgaPanel().setPathText(dir_ + "/gift.svga");
  // Index 2 is the factor 1.5. It is set after the type change, which would have reset it.
  c.hdrCombo->setCurrentIndex(2);
  create(2);
  arg = engine_->arg(1);
  EXPECT_EQ(arg->resMediaType, 2);
  EXPECT_EQ(arg->svgaFilePath, dir_ + "/gift.svga");
  EXPECT_EQ(arg->hdrScaleFactor, 1.5f);
  EXPECT_FALSE(arg->qazOutput);
}

TEST_F(CreateRun, ItemRowsBecomeSourcesImagesFirst) {
  openWindow();
  pngInput();
  ui_->svgaItems().addRow();  // another type's rows stay out of the record
  for (const char* tag : {"t", "a", "b"}) {
    click(ui_->pngItems().addButton());
    auto& row = static_cast<ZuxxSourceRow&>(*ui_->pngItems().rows().back());
    row.tagField()->setText(tag);
    desktop_->nextPick = dir_;
    click(row.chooseButton());
  }
  // Turned into a text row after all three were added, so the order t, a, b must become a, b, t.
  ui_->pngItems().rows()[0]->typeCombo()->setCurrentIndex(1);
  create();
  const auto arg = engine_->arg(0);
  EXPECT_TRUE(arg->isZuxx);
  ASSERT_EQ(arg->srcList.items.size(), 3u);
  EXPECT_EQ(arg->srcList.items[0].srcTag, "a");
  EXPECT_EQ(arg->srcList.items[1].srcTag, "b");
  EXPECT_EQ(arg->srcList.items[2].srcTag, "t");
}

// Three causes in turn: a bitrate that does not read, a row without a mask folder and a missing
// input path. None may reach the engine or touch the status, and each must give the button back
// for the next try.
TEST_F(CreateRun, EveryEarlyStopEnablesTheButtonAgain) {
  openWindow();
  const auto& c = ui_->controls();
  pngInput();
  // The trailing blank is the error: the bitrate text is not trimmed before it is read.
  c.bitrateField->setText("1000 ");
  click(c.createButton);
  // Checked right after the click: the button goes off at once, and the checks that may stop the
  // run come later.
  EXPECT_FALSE(buttonEnabled());
  ASSERT_TRUE(waitFor([&] { return buttonEnabled(); }));
  EXPECT_TRUE(c.logArea->toPlainText().contains("[ToolUI]:Error:bitrate format error 1000 "));
  c.bitrateField->setText("1000");

  ui_->pngItems().addRow();  // no mask folder picked: the row makes no entry
  click(c.createButton);
  ASSERT_TRUE(waitFor([&] { return buttonEnabled(); }));
  // Exactly one alert so far, which also shows that the bad bitrate went to the log without one.
  ASSERT_EQ(desktop_->alerts.size(), 1u);
  EXPECT_EQ(desktop_->alerts[0].first, "id:1 mask path is empty");

  // The row without a folder has to go first, or it would stop this run too.
  ui_->pngItems().removeRow(*ui_->pngItems().rows()[0]);
  c.framesPathField->setText(QString::fromStdString(dir_ + "/missing"));  // the path check refuses
  click(c.createButton);
  ASSERT_TRUE(waitFor([&] { return buttonEnabled(); }));
  ASSERT_EQ(desktop_->alerts.size(), 2u);
  EXPECT_EQ(desktop_->alerts[1].first, "Batch processing, the path must be a directory.");
  EXPECT_EQ(engine_->startCount(), 0u);
  EXPECT_EQ(status(), "");
}

TEST_F(CreateRun, DoubleClickStartsOneRun) {
  openWindow();
  pngInput();
  // A double click presses the button twice and another click follows, so three presses may lead
  // to one start only.
  QTest::mouseDClick(ui_->controls().createButton, Qt::LeftButton);
  click(ui_->controls().createButton);
  ASSERT_TRUE(waitFor([&] { return engine_->startCount() >= 1; }));
  // Leaves time for a second start that must not come; checking at once could miss a late one.
  QTest::qWait(100);
  EXPECT_EQ(engine_->startCount(), 1u);
}

TEST_F(CreateRun, ProgressFromAWorkerArrivesInOrderAndEndsWithOpenOutput) {
  openWindow();
  const std::string frames = pngInput();
  create();
  const auto arg = engine_->arg(0);
  const auto listener = engine_->listener(0);
  // Reports come from a foreign thread, as in a real conversion, so the window has to carry them
  // over to its own.
  std::thread([&] { listener->onProgress(0.5f); }).join();
  ASSERT_TRUE(waitFor([&] { return status() == "50%"; }));
  makeProduct(*arg);
  // Every report is posted before the window handles any of them: the last one must win.
  std::thread([&] {
    listener->onProgress(0.75f);
    listener->onProgress(1.0f);
    listener->onComplete();
  }).join();
  ASSERT_TRUE(waitFor([&] { return status() == "open output"; }));
  // A progress report handled late would overwrite the final text, so the status is read again
  // after a pause.
  QTest::qWait(50);
  EXPECT_EQ(status(), "open output");
  EXPECT_EQ(statusColour(), QColor(0, 0, 255));
  EXPECT_TRUE(buttonEnabled());
  const std::string product = dir_ + "/output/frames.mp4";
  EXPECT_EQ(zov::test::readFile(product), "video");
  // The work folder goes once the product has been copied out of it.
  EXPECT_FALSE(fs::exists(arg->workRootDir));
  ASSERT_TRUE(waitFor([&] { return desktop_->opened.size() == 1; }));
  EXPECT_EQ(desktop_->opened[0], dir_ + "/output/");
  // The field is changed to show that a click on the status opens the folder of the finished run,
  // not one worked out from the current text.
  ui_->controls().framesPathField->setText("/elsewhere");
  click(ui_->controls().statusLabel);
  ASSERT_TRUE(waitFor([&] { return desktop_->opened.size() == 2; }));
  EXPECT_EQ(desktop_->opened[1], dir_ + "/output/");
  // The record of the run is written to the settings file, so the next window can start from it.
  EXPECT_NE(zov::test::readFile(desktop_->settings).find("inputPngDirPath=" + frames), std::string::npos);
}

TEST_F(CreateRun, EngineFailureShowsCreateErrorInRed) {
  openWindow();
  pngInput();
  create();
  std::thread([&] { engine_->listener(0)->onError(); }).join();
  ASSERT_TRUE(waitFor([&] { return status() == "create error!"; }));
  EXPECT_EQ(statusColour(), QColor(255, 0, 0));
  EXPECT_TRUE(buttonEnabled());
  EXPECT_TRUE(desktop_->opened.empty());
  // After a failure there is no output to show, so clicking the status must do nothing.
  click(ui_->controls().statusLabel);
  QTest::qWait(20);
  EXPECT_TRUE(desktop_->opened.empty());
}

TEST_F(CreateRun, UnwritableSettingsStillConvertAndDeliver) {
  // The folders above the file do not exist, so the settings can be neither read at the start nor
  // written after a run. Neither may stop the delivery.
  desktop_->settings = dir_ + "/no/such/folder/setting.properties";
  openWindow();
  pngInput();
  create();
  makeProduct(*engine_->arg(0));
  engine_->listener(0)->onComplete();
  ASSERT_TRUE(waitFor([&] { return status() == "open output"; }));
  EXPECT_TRUE(fs::exists(dir_ + "/output/frames.mp4"));
  EXPECT_TRUE(buttonEnabled());
  EXPECT_TRUE(ui_->controls().logArea->toPlainText().contains("[ToolUI]:Error:save settings failed: "));
  const QString saveLine = QString::fromStdString("[ToolUI]:Error:save settings failed: " + desktop_->settings +
                                                  " cannot be written: No such file or directory");
  // The line with its full reason must appear once: one failed save, one report.
  EXPECT_EQ(ui_->controls().logArea->toPlainText().count(saveLine), 1);
  EXPECT_EQ(engine_->arg(0)->crf, 29);  // the defaults stand in for the unreadable file
}

TEST_F(CreateRun, SettingsPathThatIsAFolderIsReportedAtTheStart) {
  desktop_->settings = dir_ + "/setting.properties";
  // A folder at the settings path makes the reading fail even though the path exists. The window
  // still opens with its defaults.
  fs::create_directory(desktop_->settings);
  openWindow();
  EXPECT_TRUE(waitFor([&] {
    return ui_->controls().logArea->toPlainText().contains(
        QString::fromStdString("[ToolUI]:Error:" + desktop_->settings + " cannot be read: Is a directory"));
  }));
  EXPECT_EQ(ui_->controls().crfField->text(), "29");
}

// A settings file that does not read: one error line, and the defaults from where the reading stopped.
struct UnreadSettingsCase {
  const char* name;
  const char* text;
  const char* line;  // after "[ToolUI]:Error:"
  // The fps and bitrate the window must show afterwards: 25 and "1000" are the defaults, anything
  // else came from the file.
  int fps;
  const char* bitrate;
};
void PrintTo(const UnreadSettingsCase& c, std::ostream* os) { *os << c.name; }

// WindowTest already brings the GoogleTest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second such base.
class UnreadSettings : public WindowTest, public testing::WithParamInterface<UnreadSettingsCase> {};

TEST_P(UnreadSettings, AreReportedOnceAndKeepTheDefaults) {
  const UnreadSettingsCase& c = GetParam();
  // Written before the window opens, since that is when the settings are read.
  zov::test::writeFile(desktop_->settings, c.text);
  openWindow();
  const QString line = QString::fromStdString(std::string("[ToolUI]:Error:") + c.line);
  const auto log = [&] { return ui_->controls().logArea->toPlainText(); };
  ASSERT_TRUE(waitFor([&] { return log().contains(line); }));
  EXPECT_EQ(log().count(line), 1);
  EXPECT_EQ(ui_->controls().fpsSpinner->value(), c.fps);
  EXPECT_EQ(ui_->controls().bitrateField->text().toStdString(), c.bitrate);
}

// A bad escape spoils the whole file, even when it stands in the last line: fps=30 is dropped and
// 25 stays. A bad number stops the reading where it stands: with fps=30 before "scale=wide", 30 is
// kept, and the bitrate=800 after it is not reached, so "1000" stays.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadSettings,
    testing::Values(UnreadSettingsCase{"BadEscapeDropsTheWholeFile", "version=2\nfps=30\nbitrate=800\nname=\\u12\n",
                                       "Malformed \\uxxxx encoding.", 25, "1000"},
                    UnreadSettingsCase{"BadVersionReadsNothing", "version=two\nfps=30\n",
                                       "getProperties error:not a whole number: \"two\"", 25, "1000"},
                    UnreadSettingsCase{"BadWholeNumberKeepsTheFieldsBefore", "version=2\nfps=30\nbitrate=8x\n",
                                       "getProperties error:not a whole number: \"8x\"", 30, "1000"},
                    UnreadSettingsCase{"BadDecimalNumberStopsBeforeTheLaterFields",
                                       "version=2\nfps=30\nscale=wide\nbitrate=800\n",
                                       "getProperties error:not a number: \"wide\"", 30, "1000"}),
    zov::test::caseName);

TEST_F(CreateRun, FailedCopyKeepsTheWorkFilesAndShowsCreateError) {
  openWindow();
  pngInput();
  // A plain file takes the name the output folder needs, so the copy cannot succeed.
  zov::test::writeFile(dir_ + "/output", "a file where the output folder should be");
  create();
  const auto arg = engine_->arg(0);
  makeProduct(*arg);
  engine_->listener(0)->onComplete();
  ASSERT_TRUE(waitFor([&] { return status() == "create error!"; }));
  // The product must survive in the work area after a failed copy; it is the only copy there is.
  EXPECT_EQ(zov::test::readFile(arg->getFinalFilePath()), "video");
  EXPECT_TRUE(ui_->controls().logArea->toPlainText().contains("[ToolUI]:Error:copy output failed: " +
                                                              QString::fromStdString(arg->getFinalFilePath())));
  QTest::qWait(20);
  EXPECT_TRUE(desktop_->opened.empty());
  EXPECT_TRUE(buttonEnabled());
}

// The reason a delivery fails goes once to standard error, beside its log line.
struct FailedCopyCase {
  const char* name;
  const char* inTheWay;  // under the test folder: a file, or a folder when it ends in "/"
  const char* reason;    // the trace after "ToolUI: ", with <DIR> for the test folder
};
void PrintTo(const FailedCopyCase& c, std::ostream* os) { *os << c.name; }

class FailedCopy : public CreateRun, public testing::WithParamInterface<FailedCopyCase> {};

TEST_P(FailedCopy, TracesItsReasonOnce) {
  const FailedCopyCase& c = GetParam();
  openWindow();
  pngInput();
  const std::string inTheWay = dir_ + "/" + c.inTheWay;
  // The trailing slash decides what is put in the way. With one, "inside" is appended, so the
  // folder is created with something in it; without one a plain file is written.
  if (inTheWay.back() == '/') fs::create_directories(inTheWay + "inside");
  else zov::test::writeFile(inTheWay, "in the way");
  create();
  const auto arg = engine_->arg(0);
  makeProduct(*arg);
  // Read back straight after the call, with no wait: the copy and its trace happen inside
  // onComplete, on the calling thread.
  testing::internal::CaptureStderr();
  engine_->listener(0)->onComplete();
  const std::string traced = testing::internal::GetCapturedStderr();
  std::string reason = c.reason;
  // Five is the length of "<DIR>". Each reason must contain that mark once: without it the search
  // gives npos and replace throws.
  reason.replace(reason.find("<DIR>"), 5, dir_);
  EXPECT_EQ(traced, "ToolUI: " + reason + "\n");
  ASSERT_TRUE(waitFor([&] { return status() == "create error!"; }));
  const QString line = QString::fromStdString("[ToolUI]:Error:copy output failed: " + arg->getFinalFilePath());
  EXPECT_EQ(ui_->controls().logArea->toPlainText().count(line), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedCopy,
                         testing::Values(FailedCopyCase{"OutputFolderIsAFile", "output",
                                                        "cannot create a file in folder <DIR>/output: Not a directory"},
                                         FailedCopyCase{"ProductNameIsAFolder", "output/frames.mp4/",
                                                        "cannot create <DIR>/output/frames.mp4: Is a directory"}),
                         zov::test::caseName);

// A stand-in xdg-open found first on PATH while it lives (none at all with an
// empty body). It runs in dir and notes its arguments in "args"; the bodies
// touch "ended" last.
class StandInOpener {
 public:
  // With a body, the folder is put in front of the old PATH so that this script is found first.
  // With an empty body PATH becomes that folder alone, so that no installed xdg-open can be found
  // either.
  StandInOpener(const std::string& dir, const std::string& body) : dir_(dir), oldPath_(std::getenv("PATH")) {
    fs::create_directories(dir + "/bin");
    if (!body.empty())
      zov::test::writeScript(dir + "/bin/xdg-open", "cd '" + dir + "' && printf '%s\\n' \"$@\" > args\n" + body);
    ::setenv("PATH", (dir + "/bin" + (body.empty() ? "" : ":" + oldPath_)).c_str(), 1);
  }
  // PATH belongs to the whole process, so it is put back for the tests that follow.
  ~StandInOpener() { ::setenv("PATH", oldPath_.c_str(), 1); }
  std::string ended() const { return dir_ + "/ended"; }
  // One argument per line, as the script printed them.
  std::string args() const { return zov::test::readFile(dir_ + "/args"); }

 private:
  std::string dir_;
  std::string oldPath_;
};

struct OpenerCase {
  const char* name;
  const char* body;  // of the stand-in xdg-open; empty: there is none
  // How long the opener's exit code is waited for. An exit within this time decides the outcome; a
  // later one is ignored.
  int verdictMs;
  const char* reason;  // after the folder's line, or nullptr when the folder counts as shown
};
void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

class FolderOpener : public WindowTest, public testing::WithParamInterface<OpenerCase> {};

TEST_P(FolderOpener, ReportsWhatTheOpenerSays) {
  const OpenerCase& c = GetParam();
  const StandInOpener opener(dir_, c.body);
  // The blank and the quotes in the name would break a command line put together for a shell; the
  // arguments noted by the script show that the name arrives whole.
  const std::string folder = dir_ + "/my 'output'/";
  // Shared with the opener's watcher, which may outlive a failed test.
  struct Reasons {
    std::mutex lock;
    std::vector<std::string> lines;
  };
  const auto said = std::make_shared<Reasons>();
  makeQtDesktop(std::chrono::milliseconds(c.verdictMs))->openFolder(folder, [said](const std::string& reason) {
    // The word may come from another thread, so writing and reading both take the lock.
    std::lock_guard guard(said->lock);
    said->lines.push_back(reason);
  });
  const auto reported = [&] {
    std::lock_guard guard(said->lock);
    return !said->lines.empty();
  };
  if (c.reason) {
    ASSERT_TRUE(waitFor(reported));
  } else {
    ASSERT_TRUE(waitFor([&] { return fs::exists(opener.ended()); }));
    // The result is not used: the wait only gives a wrong report the chance to arrive before the
    // lines are compared.
    waitFor(reported, 200);  // time for a word that must not come
  }
  // An empty body means no script ran, so there are no arguments to read.
  if (*c.body) {
    EXPECT_EQ(opener.args(), folder + "\n");
  }
  std::lock_guard guard(said->lock);
  // An empty reason and a null one differ: with "" the folder's line is expected with nothing
  // after it, with nullptr no line at all.
  const std::vector<std::string> expected =
      c.reason ? std::vector<std::string>{"no file browser opened " + folder + c.reason} : std::vector<std::string>{};
  EXPECT_EQ(said->lines, expected);
}

// Most cases allow 10000 ms, so their quick exit is seen in time. The foreground browser sleeps
// 0.5 s against a limit of 150 ms: it counts as shown before it ends, and its exit code 4 must not
// be reported.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderOpener,
    testing::Values(OpenerCase{"NoProgramToShowIt", "echo 'xdg-open: no method available' >&2; : > ended; exit 3",
                               10000, ": xdg-open found no program to show it (exit code 3)"},
                    OpenerCase{"FolderMissing", ": > ended; exit 2", 10000,
                               ": xdg-open did not find the folder (exit code 2)"},
                    OpenerCase{"Shown", ": > ended; exit 0", 10000, nullptr},
                    // A file browser that xdg-open runs in the foreground: its end, much later, says nothing.
                    OpenerCase{"BrowserKeptInTheForeground", "sleep 0.5; : > ended; exit 4", 150, nullptr},
                    // Qt's own services take over; offscreen they have nothing to open a folder with.
                    OpenerCase{"NoXdgOpen", "", 10000, ""}),
    zov::test::caseName);

// The real opener behind the window's fakes.
class RealOpenerDesktop : public FakeDesktop {
 public:
  void openFolder(const std::string& folder, OpenFailed failed) override {
    // The fake records the call with a copy of the callback; the original is moved to the real
    // opener only afterwards.
    FakeDesktop::openFolder(folder, failed);
    real_->openFolder(folder, std::move(failed));
  }

 private:
  std::shared_ptr<Desktop> real_ = makeQtDesktop();
};

TEST_F(CreateRun, OutputFolderThatCannotBeOpenedIsLoggedAfterDeliveryAndOnClick) {
  const StandInOpener opener(dir_, "exit 3");
  auto desktop = std::make_shared<RealOpenerDesktop>();
  // The settings path is carried over to the new desktop, and the swap comes before openWindow so
  // that the window is built on it.
  desktop->settings = desktop_->settings;
  desktop_ = desktop;
  openWindow();
  pngInput();
  create();
  makeProduct(*engine_->arg(0));
  std::thread([&] { engine_->listener(0)->onComplete(); }).join();
  const QString line = QString::fromStdString("[ToolUI]:Error:no file browser opened " + dir_ +
                                              "/output/: xdg-open found no program to show it (exit code 3)");
  ASSERT_TRUE(waitFor([&] { return ui_->controls().logArea->toPlainText().count(line) == 1; }));
  // Failing to show the folder does not turn a delivered product into a failed run.
  EXPECT_EQ(status(), "open output");
  click(ui_->controls().statusLabel);
  // The same line must appear a second time: a click tries again and reports again.
  EXPECT_TRUE(waitFor([&] { return ui_->controls().logArea->toPlainText().count(line) == 2; }));
}

TEST_F(CreateRun, ConverterRoadProductIsAlwaysCopiedUnderItsWymp4Name) {
  openWindow();
  click(ui_->controls().radios[3]);
  const std::string input = dir_ + "/clip.qaz";
  zov::test::writeFile(input, "qaz");
  ui_->qazPanel().setPathText(input);
  create();
  const auto arg = engine_->arg(0);
  makeProduct(*arg);
  // An older product already has the target name; the new one must replace it, not be skipped or
  // renamed.
  zov::test::writeFile(dir_ + "/output/clip.wymp4", "old");
  engine_->listener(0)->onComplete();
  ASSERT_TRUE(waitFor([&] { return status() == "open output"; }));
  EXPECT_EQ(zov::test::readFile(dir_ + "/output/clip.wymp4"), "video");
}

TEST_F(CreateRun, SettingsComeBackInTheNextWindow) {
  zov::test::writeFile(desktop_->settings,
                       "#\nversion=2\nresMediaType=3\nwebpAniBatchFileDir=/w\\ dir\nisWebpAniBatchConvert=true\n"
                       "svgaBatchFileDir=/s\nisSvgaBatchConvert=false\nsvgaFilePath=/s/x.svga\nenableH265=true\n");
  openWindow();
  click(ui_->controls().radios[1]);
  // "#" and "=" have a meaning of their own in a settings file, so the name comes back intact only
  // if writing and reading agree on how to treat them.
  const std::string input = dir_ + "/#gift=1.svga";
  zov::test::writeFile(input, "x");  // the run converts only a path that names a file
  ui_->svgaPanel().setPathText(input);
  create();
  makeProduct(*engine_->arg(0));
  engine_->listener(0)->onComplete();
  ASSERT_TRUE(waitFor([&] { return status() == "open output"; }));
  ui_->controls().fpsSpinner->setValue(40);  // not saved: the record is, not the controls

  // A second window on the same settings file; it must show what the run saved.
  openWindow();
  const auto& c = ui_->controls();
  EXPECT_TRUE(c.radios[1]->isChecked());
  EXPECT_TRUE(c.sections[1]->isVisible());
  EXPECT_FALSE(c.sections[2]->isVisible());
  EXPECT_EQ(ui_->svgaPanel().pathText(), input);
  EXPECT_FALSE(ui_->svgaPanel().isBatch());
  EXPECT_TRUE(ui_->webpPanel().isBatch());
  EXPECT_TRUE(ui_->webpPanel().batchCheckBox()->isChecked());
  EXPECT_EQ(ui_->webpPanel().pathText(), "/w dir");
  EXPECT_EQ(c.fpsSpinner->value(), 25);
  const std::string text = zov::test::readFile(desktop_->settings);
  // The file said true before the run. The saved record overwrites it, while the batch flag of
  // WebP, a type that was not run, is carried over.
  EXPECT_NE(text.find("enableH265=false"), std::string::npos);
  EXPECT_NE(text.find("isWebpAniBatchConvert=true"), std::string::npos);
}

TEST_F(CreateRun, ExceptionOfThePreparationEndsInCreateError) {
  // Throws from start itself, before any listener call. The window has to catch it and end the run
  // as it does for a reported error. There are no workers, so waitAll has nothing to do.
  struct ThrowingEngine : EngineStarter {
    void start(std::shared_ptr<CommonArg>, std::shared_ptr<ConvertListener>) override {
      throw std::runtime_error("reader failed");
    }
    void waitAll() override {}
  };
  // Built by hand because the engine seam differs from the fixture's fake one; the desktop stays
  // the same.
  ui_ = std::make_unique<ToolUI>(WindowSeams{std::make_shared<ThrowingEngine>(), desktop_});
  ui_->start();
  pngInput();
  click(ui_->controls().createButton);
  ASSERT_TRUE(waitFor([&] { return status() == "create error!"; }));
  EXPECT_TRUE(buttonEnabled());
  EXPECT_TRUE(ui_->controls().logArea->toPlainText().contains("[ToolUI]:Error:reader failed"));
}

}  // namespace
}  // namespace zov::ui::test
