/*
 * Checks the dynamic item editor on two levels. Widget tests click through a DynamicItemArea and
 * read its rows back, and mapping tests hand plain ItemRowValues to makeSource and compare the
 * SrcEntry that comes out. ItemRowValues is the joint between the two: row->values() yields one
 * with the raw control contents, and trimming, defaults and refusals belong to makeSource.
 * Refusals arrive through a callback that Reports records, so a test can check their text, number
 * and order. SVGA rows also create mask folders on disk, which the last tests look for.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir_util.h"
#include "support/test_support.h"
#include "ui/dynamic_item_area.h"
#include "ui/dynamic_item_source.h"

namespace zov::ui {

// GoogleTest finds this through argument-dependent lookup, which does not look into an unnamed
// namespace; that is why it stands above the one opened below.
void PrintTo(ItemAreaKind kind, std::ostream* os) { *os << (kind == ItemAreaKind::kSvga ? "svga" : "png"); }

namespace {

namespace fs = std::filesystem;

struct Report {
  std::string tag;
  std::string message;
  // Lets a test compare a whole vector of reports at once, so a missing, extra or reordered report
  // fails the comparison.
  bool operator==(const Report&) const = default;
};

// Collects what a row reports instead of logging and alerting.
struct Reports {
  std::vector<Report> seen;
  // The callback holds a pointer to this object, so the Reports must outlive it and must not be
  // moved while it is in use. The tag comes as a view and is copied into a string, because the
  // viewed text may end with the call.
  RowFailureReport fn() {
    return [this](std::string_view tag, const std::string& message) { seen.push_back({std::string(tag), message}); };
  }
};

// Ids come in the area's row order, so comparing the result checks the order of the rows too.
std::vector<int> idsOf(const DynamicItemArea& area) {
  std::vector<int> ids;
  for (const SourceRow* row : area.rows()) ids.push_back(row->id());
  return ids;
}

// Instantiated tests run as "Areas/ItemAreaWidgets", which keeps them apart from the plain TEST
// cases further down that use the same suite name.
class ItemAreaWidgets : public ::testing::TestWithParam<ItemAreaKind> {};

// Adds rows 1, 2, 3, deletes 2 and adds another. The new row must be 4: counting the rows would
// give 3 again, and filling the gap would give 2.
TEST_P(ItemAreaWidgets, IdsGrowFromOneAndAreNeverReused) {
  DynamicItemArea area(GetParam());
  area.show();
  for (int i = 0; i < 3; ++i) QTest::mouseClick(area.addButton(), Qt::LeftButton);
  ASSERT_EQ(idsOf(area), (std::vector<int>{1, 2, 3}));
  // A fresh row's tag is this prefix plus its id, such as "key2" for the second SVGA row and
  // "tag2" for the second PNG row.
  const std::string prefix = GetParam() == ItemAreaKind::kSvga ? "key" : "tag";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(area.rows()[i]->tagField()->text().toStdString(), prefix + std::to_string(i + 1));
    EXPECT_EQ(area.rows()[i]->idLabel()->text().toStdString(), "id:" + std::to_string(i + 1));
  }
  // Any mouse button deletes.
  QPointer<SourceRow> second = area.rows()[1];
  // The QPointer turns null once the row is destroyed, so it can still be looked at afterwards,
  // where a plain pointer would dangle.
  QTest::mouseClick(second->deleteLabel(), Qt::RightButton);
  QTest::qWait(0);
  // Objects given to deleteLater can stay alive through ordinary event processing. Sending this
  // event type by name destroys them now, before the null check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
  QTest::mouseClick(area.addButton(), Qt::LeftButton);
  EXPECT_EQ(idsOf(area), (std::vector<int>{1, 3, 4}));
  // The tag follows the id, not the position: the new row is third in the area and still gets the
  // number 4.
  EXPECT_EQ(area.rowValues().back().tagText, prefix + "4");
}

// Walks one row from image to text, back to image and to text again, watching visibility, height
// and the font size typed on the way.
TEST_P(ItemAreaWidgets, TextTypeShowsTheTextOptionsAndKeepsTheirValues) {
  DynamicItemArea area(GetParam());
  area.show();
  area.addRow();
  QCoreApplication::processEvents();  // a row added to a shown area is shown by a posted event
  SourceRow* row = area.rows()[0];
  ASSERT_TRUE(row->isVisible());
  EXPECT_FALSE(row->textOptions()->isVisible());
  // Measured while the text options are hidden; both later height checks refer to this value.
  const int imageHeight = row->sizeHint().height();
  row->typeCombo()->setCurrentIndex(1);
  EXPECT_TRUE(row->textOptions()->isVisible());
  EXPECT_GT(row->sizeHint().height(), imageHeight);
  row->fontSizeField()->setText("18");
  row->typeCombo()->setCurrentIndex(0);
  EXPECT_FALSE(row->textOptions()->isVisible());
  // Equality, not merely a smaller height: hidden options must take no room at all.
  EXPECT_EQ(row->sizeHint().height(), imageHeight);
  row->typeCombo()->setCurrentIndex(1);
  EXPECT_EQ(row->fontSizeField()->text(), "18");
}

// The lambda names the instances, which gives test names ending in "/Svga" and "/Png" instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Areas, ItemAreaWidgets, ::testing::Values(ItemAreaKind::kSvga, ItemAreaKind::kPng),
                         [](const auto& info) { return info.param == ItemAreaKind::kSvga ? "Svga" : "Png"; });

TEST(ItemAreaWidgets, PngMaskFolderShowsThePickAndKeepsItOnCancel) {
  std::vector<std::optional<std::string>> picks{"/data/masks", std::nullopt};
  std::size_t next = 0;
  // Each click on the choose button uses up one pick: first a folder, then nullopt for a cancelled
  // dialog. A third click would index past the end of the vector, so add a pick with every click
  // added.
  DynamicItemArea area(ItemAreaKind::kPng, [&] { return picks[next++]; });
  area.show();
  area.addRow();
  // The mask label and the choose button are reached through the PNG area's own row type, so the
  // cast is checked before it is used.
  auto* row = dynamic_cast<ZuxxSourceRow*>(area.rows()[0]);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->maskPathLabel()->text(), "empty");
  // The label's "empty" is display text only; the value behind it is a missing folder, not the
  // word.
  EXPECT_EQ(row->values().maskFolder, std::nullopt);
  QTest::mouseClick(row->chooseButton(), Qt::LeftButton);
  EXPECT_EQ(row->maskPathLabel()->text(), "/data/masks");
  QTest::mouseClick(row->chooseButton(), Qt::LeftButton);
  EXPECT_EQ(row->maskPathLabel()->text(), "/data/masks");
  EXPECT_EQ(row->values().maskFolder, "/data/masks");
}

// The widget's values carry every control into the entry.
TEST(ItemAreaWidgets, RowValuesReadEveryControl) {
  DynamicItemArea area(ItemAreaKind::kSvga);
  area.addRow();
  SourceRow* row = area.rows()[0];
  // The blanks must come back untouched from values(), since trimming happens later, in the
  // mapping.
  row->tagField()->setText(" logo ");
  row->typeCombo()->setCurrentIndex(1);
  row->fitCombo()->setCurrentIndex(1);
  row->alignmentCombo()->setCurrentIndex(3);
  row->colorField()->setText("#ff0000");
  row->fontSizeField()->setText("20");
  row->boldCheckBox()->setChecked(true);
  // In order: id, tag, type index, fit index, colour, alignment index, font size text, bold, mask
  // folder. The controls get values that differ from a fresh row's, so one that is not read shows
  // up. The folder stays nullopt for an SVGA row.
  ItemRowValues expected{1, " logo ", 1, 1, "#ff0000", 3, "20", true, std::nullopt};
  EXPECT_EQ(row->values(), expected);
}

// --- The row mapping -------------------------------------------------------

struct MappingCase {
  const char* name;
  ItemRowValues row;
  SrcEntry expected;  // maskPath left empty: checked apart
};
// Prints the case name on a failure; without it GoogleTest would dump the struct as bytes.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

// Builds an expected entry. The load type is "net" for every row, so it is no parameter, and the
// mask path is left for the caller to fill in.
SrcEntry entryOf(const char* id, const char* type, const char* tag, const char* fit, const char* color,
                 const char* style, float fontSize, int alignment) {
  SrcEntry e;
  e.srcId = id;
  e.srcType = type;
  e.srcTag = tag;
  e.loadType = "net";
  e.fitType = fit;
  e.color = std::string(color);
  e.style = style;
  e.fontSize = fontSize;
  e.textAlignment = alignment;
  return e;
}

// A row as added, with its tag and type set.
ItemRowValues rowOf(int id, std::string tag, int typeIndex = 0, std::optional<std::string> maskFolder = std::nullopt) {
  ItemRowValues row;
  row.id = id;
  row.tagText = std::move(tag);
  row.typeIndex = typeIndex;
  row.maskFolder = std::move(maskFolder);
  return row;
}

// A text row (type index 1) with id 2 and a fixed mask folder, so that a case spells out just the
// font size, weight, colour or alignment it is about.
ItemRowValues textRow(const char* fontSize, bool bold = false, const char* color = "#000000", int alignment = 0) {
  return ItemRowValues{2, "tag2", 1, 0, color, alignment, fontSize, bold, std::string("/masks/t")};
}

class RowMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(RowMapping, MakesTheEntryOfTheRow) {
  const MappingCase& c = GetParam();
  Reports reports;
  // The input path is empty because a PNG row brings its own mask folder; no work folder is
  // derived from it.
  auto entry = makeSource(ItemAreaKind::kPng, c.row, "", reports.fn());
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(reports.seen.empty());
  SrcEntry expected = c.expected;
  // Dereferenced without a check, so every case in the table has to give a mask folder.
  expected.maskPath = *c.row.maskFolder;
  EXPECT_EQ(*entry, expected);
}

// Alignment in the entry is the combo index minus one: index 0 gives -1, 1 gives 0 and 3 gives 2.
// Nothing selected (-1) also gives -1, and for type and fit it falls back to "img" and "fitXY".
// The image row with index 2 therefore keeps alignment 1, while its "red", "30" and bold are
// replaced by defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowMapping,
    ::testing::Values(MappingCase{"FreshImageRow",
                                  {1, "tag1", 0, 0, "#000000", 0, "0", false, "/m/a"},
                                  entryOf("1", "img", "tag1", "fitXY", "#000000", "", 0.0f, -1)},
                      MappingCase{"CenterCropIsCenterFull",
                                  {1, "tag1", 0, 1, "#000000", 0, "0", false, "/m/a"},
                                  entryOf("1", "img", "tag1", "centerFull", "#000000", "", 0.0f, -1)},
                      MappingCase{"NothingSelectedIsImageFitXYNone",
                                  {1, "tag1", -1, -1, "#000000", -1, "0", false, "/m/a"},
                                  entryOf("1", "img", "tag1", "fitXY", "#000000", "", 0.0f, -1)},
                      // The hidden text options of an image row give their defaults, all but the alignment.
                      MappingCase{"ImageRowKeepsItsAlignmentOnly",
                                  {1, "tag1", 0, 0, "red", 2, "30", true, "/m/a"},
                                  entryOf("1", "img", "tag1", "fitXY", "#000000", "", 0.0f, 1)},
                      MappingCase{"TagTrimmedInnerBlanksKept",
                                  {1, " \t my tag \n", 0, 0, "#000000", 0, "0", false, "/m/a"},
                                  entryOf("1", "img", "my tag", "fitXY", "#000000", "", 0.0f, -1)},
                      MappingCase{"TextFontSizeTrimmed", textRow(" 12.5 "),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 12.5f, -1)},
                      MappingCase{"TextNegativeFontSizeIsZero", textRow("-3"),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 0.0f, -1)},
                      MappingCase{"TextLettersFontSizeIsZero", textRow("big"),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 0.0f, -1)},
                      MappingCase{"TextEmptyFontSizeIsZero", textRow(""),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 0.0f, -1)},
                      MappingCase{"TextExponentFontSize", textRow("1.5e1"),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 15.0f, -1)},
                      MappingCase{"TextBoldColourTrimmedNotChecked", textRow("0", true, "  red "),
                                  entryOf("2", "txt", "tag2", "fitXY", "red", "b", 0.0f, -1)},
                      MappingCase{"TextLeft", textRow("0", false, "#000000", 1),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 0.0f, 0)},
                      MappingCase{"TextCenter", textRow("0", false, "#000000", 2),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 0.0f, 1)},
                      MappingCase{"TextRight", textRow("0", false, "#000000", 3),
                                  entryOf("2", "txt", "tag2", "fitXY", "#000000", "", 0.0f, 2)}),
    zov::test::caseName);

TEST(FontSize, OnlyPlainDecimalsAreNumbers) {
  EXPECT_EQ(readFontSize("+7"), 7.0f);
  EXPECT_EQ(readFontSize(".5"), 0.5f);
  EXPECT_EQ(readFontSize("3."), 3.0f);
  EXPECT_EQ(readFontSize("0.1"), 0.1f);  // read in single precision, not rounded twice
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit has to be checked by itself.
  EXPECT_FALSE(std::signbit(readFontSize("-0")));
  // A text is taken whole or not at all: "12f" gives 0, not 12. An exponent is fine after digits
  // ("1.5e1" is 15 in the table above), but "e5" has none before it.
  for (const char* bad : {"0x10", "NaN", "Infinity", "12f", "1,5", "--1", "e5"})
    EXPECT_EQ(readFontSize(bad), 0.0f) << bad;
}

// --- Mask folders and failures ----------------------------------------------

TEST(RowMapping, SvgaRowsMakeTheirMaskFolderInTheFilesWorkFolder) {
  // No clip.svga is written: the mapping works from the path alone and derives the work folder
  // from it.
  const std::string svga = test::makeScratchDir("svga-in") + "/clip.svga";
  Reports reports;
  const auto image = makeSource(ItemAreaKind::kSvga, rowOf(1, "key1"), svga, reports.fn());
  ASSERT_TRUE(image.has_value());
  const std::string work = TempDirUtil::prepareWorkDir(svga, false);
  EXPECT_EQ(*image, [&] {
    SrcEntry e = entryOf("1", "img", "key1", "fitXY", "#000000", "", 0.0f, -1);
    e.maskPath = work + "/imgMask_key1";
    return e;
  }());
  EXPECT_TRUE(fs::is_directory(work + "/imgMask_key1"));

  // The type picks the folder prefix: type index 1 gives "txtMask_" where an image row gets
  // "imgMask_".
  const auto txt = makeSource(ItemAreaKind::kSvga, rowOf(2, "title", 1), svga, reports.fn());
  ASSERT_TRUE(txt.has_value());
  EXPECT_EQ(txt->maskPath, work + "/txtMask_title");
  EXPECT_TRUE(fs::is_directory(txt->maskPath));
  EXPECT_TRUE(reports.seen.empty());
}

TEST(RowMapping, EmptyTagAndMissingMaskFolderAreReportedWithoutEntry) {
  const std::string svga = test::makeScratchDir("svga-empty") + "/blank.svga";
  Reports reports;
  // Three blanks are trimmed to nothing, so this counts as an empty tag.
  EXPECT_FALSE(makeSource(ItemAreaKind::kSvga, rowOf(3, "   "), svga, reports.fn()).has_value());
  // The mask folder is made before the tag is checked: the prefix alone.
  EXPECT_TRUE(fs::is_directory(TempDirUtil::prepareWorkDir(svga, false) + "/imgMask_"));
  // The tag is fine and no folder was picked, which leaves the mask path as the one thing to
  // report.
  EXPECT_FALSE(makeSource(ItemAreaKind::kPng, rowOf(4, "tag4"), "", reports.fn()).has_value());
  EXPECT_FALSE(makeSource(ItemAreaKind::kPng, rowOf(5, ""), "", reports.fn()).has_value());  // the tag is told first
  // One report per refused row, in call order. The first field tells the two kinds of row apart.
  EXPECT_EQ(reports.seen, (std::vector<Report>{{"SVGA2ZovUI", "id:3 source tag is empty"},
                                               {"ZuxxUI", "id:4 mask path is empty"},
                                               {"ZuxxUI", "id:5 source tag is empty"}}));
}

// The tag becomes part of a folder name, so a "/" in it could lead out of the work folder. The row
// has to be refused before any folder is made, unlike the empty tag above.
TEST(RowMapping, SvgaTagWithAPathSeparatorIsRefusedAndMakesNoFolder) {
  const std::string dir = test::makeScratchDir("svga-escape");
  const std::string svga = dir + "/escape.svga";
  // This call names the folder without creating it; the final check that the folder does not exist
  // depends on that.
  const std::string work = TempDirUtil::prepareWorkDir(svga, false);
  for (const char* tag : {"../x", "/abs", "a/../../../y", "/../../z"}) {
    // Fresh for each tag, so that exactly one report is expected every time.
    Reports reports;
    EXPECT_FALSE(makeSource(ItemAreaKind::kSvga, rowOf(7, tag), svga, reports.fn()).has_value()) << tag;
    EXPECT_EQ(reports.seen, (std::vector<Report>{{"SVGA2ZovUI", "id:7 source tag must not hold \"/\""}})) << tag;
  }
  // Nothing was made: neither the file's work folder nor anything beside the input.
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace zov::ui
