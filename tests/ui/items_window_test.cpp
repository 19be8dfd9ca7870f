// The dynamic-item editors and the batch run inside the real window, on the fake seams.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "support/test_support.h"
#include "ui/dynamic_item_area.h"
#include "ui_test_support.h"

namespace zov::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowItems : public WindowTest {
 protected:
  DynamicItemArea& area(std::int32_t type) { return type == kResSvga ? ui_->svgaItems() : ui_->pngItems(); }
  // Resource types count from 1 and the radios from 0, hence the minus one.
  void selectType(std::int32_t type) { click(ui_->controls().radios[static_cast<std::size_t>(type - 1)]); }
  // Adds the row through the button, as a user would. The reference points at the area's own row
  // and is good until that row is removed.
  SourceRow& addRow(std::int32_t type) {
    click(area(type).addButton());
    return *area(type).rows().back();
  }
  // A PNG row whose mask folder was picked through its "choose" button.
  SourceRow& addPngRow(const std::string& masks) {
    SourceRow& row = addRow(kResPng);
    // The fake chooser answers with this value, so it is set before the button is clicked.
    desktop_->nextPick = masks;
    click(static_cast<ZuxxSourceRow&>(row).chooseButton());
    return row;
  }
  void create() { click(ui_->controls().createButton); }
  // Looks for the text anywhere in the log. Lines can arrive after the action that caused them, so
  // most callers wrap this in waitFor.
  bool logHas(const std::string& text) {
    return ui_->controls().logArea->toPlainText().toStdString().find(text) != std::string::npos;
  }
  bool buttonEnabled() { return ui_->controls().createButton->isEnabled(); }
};

// The text row is added first and gets id 1, the two images get 2 and 3. The engine must receive
// 2, 3, 1: images move to the front and keep their own order.
TEST_F(WindowItems, AClickHandsTheRowsToTheEngineImagesBeforeTexts) {
  openWindow();
  const std::string frames = zov::test::makeScratchDir("frames");
  ui_->controls().framesPathField->setText(QString::fromStdString(frames));
  const std::string masks = zov::test::makeScratchDir("masks");
  SourceRow& text = addPngRow(masks + "/title");
  text.typeCombo()->setCurrentIndex(1);
  text.fontSizeField()->setText("24");
  addPngRow(masks + "/logo");
  addPngRow(masks + "/badge");
  ASSERT_EQ(desktop_->choosers.size(), 3u);
  // Each pick asked for a folder and started at the frames path, not at the folder picked before.
  EXPECT_TRUE(desktop_->choosers[0].folder);
  EXPECT_FALSE(desktop_->choosers[0].owned);
  EXPECT_EQ(desktop_->choosers[0].start, frames);
  create();
  // The engine is asked some time after the click returns, so the record can be read only once the
  // start has been counted.
  ASSERT_TRUE(waitFor([&] { return engine_->startCount() == 1; }));
  const auto arg = engine_->arg(0);
  EXPECT_TRUE(arg->isZuxx);
  std::vector<std::string> order;
  for (const auto& e : arg->srcList.items) order.push_back(e.srcId + e.srcType + " " + e.maskPath);
  EXPECT_EQ(order, (std::vector<std::string>{"2img " + masks + "/logo", "3img " + masks + "/badge",
                                             "1txt " + masks + "/title"}));
  // Index 2 is the text row, now last. Its tag was never edited, so it still carries the "tag1"
  // made from its id.
  EXPECT_EQ(arg->srcList.items[2].fontSize, 24.0f);
  EXPECT_EQ(arg->srcList.items[2].srcTag, "tag1");
}

