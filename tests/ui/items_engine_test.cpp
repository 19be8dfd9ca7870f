// The item editors and the batch run from the real window into the real engine.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "common/json_util.h"
#include "support/media_support.h"
#include "support/test_support.h"
#include "ui/dynamic_item_area.h"
#include "ui_test_support.h"

namespace zov::ui::test {
namespace {

namespace fs = std::filesystem;

class WindowEngine : public WindowTest {
 protected:
  // The null engine seam makes the window use the real engine instead of a fake. A failed ASSERT
  // here leaves this helper only, and the calling test would carry on.
  void openRealWindow() {
    ui_ = std::make_unique<ToolUI>(WindowSeams{nullptr, desktop_});
    ui_->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui_.get()));
    ui_->controls().bitrateField->setText("1000");
    ui_->controls().crfField->setText("29");
  }
  // Any type other than kResSvga gets the PNG area, so pass one of these two.
  DynamicItemArea& area(std::int32_t type) { return type == kResSvga ? ui_->svgaItems() : ui_->pngItems(); }
  // Conversions take seconds: the wait is longer than the window tests' one.
  bool waitForEnd() {
    // The button alone is not enough: a percentage in the status, such as "50%", means the run is
    // still going. The limit is 180000 ms, three minutes.
    return QTest::qWaitFor([&] { return ui_->controls().createButton->isEnabled() && !status().ends_with("%"); },
                           180000);
  }
};

// Takes eight frames and two mask sequences through a real conversion, then reads the
// configuration back out of the finished MP4.
TEST_F(WindowEngine, PngFramesWithAnImageAndATextItemCarryBothInTheConfiguration) {
  openRealWindow();
  const std::string frames = dir_ + "/frames";
  zov::test::makeSoftAlphaFrames(frames, 8, 560, 320);
  // The rectangle is 120 wide and 80 high at (40, 40); its width comes back below as the source's
  // "w".
  zov::test::makeMaskFrames(dir_ + "/logo", 8, 560, 320, FrameRect{40, 40, 120, 80});
  zov::test::makeMaskFrames(dir_ + "/name", 8, 560, 320, FrameRect{300, 200, 200, 40});
  ui_->controls().framesPathField->setText(QString::fromStdString(frames));
  // The text row first: the engine still gets the image first.
  for (const char* masks : {"name", "logo"}) {
    click(area(kResPng).addButton());
    // Has to be set before the click, because the fake desktop answers the chooser with it.
    desktop_->nextPick = dir_ + "/" + masks;
    click(static_cast<ZuxxSourceRow*>(area(kResPng).rows().back())->chooseButton());
  }
  // Row 0 took the "name" masks in the loop above and row 1 the "logo" masks, so the tags set here
  // match the folders.
  SourceRow& text = *area(kResPng).rows()[0];
  text.tagField()->setText("name");
  text.typeCombo()->setCurrentIndex(1);
  text.fontSizeField()->setText("20");
  area(kResPng).rows()[1]->tagField()->setText("logo");
  click(ui_->controls().createButton);
  ASSERT_TRUE(waitForEnd());
  ASSERT_EQ(status(), "open output");
  // The configuration is JSON inside a top-level box of the product, so the check covers what a
  // player would read, not what the window sent.
  const auto config = JsonUtil::parseStrict(zov::test::topLevelBox(dir_ + "/output/frames.mp4", "zuxt"));
  EXPECT_EQ(config["info"]["isZuxx"], 1);
  ASSERT_EQ(config["src"].size(), 2u);
  EXPECT_EQ(config["src"][0]["srcTag"], "logo");
  EXPECT_EQ(config["src"][0]["srcType"], "img");
  EXPECT_EQ(config["src"][0]["w"], 120);
  EXPECT_EQ(config["src"][1]["srcTag"], "name");
  EXPECT_EQ(config["src"][1]["srcType"], "txt");
  // The size is stored as text with its decimal, so "20" in the field becomes "20.0".
  EXPECT_EQ(config["src"][1]["fontSize"], "20.0");
  // One entry per input frame, and the first one must hold both items.
  ASSERT_EQ(config["frame"].size(), 8u);
  EXPECT_EQ(config["frame"][0]["obj"].size(), 2u);
}

TEST_F(WindowEngine, ABatchOfTwoSvgaFilesGivesTwoProducts) {
  const std::string batch = dir_ + "/batch";
  fs::create_directories(batch);
  // One goes the converter road (the listener runs inside the call), one the video road (from a worker, later).
  for (const char* name : {"alarm_1x-json-zip.svga", "audio_biling_2x-zlib-pb.svga"})
    fs::copy_file(zov::test::fixturePath(std::string("svga/") + name), batch + "/" + name);
  openRealWindow();
  // Radio 1 is type 2, SVGA: the radios count from 0 and the types from 1.
  click(ui_->controls().radios[1]);
  ui_->svgaPanel().setBatch(true);
  ui_->svgaPanel().setPathText(batch);
  click(ui_->controls().createButton);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(status(), "open output");
  // The road shows in the suffix: the converter road leaves a .wymp4, the video road an .mp4 with
  // 60 frames.
  EXPECT_TRUE(fs::is_regular_file(batch + "/output/alarm_1x-json-zip.wymp4"));
  EXPECT_EQ(zov::test::probeVideo(batch + "/output/audio_biling_2x-zlib-pb.mp4").frames, 60);
  // Two files, one opening: the output folder is shown once, after the whole batch.
  EXPECT_EQ(desktop_->opened, std::vector<std::string>{batch + "/output/"});
}

}  // namespace
}  // namespace zov::ui::test