// Three runs in one window, each stopped by a row that makes no entry. Alerts pile up in the fake
// desktop, so the expected count grows by one per run.
TEST_F(WindowItems, ARowWithoutAnEntryAlertsAndStartsNothing) {
  openWindow();
  ui_->controls().framesPathField->setText(QString::fromStdString(zov::test::makeScratchDir("frames")));
  // A mask folder is picked here, which leaves the blank tag as the only thing wrong with the row.
  addPngRow(dir_).tagField()->setText("  ");
  create();
  // Waiting for the button as well matters: while it is disabled the next create() would do
  // nothing.
  ASSERT_TRUE(waitFor([&] { return !desktop_->alerts.empty() && buttonEnabled(); }));
  EXPECT_EQ(desktop_->alerts[0], std::make_pair(std::string("id:1 source tag is empty"), std::string("Error")));
  EXPECT_TRUE(waitFor([&] { return logHas("[ZuxxUI]:Error:id:1 source tag is empty"); }));

  // The next PNG row gets id 2 although the area is empty by then, which is why the second alert
  // says "id:2".
  area(kResPng).removeRow(*area(kResPng).rows()[0]);
  addRow(kResPng);  // no mask folder picked
  create();
  ASSERT_TRUE(waitFor([&] { return desktop_->alerts.size() == 2 && buttonEnabled(); }));
  EXPECT_EQ(desktop_->alerts[1], std::make_pair(std::string("id:2 mask path is empty"), std::string("Error")));

  const std::string svga = dir_ + "/clip.svga";
  // The file has to exist, or the path check would stop the run before the rows are looked at.
  zov::test::writeFile(svga, "x");
  selectType(kResSvga);
  ui_->svgaPanel().setPathText(svga);
  // The SVGA area counts its own rows, so this one is id 1 again.
  addRow(kResSvga).tagField()->setText("");
  create();
  ASSERT_TRUE(waitFor([&] { return desktop_->alerts.size() == 3 && buttonEnabled(); }));
  EXPECT_EQ(desktop_->alerts[2], std::make_pair(std::string("id:1 source tag is empty"), std::string("Error")));
  EXPECT_TRUE(waitFor([&] { return logHas("[SVGA2ZovUI]:Error:id:1 source tag is empty"); }));
  EXPECT_EQ(engine_->startCount(), 0u);
}

TEST_F(WindowItems, TheMaskChooserStartsAtTheFramesPathAndStopsWhenItNamesNothing) {
  openWindow();
  ui_->controls().framesPathField->setText(QString::fromStdString(dir_ + "/none"));
  auto& row = static_cast<ZuxxSourceRow&>(addRow(kResPng));
  // A pick stands ready on purpose: if the chooser opened in spite of the missing path, the label
  // would change and the last check would fail.
  desktop_->nextPick = dir_;
  click(row.chooseButton());
  ASSERT_TRUE(waitFor([&] { return !desktop_->alerts.empty(); }));
  EXPECT_EQ(desktop_->alerts[0], std::make_pair(std::string("File path does not exist."), std::string("Error")));
  EXPECT_TRUE(desktop_->choosers.empty());
  EXPECT_EQ(row.maskPathLabel()->text(), "empty");
}

TEST_F(WindowItems, AnSvgaFileWithoutADotEndsTheRunInCreateError) {
  openWindow();
  const std::string svga = dir_ + "/clip";  // its work folder has no name: the mask folder cannot be made
  zov::test::writeFile(svga, "x");
  selectType(kResSvga);
  ui_->svgaPanel().setPathText(svga);
  // The row is what asks for a mask folder; the failure to make that folder ends the run as an
  // error status rather than an alert.
  addRow(kResSvga);
  create();
  ASSERT_TRUE(waitFor([&] { return buttonEnabled() && status() == "create error!"; }));
  EXPECT_EQ(engine_->startCount(), 0u);
}

TEST_F(WindowItems, ThePathCheckAlertsForTheWrongKindOfPath) {
  openWindow();
  const std::string file = dir_ + "/clip.svga";
  zov::test::writeFile(file, "x");
  struct Case {
    std::int32_t type;
    bool batch;
    std::string path;
    std::pair<std::string, std::string> alert;
  };
  // Each pair is the alert's message, then its title.
  const std::pair<std::string, std::string> folderAlert{"Batch processing, the path must be a directory.", "warming"};
  const std::pair<std::string, std::string> fileAlert{"No batch processing, the path must be a file.", "Warning"};
  // PNG input is a folder of frames, so it gets the folder alert even though its case has batch
  // off. The empty Lottie path counts as not being a file.
  const std::vector<Case> cases{{kResSvga, true, file, folderAlert},
                                {kResSvga, false, dir_, fileAlert},
                                {kResLottie, false, "", fileAlert},
                                {kResPng, false, file, folderAlert}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    selectType(c.type);
    // PNG has no input panel and no batch tick; its path is the frames field.
    if (c.type == kResPng) ui_->controls().framesPathField->setText(QString::fromStdString(c.path));
    else {
      ui_->panelOf(c.type).setBatch(c.batch);
      ui_->panelOf(c.type).setPathText(c.path);
    }
    create();
    // Alerts are not cleared between cases, so case i waits for i + 1 of them and reads its own at
    // index i.
    ASSERT_TRUE(waitFor([&] { return desktop_->alerts.size() == i + 1 && buttonEnabled(); })) << i;
    EXPECT_EQ(desktop_->alerts[i], c.alert) << i;
  }
  EXPECT_EQ(engine_->startCount(), 0u);
}

// Finishes each conversion later, from a thread of its own, as the engine's
// last frame worker does; the named files fail.
class LateEngine : public EngineStarter {
 public:
  explicit LateEngine(std::vector<std::string> failing) : failing_(std::move(failing)) {}
  // Destroying a std::thread that is still joinable ends the program, so the workers are joined
  // first.
  ~LateEngine() override { waitAll(); }

  // Without an input file it fails inside the call. Otherwise it records the start and returns,
  // leaving the outcome to a worker about 40 ms later, so both the direct and the delayed listener
  // path get exercised.
  void start(std::shared_ptr<CommonArg> arg, std::shared_ptr<ConvertListener> listener) override {
    if (!arg->svgaFilePath) {  // as the engine's preparation fails, before the call returns
      {
        // The lock ends with this block, before onError. A listener that came back into this
        // object on the same thread would otherwise lock the mutex twice.
        std::lock_guard lock(mutex_);
        started_.push_back("(none)");
      }
      listener->onError();
      return;
    }
    std::lock_guard lock(mutex_);
    // A start that finds the previous run unfinished is counted here rather than refused, so the
    // test can report it at the end.
    if (running_) ++overlaps_;
    running_ = true;
    const std::string name = fs::path(*arg->svgaFilePath).filename().string();
    started_.push_back(name);
    args_.push_back(arg);
    const bool fails = std::find(failing_.begin(), failing_.end(), name) != failing_.end();
    // The shared pointers are captured by value and keep the argument and the listener alive until
    // the worker is done. The file's fate is settled beforehand, so the worker does not read
    // failing_.
    workers_.emplace_back([this, arg, listener, fails] {
      std::this_thread::sleep_for(40ms);
      if (!fails) {
        // The product must be in place before onComplete, because the window copies it from there
        // when it hears of the end.
        TempDirUtil::ensureDirs(parentPath(arg->getFinalFilePath()));
        zov::test::writeFile(arg->getFinalFilePath(), "product");
      }
      {
        std::lock_guard lock(mutex_);
        // Cleared before the listener is told: the listener may lead straight to the next start,
        // which would then be miscounted as an overlap.
        running_ = false;
      }
      if (fails) listener->onError();
      else listener->onComplete();
    });
  }
  void waitAll() override {
    // The threads are moved out under the lock and joined without it. A worker needs the mutex to
    // finish, so joining while holding it would deadlock.
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
  }
  std::vector<std::string> started() {
    // Returns a copy made under the lock, since a start on another thread may still append to the
    // list.
    std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<std::shared_ptr<CommonArg>> args() {
    std::lock_guard lock(mutex_);
    return args_;
  }
  int overlaps() {
    std::lock_guard lock(mutex_);
    return overlaps_;
  }

 private:
  std::vector<std::string> failing_;
  // Guards the members below it, which the test thread and the workers both touch. failing_ is not
  // changed after construction.
  std::mutex mutex_;
  bool running_ = false;
  int overlaps_ = 0;
  std::vector<std::string> started_;
  std::vector<std::shared_ptr<CommonArg>> args_;
  std::vector<std::thread> workers_;
};

class WindowBatch : public WindowItems {
 protected:
  // Opens the window in SVGA batch mode on batch_. Names in failing are plain file names, such as
  // "b.svga", and must match exactly.
  void openWithLateEngine(std::vector<std::string> failing = {}) {
    late_ = std::make_shared<LateEngine>(std::move(failing));
    // The fixture's fake engine has no part in these tests; late_ takes its place, so starts are
    // read from there.
    engine_ = nullptr;
    ui_ = std::make_unique<ToolUI>(WindowSeams{late_, desktop_});
    ui_->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui_.get()));
    selectType(kResSvga);
    ui_->svgaPanel().setBatch(true);
    ui_->svgaPanel().setPathText(batch_);
    ui_->controls().bitrateField->setText("1000");
    ui_->controls().crfField->setText("29");
  }
  // Two files match the suffix. "c.png" does not, nor does "A.SVGA", because case counts. The
  // folder "x.svga" matches by name and is there to show that a folder is handed on as well.
  void fillBatchFolder() {
    for (const char* name : {"a.svga", "b.svga", "c.png", "A.SVGA"}) zov::test::writeFile(batch_ + "/" + name, "x");
    fs::create_directories(batch_ + "/x.svga");
  }
  // The order in which a batch takes its files is not under test, so names are sorted before they
  // are compared.
  std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // The button is also enabled before a run begins, so one of the two final status texts is
  // required as well.
  bool finished() { return buttonEnabled() && (status() == "open output" || status() == "create error!"); }

  std::string batch_ = zov::test::makeScratchDir("batch");
  std::shared_ptr<LateEngine> late_;
};

TEST_F(WindowBatch, ConvertsTheSuffixFilesOneAfterAnotherAndOpensTheFolderOnce) {
  fillBatchFolder();
  openWithLateEngine();
  addRow(kResSvga);
  create();
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  // "x.svga" is a folder and still gets converted here, because this engine looks at the name
  // only.
  EXPECT_EQ(sorted(late_->started()), (std::vector<std::string>{"a.svga", "b.svga", "x.svga"}));
  EXPECT_EQ(late_->overlaps(), 0);
  EXPECT_EQ(status(), "open output");
  EXPECT_EQ(desktop_->opened, std::vector<std::string>{batch_ + "/output/"});
  for (const char* product : {"a.mp4", "b.mp4", "x.mp4"})
    EXPECT_TRUE(fs::is_regular_file(batch_ + "/output/" + product));
  // The item's mask folder is made in each file's own work folder, not the batch folder's.
  for (const auto& arg : late_->args()) {
    EXPECT_EQ(arg->svgaBatchFileDir, batch_);
    EXPECT_TRUE(arg->isSvgaBatchConvert);
    // For "a.svga" the base is "a" and the expected folder <root>/a/imgMask_key1; "key1" is the
    // tag the one row got from its id.
    const std::string base = fs::path(*arg->svgaFilePath).stem().string();
    EXPECT_EQ(arg->srcList.items.at(0).maskPath, TempDirUtil::zovRoot() + "/" + base + "/imgMask_key1");
  }
  for (const char* line : {"[ToolUI]:Convert file : a.svga", "[ToolUI]:Convert file : b.svga"})
    EXPECT_TRUE(logHas(line)) << line;
}

// The second of three conversions fails. The third must still run, but the batch as a whole counts
// as failed: the status is an error and no folder is opened, although two products were delivered.
TEST_F(WindowBatch, AFailureInTheMiddleGoesOnAndTheStatusSaysSo) {
  for (const char* name : {"a.svga", "b.svga", "c.svga"}) zov::test::writeFile(batch_ + "/" + name, "x");
  openWithLateEngine({"b.svga"});
  create();
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  EXPECT_EQ(late_->started().size(), 3u);
  EXPECT_EQ(status(), "create error!");
  EXPECT_TRUE(desktop_->opened.empty());
  EXPECT_TRUE(waitFor([&] { return logHas("batch ended: 2 of 3 files delivered"); }));
  EXPECT_FALSE(fs::exists(batch_ + "/output/b.mp4"));
  EXPECT_TRUE(fs::is_regular_file(batch_ + "/output/c.mp4"));
}

// The bitrate is refused before the engine is asked, so no listener will ever report an end for
// this file. The batch has to stop by itself and release its gate, or it would wait for good.
TEST_F(WindowBatch, ABadBitrateEndsTheBatchAtItsFirstFileWithoutWaiting) {
  fillBatchFolder();
  openWithLateEngine();
  ui_->controls().bitrateField->setText("fast");
  create();
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  EXPECT_EQ(status(), "create error!");
  EXPECT_TRUE(late_->started().empty());
  EXPECT_TRUE(waitFor([&] { return logHas("bitrate format error fast"); }));
  EXPECT_TRUE(logHas("did not start, so the files after it were not converted"));
  EXPECT_FALSE(ui_->batchGate().isBusy());
}

// "A.SVGA" does not match the suffix, so the batch is empty and one plain conversion is tried
// instead. That one carries no input file, which the engine notes as "(none)" and fails within the
// call.
TEST_F(WindowBatch, AFolderWithoutSuffixFilesFallsBackToTheFailingSingleConversion) {
  zov::test::writeFile(batch_ + "/A.SVGA", "x");
  openWithLateEngine();
  create();
  // The single conversion in batch mode has no input file: the record cannot name one.
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  EXPECT_EQ(status(), "create error!");
  EXPECT_EQ(late_->started(), std::vector<std::string>{"(none)"});
}

}  // namespace
}  // namespace zov::ui::test
