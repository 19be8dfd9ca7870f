/*
 * Builds the converter window and carries a click on its create button through to the conversion
 * engine. The constructor makes the controls, lays them out and fills them from the settings file;
 * from then on the selected radio decides which sections and rows are shown. A click copies the
 * controls into a WindowSnapshot on the UI thread and hands it to a thread in runs_, which checks
 * the path and starts one conversion or a whole batch. That thread reads the snapshot instead of
 * the widgets and sends its window changes through post(), which queues them for the UI thread.
 * The destructor waits for these threads and for the engine, since both work with this window.
 */
#include "ui/tool_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <filesystem>
#include <span>

#include "common/app_info.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "ui/base_dir_rule.h"
#include "ui/convert_callback.h"
#include "ui/dynamic_item_area.h"
#include "ui/ui_log_sink.h"
#include "ui/window_record.h"

namespace zov::ui {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTag = "ToolUI";

// Turned into a QString with fromUtf8 in buildSettingsRow, so the text has to reach the binary as
// UTF-8 for the Chinese half to show.
const char* const kHdrHelpText =
    "HDR ensures the output of WYMP4 animations is more clearer,\n"
    "but it may slightly increase CPU usage and file size. \n"
    "The larger the factor, the more noticeable the increase. \n"
    "The default value of 1.0 represents the original output.\n"
    "\n"
    "高清模式可以保证输出的wymp4动画清晰，\n"
    "但是CPU以及文件大小上会有小幅增大。\n"
    "对应关系为：系数越大，增大越明显，\n"
    "默认1.0为原始输出";

// The label has no parent yet; the layout it is added to gives it one, and with that an owner.
QLabel* makeLabel(const std::string& text) { return new QLabel(QString::fromStdString(text)); }

// The size is in pixels, not points, so the font does not grow with the screen's DPI setting.
QFont pixelFont(int pixels) {
  QFont font;
  font.setPixelSize(pixels);
  return font;
}

// Items keep the order of the array, so the combo's current index is also an index into it;
// readControls relies on this for kHdrFactorItems.
QComboBox* makeFloatCombo(std::span<const float> items) {
  auto* combo = new QComboBox;
  for (float item : items) combo->addItem(QString::fromStdString(floatText(item)));
  return combo;
}

}  // namespace

// A seam left null is replaced by the real engine starter or the Qt desktop, so a caller may
// replace just one of the two.
ToolUI::ToolUI(WindowSeams seams)
    : engine_(seams.engine ? seams.engine : makeAnimToolStarter()),
      desktop_(seams.desktop ? seams.desktop : makeQtDesktop()) {
  // The order matters: naming and layout need the controls made first, the log sink is attached
  // once logArea exists and before loadSettings can log an error, and loadSettings comes last
  // because it fills and shows controls that the earlier steps set up.
  makeFields();
  nameControls();
  applyOsFlag(desktop_->osName());
  UiLogSink::install().attach(this);
  buildLayout();
  placeItemAreas();
  loadSettings();
}

// The sink lets go of the window first, then the runs are joined, because their threads use this
// object. The join blocks the UI thread, which works because post() queues and returns; a blocking
// call to the UI thread from a run would deadlock here.
ToolUI::~ToolUI() {
  UiLogSink::install().attach(nullptr);
  waitForRuns();
}

void ToolUI::start() {
  // The version line is a view, so its length is passed along instead of counting on a terminating
  // zero.
  setWindowTitle(QString::fromUtf8(kVersionLine.data(), static_cast<int>(kVersionLine.size())));
  resize(kWidth, kHeight);
  show();
}

// Most controls start without a parent and get one when their row is laid out. The tooltip, the
// audio toggle and the choose buttons are made later, by the rows that hold them.
void ToolUI::makeFields() {
  setObjectName("ToolUI");
  c_.fpsSpinner = new QSpinBox;
  c_.fpsSpinner->setRange(1, 60);
  // This value stands only if no settings record can be made; otherwise applySettings replaces it.
  c_.fpsSpinner->setValue(24);
  c_.fpsSpinner->setWrapping(false);
  // Only the arrows change the frame rate.
  if (auto* edit = c_.fpsSpinner->findChild<QLineEdit*>()) edit->setReadOnly(true);
  c_.alphaScaleCombo = new QComboBox;
  c_.framesPathField = new QLineEdit;
  c_.createButton = new QPushButton(QStringLiteral("create ZOV"));
  c_.logArea = new QPlainTextEdit;
  c_.audioPathField = new QLineEdit;
  c_.audioGroup = new QWidget;
  c_.settingsRow = new QWidget;
  c_.compatibilityCheckBox = new QCheckBox(QStringLiteral("Compatibility mode"));
  c_.hdrLabel = makeLabel("        HDR Factor: ");
  c_.hdrCombo = makeFloatCombo(kHdrFactorItems);
  c_.hdrHelpLabel = new QLabel(QStringLiteral("？"));
  c_.fpsRow = new QWidget;
  c_.alphaScaleRow = new QWidget;
  c_.bitrateRow = new QWidget;
  c_.bitrateField = new QLineEdit;
  // This field is in no layout, hence the explicit parent. It stays hidden and just carries the
  // crf number from the settings to the snapshot.
  c_.crfField = new QLineEdit(this);
  c_.crfField->hide();
  c_.statusLabel = new QLabel;
  c_.pngItemArea = new QWidget;
  // A layout constructed with a widget installs itself there, which is how placeItemAreas can
  // later reach it through layout().
  new QVBoxLayout(c_.pngItemArea);
  c_.pngItemArea->layout()->setContentsMargins(0, 0, 0, 0);
  c_.resourceGroup = new QButtonGroup(this);
  // A type's slot is the index of both its radio and its section, so the two arrays stay in step.
  for (const InputType& type : kInputTypes) {
    c_.radios[type.slot] = new QRadioButton(type.name);
    c_.sections[type.slot] = new QWidget;
  }
}

// The names by which tests and the smoke run find the controls.
void ToolUI::nameControls() {
  // These names are looked up as strings from outside this class, so renaming one breaks the
  // lookup without a compile error.
  const std::pair<QWidget*, const char*> names[] = {{c_.fpsSpinner, "fpsSpinner"},
                                                    {c_.alphaScaleCombo, "alphaScaleCombo"},
                                                    {c_.framesPathField, "framesPathField"},
                                                    {c_.createButton, "createButton"},
                                                    {c_.logArea, "logArea"},
                                                    {c_.audioPathField, "audioPathField"},
                                                    {c_.audioGroup, "audioGroup"},
                                                    {c_.settingsRow, "settingsRow"},
                                                    {c_.compatibilityCheckBox, "compatibilityCheckBox"},
                                                    {c_.hdrLabel, "hdrLabel"},
                                                    {c_.hdrCombo, "hdrCombo"},
                                                    {c_.hdrHelpLabel, "hdrHelpLabel"},
                                                    {c_.fpsRow, "fpsRow"},
                                                    {c_.alphaScaleRow, "alphaScaleRow"},
                                                    {c_.bitrateRow, "bitrateRow"},
                                                    {c_.bitrateField, "bitrateField"},
                                                    {c_.crfField, "crfField"},
                                                    {c_.statusLabel, "statusLabel"},
                                                    {c_.pngItemArea, "pngItemArea"}};
  for (auto [widget, name] : names) widget->setObjectName(name);
  // By type: "svgaRadio", "svgaSection", "svgaPathField", "svgaBatchCheckBox", ...
  for (const InputType& type : kInputTypes) {
    const QString name = type.name;
    c_.radios[type.slot]->setObjectName(name + "Radio");
    c_.sections[type.slot]->setObjectName(name + "Section");
    // The panel is an optional index into panels_. A type without one has no path field or batch
    // box to name here.
    if (!type.panel) continue;
    panels_[*type.panel]->pathField()->setObjectName(name + "PathField");
    panels_[*type.panel]->batchCheckBox()->setObjectName(name + "BatchCheckBox");
  }
}

// The dynamic-item editors fill the PNG section's container and the SVGA panel's.
void ToolUI::placeItemAreas() {
  // The editor gets a callback instead of the window itself, so the folder chooser and its start
  // folder stay here. Adding the editor to the layout makes the container its owner.
  pngItems_ = new ZuxxUI([this] { return chooseMaskFolder(); });
  pngItems_->setObjectName("zuxxPanel");
  c_.pngItemArea->layout()->addWidget(pngItems_);
  svgaItems_ = new DynamicItemArea(ItemAreaKind::kSvga);
  svgaItems_->setObjectName("svgaItemEditor");
  svgaPanel_.itemArea()->layout()->addWidget(svgaItems_);
}

void ToolUI::buildLayout() {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(10);
  // A builder must return a widget that already has a layout, because the loop below sets the
  // margins through row->layout().
  QWidget* rows[] = {buildSettingsRow(),
                     buildFpsRow(),
                     buildBitrateRow(),
                     buildAlphaScaleRow(),
                     buildResourceRow(),
                     buildPngSection(),
                     buildSvgaSection(),
                     buildPanelSection(kResWebp),
                     buildPanelSection(kResQaz),
                     buildPanelSection(kResLottie),
                     buildCreateRow()};
  for (QWidget* row : rows) {
    // A hidden row takes its margin with it.
    row->layout()->setContentsMargins(10, 5, 0, 0);
    box->addWidget(row);
  }
  QWidget* log = buildLogArea();
  log->layout()->setContentsMargins(10, 5, 0, 0);
  // The stretch of 1 gives the log the spare height when the window grows; the rows above are
  // added without one.
  box->addWidget(log, 1);
  // The sections sit under each other in the same box, and updateSections later leaves just the
  // selected one visible.
  for (ResourceType type : {kResWebp, kResQaz, kResLottie}) setShown(c_.sections[inputType(type)->slot], false);
}

QWidget* ToolUI::buildSettingsRow() {
  QGridLayout* grid = makeGrid(c_.settingsRow);
  // The blank labels in columns 0 and 4 are spacers.
  grid->addWidget(makeLabel("         "), 0, 0);
  // applySettings restores neither this box nor the HDR factor, so both open with the values set
  // here.
  c_.compatibilityCheckBox->setChecked(true);
  grid->addWidget(c_.compatibilityCheckBox, 0, 1);
  grid->addWidget(c_.hdrLabel, 0, 2);
  c_.hdrCombo->setCurrentIndex(0);
  grid->addWidget(c_.hdrCombo, 0, 3);
  grid->addWidget(makeLabel("   "), 0, 4);
  c_.hdrHelpLabel->setFont(pixelFont(15));
  // Enter and Leave events of the label reach eventFilter through this, which shows and hides the
  // tooltip.
  c_.hdrHelpLabel->installEventFilter(this);
  grid->addWidget(c_.hdrHelpLabel, 0, 5);
  // Shown and hidden at once by the pointer, not after the hover delay of an ordinary tooltip.
  c_.hdrTooltip = new QLabel(QString::fromUtf8(kHdrHelpText), c_.hdrHelpLabel, Qt::ToolTip);
  c_.hdrTooltip->setObjectName("hdrTooltip");
  c_.hdrTooltip->setFont(pixelFont(15));
  c_.hdrTooltip->setMargin(4);
  // A plain label has no tooltip look of its own, so it borrows the tooltip palette and fills its
  // own background.
  c_.hdrTooltip->setPalette(QToolTip::palette());
  c_.hdrTooltip->setAutoFillBackground(true);
  c_.hdrTooltip->setFrameStyle(QFrame::Box | QFrame::Plain);
  return c_.settingsRow;
}

// A row label, one control and a note after it.
QWidget* ToolUI::buildValueRow(QWidget* row, int gap, const std::string& label, QWidget* control,
                               const std::string& note) {
  QGridLayout* grid = makeGrid(row, gap);
  grid->addWidget(makeRowLabel(label), 0, 0);
  grid->addWidget(control, 0, 1);
  grid->addWidget(makeLabel(note), 0, 2);
  return row;
}

QWidget* ToolUI::buildFpsRow() {
  c_.fpsSpinner->setFixedSize(60, 20);
  return buildValueRow(c_.fpsRow, 0, "fps", c_.fpsSpinner, " (Only available for png)");
}

QWidget* ToolUI::buildBitrateRow() {
  c_.bitrateField->setFixedSize(60, 20);
  return buildValueRow(c_.bitrateRow, 5, "bitrate", c_.bitrateField, "k (default 1000k)");
}

QWidget* ToolUI::buildAlphaScaleRow() {
  // Positions matter here: applySettings looks up the stored scale by its place in this array, and
  // readControls passes on the index instead of the number.
  for (float item : kAlphaScaleItems) c_.alphaScaleCombo->addItem(QString::fromStdString(floatText(item)));
  c_.alphaScaleCombo->setCurrentIndex(0);
  return buildValueRow(c_.alphaScaleRow, 5, "alpha scale", c_.alphaScaleCombo, "(default 0.5, only available for png)");
}

QWidget* ToolUI::buildResourceRow() {
  auto* row = new QWidget;
  QGridLayout* grid = makeGrid(row);
  grid->addWidget(makeRowLabel("resource"), 0, 0);
  auto* radios = new QWidget;
  QGridLayout* radioGrid = makeGrid(radios, 5);
  for (const InputType& type : kInputTypes) {
    // A button group is exclusive by default, so selecting one radio clears the others, and a user
    // cannot clear the last one by clicking it.
    c_.resourceGroup->addButton(c_.radios[type.slot], type.type);
    radioGrid->addWidget(c_.radios[type.slot], 0, static_cast<int>(type.slot));
  }
  grid->addWidget(radios, 0, 1);
  c_.radios[0]->setChecked(true);
  // Attached after the first selection, which therefore updates nothing.
  for (QRadioButton* radio : c_.radios)
    connect(radio, &QRadioButton::toggled, this, [this](bool selected) {
      // A change of selection emits toggled twice, for example false from png and true from svga.
      // Acting on true alone updates the sections once.
      if (selected) updateSections();
    });
  return row;
}

QWidget* ToolUI::buildPngSection() {
  QWidget* section = c_.sections[inputType(kResPng)->slot];
  QGridLayout* grid = makeGrid(section, 0, 10);
  grid->addWidget(buildFramesPathRow(), 0, 0);
  grid->addWidget(buildAudioRow(), 1, 0);
  grid->addWidget(c_.pngItemArea, 2, 0);
  return section;
}

// A row label, then the path field (400 x 20) and its "choose" button side by
// side in box, a new one when box is null. Gives the row's grid.
QGridLayout* ToolUI::buildPathRow(QWidget* row, const std::string& label, QWidget* box, QLineEdit* field,
                                  const char* chooseName, void (ToolUI::*choose)()) {
  QGridLayout* grid = makeGrid(row);
  grid->addWidget(makeRowLabel(label), 0, 0);
  // The audio row passes its own box, so that toggleAudioRow can hide the field and button
  // together while the label and the toggle stay visible.
  if (!box) box = new QWidget;
  QGridLayout* boxGrid = makeGrid(box);
  field->setFixedSize(400, 20);
  boxGrid->addWidget(field, 0, 0);
  auto* button = new QPushButton(QStringLiteral("choose"));
  button->setObjectName(chooseName);
  // The member pointer is called on this window, which lets one builder serve rows with different
  // choosers.
  connect(button, &QPushButton::clicked, this, [this, choose] { (this->*choose)(); });
  boxGrid->addWidget(button, 0, 1);
  grid->addWidget(box, 0, 1);
  return grid;
}

QWidget* ToolUI::buildFramesPathRow() {
  auto* row = new QWidget;
  buildPathRow(row, "frames path", nullptr, c_.framesPathField, "framesChooseButton", &ToolUI::chooseFramesFolder);
  return row;
}

QWidget* ToolUI::buildAudioRow() {
  auto* row = new QWidget;
  QGridLayout* grid =
      buildPathRow(row, "audio(mp3)", c_.audioGroup, c_.audioPathField, "audioChooseButton", &ToolUI::chooseAudioFile);
  c_.audioToggle = makeLabel("+");
  c_.audioToggle->setObjectName("audioToggle");
  // A QLabel has no clicked signal, so the mouse press is caught in eventFilter.
  c_.audioToggle->installEventFilter(this);
  grid->addWidget(c_.audioToggle, 0, 2);
  setShown(c_.audioGroup, false);  // the row opens with "+"
  return row;
}

QWidget* ToolUI::buildSvgaSection() {
  QWidget* section = c_.sections[inputType(kResSvga)->slot];
  QGridLayout* grid = makeGrid(section, 0, 10);
  grid->addWidget(svgaPanel_.buildFileRow([this](InputPanel& panel) { choosePath(panel); }), 0, 0);
  QWidget* area = svgaPanel_.itemArea();
  area->setObjectName("svgaItemArea");
  grid->addWidget(area, 1, 0);
  return section;
}

QWidget* ToolUI::buildPanelSection(ResourceType type) {
  const InputType& row = *inputType(type);
  QWidget* section = c_.sections[row.slot];
  QGridLayout* grid = makeGrid(section);
  // value() throws for a type without a panel, so this builder may be called only for types that
  // have one.
  grid->addWidget(panels_[row.panel.value()]->buildPanel([this](InputPanel& chosen) { choosePath(chosen); }), 0, 0);
  return section;
}

QWidget* ToolUI::buildCreateRow() {
  auto* row = new QWidget;
  QGridLayout* grid = makeGrid(row);
  connect(c_.createButton, &QPushButton::clicked, this, [this] { onCreateClicked(); });
  grid->addWidget(c_.createButton, 0, 0);
  // The status label doubles as a link: eventFilter opens the output folder when it is pressed
  // while reading "open output".
  c_.statusLabel->installEventFilter(this);
  grid->addWidget(c_.statusLabel, 0, 1);
  return row;
}

QWidget* ToolUI::buildLogArea() {
  auto* pane = new QWidget;
  auto* box = new QVBoxLayout(pane);
  box->setSpacing(0);
  c_.logArea->setReadOnly(true);
  c_.logArea->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  c_.logArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->addWidget(c_.logArea, 1);
  box->addSpacing(10);
  return pane;
}

InputPanel& ToolUI::panelOf(std::int32_t type) {
  const InputType* row = inputType(type);
  // A number without a panel gets the last one.
  return *panels_[row && row->panel ? *row->panel : panels_.size() - 1];
}

// Reads the radios themselves, so it must run on the UI thread. The conversion thread uses the
// snapshot's resourceType instead.
ResourceType ToolUI::selectedType() const {
  for (const InputType& type : kInputTypes)
    if (c_.radios[type.slot]->isChecked()) return type.type;
  return kResNone;
}

// A number without a radio selects "png".
void ToolUI::selectType(std::int32_t type) {
  // inputType gives null for a number outside the table, as a settings file may hold; slot 0 is
  // taken then.
  const InputType* row = inputType(type);
  c_.radios[row ? row->slot : 0]->setChecked(true);
}

void ToolUI::setShown(QWidget* node, bool shown) { node->setVisible(shown); }

void ToolUI::updateSections() {
  const ResourceType type = selectedType();
  // Without a selection the sections and the compatibility box stay as they are, while the rows
  // below are hidden.
  if (type != kResNone) {
    for (const InputType& row : kInputTypes) setShown(c_.sections[row.slot], row.type == type);
    // The comparison leans on the numeric order of ResourceType: types numbered above kResSvga
    // hide the box.
    setShown(c_.compatibilityCheckBox, type <= kResSvga);
  }
  for (QWidget* hdr :
       {static_cast<QWidget*>(c_.hdrLabel), static_cast<QWidget*>(c_.hdrCombo), static_cast<QWidget*>(c_.hdrHelpLabel)})
    setShown(hdr, type == kResSvga);
  // Each call puts the factor back to the first item, so one chosen for svga is gone after
  // switching to another type and back.
  c_.hdrCombo->setCurrentIndex(0);
  setShown(c_.fpsRow, type == kResPng);
  setShown(c_.alphaScaleRow, type == kResPng);
  setShown(c_.bitrateRow, type == kResPng || type == kResSvga);
}

bool ToolUI::eventFilter(QObject* watched, QEvent* event) {
  // The base class returns false, so the labels still get the events watched here. The status text
  // is compared as well as openTarget_, because the target survives from an earlier success: with
  // "create error!" showing, a press must not open that older folder.
  if (watched == c_.hdrHelpLabel && event->type() == QEvent::Enter) showTooltip();
  else if (watched == c_.hdrHelpLabel && event->type() == QEvent::Leave) hideTooltip();
  else if (watched == c_.audioToggle && event->type() == QEvent::MouseButtonPress) toggleAudioRow();
  else if (watched == c_.statusLabel && event->type() == QEvent::MouseButtonPress && openTarget_ &&
           c_.statusLabel->text() == "open output")
    openOutputDir(*openTarget_);
  return QWidget::eventFilter(watched, event);
}

void ToolUI::toggleAudioRow() {
  // Whether the row is open is whether its group is shown, whatever the sections around it show.
  const bool open = c_.audioGroup->isHidden();
  // The group's hidden flag is the row's state; readControls reads the same flag for audioOpen,
  // and a closed row keeps its path text.
  setShown(c_.audioGroup, open);
  c_.audioToggle->setText(open ? "x" : "+");
}

void ToolUI::showTooltip() {
  if (c_.hdrTooltip->isVisible()) return;
  // The tooltip is a top-level window, so the label's corner is converted to screen coordinates.
  const QRect bounds(c_.hdrHelpLabel->mapToGlobal(QPoint(0, 0)), c_.hdrHelpLabel->size());
  c_.hdrTooltip->adjustSize();
  // It opens from the middle of the label, 10 pixels below it. A label at (300, 100) of 16 x 20
  // puts it at (308, 130). The gap keeps it out from under the pointer, where it would take the
  // hover from the label.
  c_.hdrTooltip->move(bounds.left() + bounds.width() / 2, bounds.top() + bounds.height() + 10);
  c_.hdrTooltip->show();
}

void ToolUI::hideTooltip() {
  if (c_.hdrTooltip->isVisible()) c_.hdrTooltip->hide();
}

void ToolUI::loadSettings() {
  // Making the record can throw, and it must outlive the try block, hence the optional that is
  // filled inside it.
  std::optional<CommonArg> record;
  try {
    record.emplace();
  } catch (const std::exception& e) {
    // The run folder cannot be used (another user's, say): the window still
    // opens, with the values of its layout, and every conversion says why it fails.
    LogUtil::logError(kTag, e.what());
    // applySettings, which normally ends up here, is skipped without a record, so the sections are
    // set for the first radio directly.
    updateSections();
    return;
  }
  // An unreadable file counts as a missing one: left empty, the hidden crf
  // field would refuse every conversion.
  try {
    if (Status loaded = settings_.load(desktop_->settingsPath()); loaded) {
      settings_.getProperties(*record);
    } else {
      LogUtil::logError(kTag, loaded.error().text);
    }
  } catch (const std::exception& e) {
    // What the system throws (no memory, say) costs the settings, never the window.
    LogUtil::logError(kTag, e.what());
  }
  // Runs after a failed load too; the record then holds its defaults, and the fields are filled
  // from those.
  applySettings(*record);
}

void ToolUI::applySettings(const CommonArg& record) {
  // A path missing from the record becomes an empty field.
  auto text = [](const std::optional<std::string>& value) { return QString::fromStdString(value.value_or("")); };
  // The spinner clamps to its range of 1 to 60, so a stored 90 shows as 60 and a 0 as 1.
  c_.fpsSpinner->setValue(record.fps);
  c_.framesPathField->setText(text(record.inputPngDirPath));
  c_.audioPathField->setText(text(record.audioPath));
  c_.bitrateField->setText(QString::number(record.bitrate));
  c_.crfField->setText(QString::number(record.crf));
  selectType(record.resMediaType);
  for (const InputType& type : kInputTypes) {
    if (!type.panel) continue;
    // type.fields holds pointers to members of CommonArg, so one loop reads the differently named
    // fields of each type. The batch flag picks which of two stored paths is shown, the folder or
    // the file.
    const bool batch = record.*type.fields.batchFlag;
    InputPanel& panel = *panels_[*type.panel];
    panel.setBatch(batch);
    panel.setPathText((batch ? record.*type.fields.batchDir : record.*type.fields.file).value_or(""));
  }
  // selectType updates the sections only when the selection changes. If the stored type is the
  // radio already selected, no signal comes, and this call does the work.
  updateSections();
  for (std::size_t i = 0; i < std::size(kAlphaScaleItems); ++i) {
    // The floats are compared exactly, so a stored scale must equal an item to be selected. One
    // that matches none leaves the combo on its first item.
    if (kAlphaScaleItems[i] != record.scale) continue;
    c_.alphaScaleCombo->setCurrentIndex(static_cast<int>(i));
    break;
  }
}

// Uses the path that loadSettings reads, so the next window opens with these values. The caller
// gets the reason of a failure; nothing is reported here.
Status ToolUI::saveSettings(const CommonArg& record) { return settings_.save(desktop_->settingsPath(), record); }

// Must run on the UI thread. It copies plain values, so a run is unaffected by edits made after
// the click.
WindowSnapshot ToolUI::readControls() const {
  WindowSnapshot s;
  s.resourceType = selectedType();
  s.fps = c_.fpsSpinner->value();
  s.framesPath = c_.framesPathField->text().toStdString();
  s.alphaScaleIndex = c_.alphaScaleCombo->currentIndex();
  const int hdrIndex = c_.hdrCombo->currentIndex();
  // currentIndex is -1 for a combo without a selection; the factor is then 1.0 instead of a read
  // outside the array.
  s.hdrFactor =
      hdrIndex >= 0 && hdrIndex < static_cast<int>(std::size(kHdrFactorItems)) ? kHdrFactorItems[hdrIndex] : 1.0f;
  s.compatibilityMode = c_.compatibilityCheckBox->isChecked();
  s.audioOpen = !c_.audioGroup->isHidden();
  s.audioPath = c_.audioPathField->text().toStdString();
  s.bitrateText = c_.bitrateField->text().toStdString();
  s.crfText = c_.crfField->text().toStdString();
  for (std::size_t i = 0; i < s.panels.size(); ++i) s.panels[i] = {panels_[i]->pathText(), panels_[i]->isBatch()};
  // No selection counts as PNG frames, whose rows the record then takes.
  if (s.resourceType == kResSvga) s.items = svgaItems_->rowValues();
  else if (s.resourceType <= kResPng) s.items = pngItems_->rowValues();
  return s;
}

// Runs the change later on the UI thread, in the order posted, even when called from that thread.
// The caller has returned by then, so a change must capture its data by value. Qt drops changes
// still queued when the window is destroyed.
void ToolUI::post(std::function<void()> change) {
  QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void ToolUI::showAlert(const std::string& message, const std::string& title) {
  post([this, message, title] { desktop_->showAlert(message, title); });
}

void ToolUI::showConvertingFile(const std::string& file) {
  // Just the last part is shown: "/in/set/a.svga" gives "Start to convert file: a.svga".
  const std::string name = fs::path(file).filename().string();
  post([this, name] { c_.statusLabel->setText(QString::fromStdString("Start to convert file: " + name)); });
}

// Touches the label directly, so it is called from posted changes. A null colour keeps the one set
// by the last coloured status.
void ToolUI::setStatus(const std::string& text, const QColor* colour) {
  c_.statusLabel->setText(QString::fromStdString(text));
  if (!colour) return;
  QPalette palette = c_.statusLabel->palette();
  palette.setColor(QPalette::WindowText, *colour);
  c_.statusLabel->setPalette(palette);
}

// Ends a run in the window, and may be called from another thread. The text "open output" must
// match the one in eventFilter exactly, or the label stops working as a link. A failure leaves
// openTarget_ alone and relies on its different text.
void ToolUI::finishConvert(bool success, const std::string& folder) {
  post([this, success, folder] {
    c_.createButton->setEnabled(true);
    static const QColor kBlue(0, 0, 255), kRed(255, 0, 0);
    if (success) openTarget_ = folder;
    setStatus(success ? "open output" : "create error!", success ? &kBlue : &kRed);
  });
}

void ToolUI::showProgress(float fraction) {
  const std::string text = progressText(fraction);
  post([this, text] { setStatus(text, nullptr); });
}

// Called from the UI thread for a click and from the conversion thread after a batch; posting
// suits both. A folder that does not open costs a log line, not the run.
void ToolUI::openOutputDir(const std::string& folder) {
  post([this, folder] {
    desktop_->openFolder(folder, [](const std::string& reason) { LogUtil::logError(kTag, reason); });
  });
}

void ToolUI::appendLogLine(const std::string& line) {
  post([this, text = QString::fromStdString(line)] {
    // insertPlainText writes at the cursor, which the user may have moved by clicking into the
    // log, so it goes to the end first. It adds no line break, so the text must bring its own. The
    // second move keeps the newest line in view.
    c_.logArea->moveCursor(QTextCursor::End);
    c_.logArea->insertPlainText(text);
    c_.logArea->moveCursor(QTextCursor::End);
  });
}

// No value means an alert has been posted, and the caller must not open a chooser.
std::optional<std::string> ToolUI::chooserStartFolder(const std::string& fieldText) {
  std::error_code ec;
  if (trimText(fieldText).empty()) {
    // Off macOS the base folder is ".", which has no parent: the working folder then.
    fs::path parent = fs::path(appBaseDir()).parent_path();
    // A base folder "/apps/tool" starts the chooser in "/apps".
    return parent.empty() ? fs::current_path(ec).string() : parent.string();
  }
  // The overloads taking an error code do not throw, so a path that cannot be examined counts as
  // not existing here.
  if (!fs::exists(fieldText, ec)) {
    showAlert("File path does not exist.", "Error");
    return std::nullopt;
  }
  // A folder is its own start.
  if (!fs::is_regular_file(fieldText, ec)) return fieldText;
  // A file starts in its folder: "/in/a.svga" gives "/in". A bare "a.svga" has no parent and gives
  // the working folder.
  fs::path parent = fs::path(fieldText).parent_path();
  return parent.empty() ? fs::current_path(ec).string() : parent.string();
}

void ToolUI::choosePath(InputPanel& panel) {
  auto start = chooserStartFolder(panel.pathText());
  if (!start) return;
  // The batch box decides between folder and file chooser. A cancelled chooser gives no value, and
  // the field keeps its text.
  auto picked = panel.isBatch() ? desktop_->chooseFolder(nullptr, *start) : desktop_->chooseFile(nullptr, *start);
  if (picked) panel.setPathText(*picked);
}

void ToolUI::chooseFramesFolder() {
  auto start = chooserStartFolder(c_.framesPathField->text().toStdString());
  if (!start) return;
  if (auto picked = desktop_->chooseFolder(window(), *start))
    c_.framesPathField->setText(QString::fromStdString(*picked));
}

void ToolUI::chooseAudioFile() {
  // The mp3 is looked for beside the frames, not where the audio field points.
  auto start = chooserStartFolder(c_.framesPathField->text().toStdString());
  if (!start) return;
  if (auto picked = desktop_->chooseFile(window(), *start)) c_.audioPathField->setText(QString::fromStdString(*picked));
}

// A PNG row's mask folder: the chooser opens where the frames path points.
std::optional<std::string> ToolUI::chooseMaskFolder() {
  const auto start = chooserStartFolder(c_.framesPathField->text().toStdString());
  if (!start) return std::nullopt;
  return desktop_->chooseFolder(nullptr, *start);
}

void ToolUI::onCreateClicked() {
  // At once, on the UI thread: a second click cannot start a second run.
  c_.createButton->setEnabled(false);
  // The log is cleared before the version line is written, so that each run's log starts with it.
  c_.logArea->clear();
  LogUtil::logInfo(kTag, kVersionLine);
  // Taken before the thread starts, because the widgets may be read only on the UI thread.
  WindowSnapshot snapshot = readControls();
  std::lock_guard lock(runsMutex_);
  // Collects the threads of earlier runs. One not done yet is left alone, so the click does not
  // wait for it.
  for (auto it = runs_.begin(); it != runs_.end();) {
    if (!it->done->load()) {
      ++it;
      continue;
    }
    // Destroying a joinable std::thread ends the program, so it is joined before it is erased. The
    // join is short, as setting done is the thread's last step.
    it->thread.join();
    it = runs_.erase(it);
  }
  // Shared by the thread and its Run entry, so the flag exists as long as either needs it.
  auto done = std::make_shared<std::atomic<bool>>(false);
  runs_.push_back({std::thread([this, snapshot, done] {
                     runConversion(snapshot);
                     *done = true;
                   }),
                   done});
}

// Each way out must lead to the create button being enabled again: here when nothing was started,
// through finishConvert after a batch or an exception, and otherwise once the started conversion
// reports its end.
void ToolUI::runConversion(const WindowSnapshot& snapshot) {
  bool started = false;
  try {
    if (!checkSelectedPath(snapshot)) {
      post([this] { c_.createButton->setEnabled(true); });
      return;
    }
    // True means that finishBatch has already posted the final status and enabled the button.
    if (runBatch(snapshot)) return;
    started = convert(snapshot, std::nullopt, true);
    // convert gives false before it reaches the engine, so no callback will come to enable the
    // button.
    if (!started) post([this] { c_.createButton->setEnabled(true); });
  } catch (const std::exception& e) {
    // An exception leaving a thread function would end the program, so it becomes a log entry and
    // "create error!".
    LogUtil::traceError(kTag, e.what(), e.what());
    finishConvert(false, "");
  }
}

// Whether the run may go on; alerts when it may not. The PNG frames path is
// always a folder; a panel's path is one in batch mode only.
bool ToolUI::checkSelectedPath(const WindowSnapshot& s) {
  const InputType* type = inputType(s.resourceType);
  // A type outside the table has no path to check here; convert decides about it.
  if (!type) return true;
  // The frames path is wrapped as a panel in batch mode, so that one check covers both cases.
  const PanelValues frames{s.framesPath, true};
  const PanelValues& input = type->panel ? s.panelOf(*type) : frames;
  const auto alert = checkInputPath(input.pathText, input.batch);
  if (alert) showAlert(alert->message, alert->title);
  return !alert;
}

// True when a batch folder was converted.
bool ToolUI::runBatch(const WindowSnapshot& s) {
  const InputType* type = inputType(s.resourceType);
  if (!type || !type->panel || !s.panelOf(*type).batch) return false;
  const auto files = listBatchEntries(s.panelOf(*type).pathText, type->batchSuffix);
  // A folder that cannot be listed or holds no matching file is not a batch: runConversion goes on
  // with a single conversion without a path of its own.
  if (!files || files->empty()) return false;
  auto announce = [this](const std::string& file) {
    LogUtil::logInfo(kTag, "Convert file : " + lastElement(file));
    showConvertingFile(file);
  };
  // The batch shows the final status itself, after the last file.
  auto convertFile = [this, &s](const std::string& file, bool) {
    // A file whose conversion does not start stops the batch, unlike one that starts and fails,
    // which is counted in failed. The false keeps a single file from opening the output folder.
    return convert(s, file, false) ? FileStart::kStarted : FileStart::kStopped;
  };
  const BatchSteps steps{announce, convertFile};
  finishBatch(convertFiles(*files, batchGate_, steps), *files);
  return true;
}

// The batch ends with one final status: "open output" only when every file was delivered.
void ToolUI::finishBatch(const BatchResult& result, const std::vector<std::string>& files) {
  // The number of files finished is also the index of the next one. With 2 delivered and 1 failed,
  // files[3], the fourth, is the one that did not start.
  const std::size_t tried = static_cast<std::size_t>(result.delivered + result.failed);
  if (result.stopped) {
    LogUtil::logError(kTag, "batch ended: the conversion of " + lastElement(files[tried]) +
                                " did not start, so the files after it were not converted");
  } else if (result.failed > 0) {
    LogUtil::logError(kTag, "batch ended: " + std::to_string(result.delivered) + " of " + std::to_string(files.size()) +
                                " files delivered");
  }
  if (!result.everyFileDelivered()) {
    finishConvert(false, "");
    return;
  }
  // Every file of a batch delivers into the "output" folder beside it, inside the batch folder.
  const std::string output = withSlash(parentPath(absolutePath(files.back()))) + "output/";
  // For files in "/in/set" this is "/in/set/output/", which becomes the label's click target and
  // is also opened right away. files.back() needs a list that is not empty, which runBatch has
  // checked.
  finishConvert(true, output);
  openOutputDir(output);
}

// Conversion thread: one row's source entry, or nothing once the row has reported why.
std::optional<SrcEntry> ToolUI::itemSource(const ItemRowValues& row, std::int32_t type, const std::string& svgaPath) {
  // Types other than svga are treated as PNG rows, matching readControls, which takes the PNG rows
  // when nothing is selected.
  const ItemAreaKind kind = type == kResSvga ? ItemAreaKind::kSvga : ItemAreaKind::kPng;
  return makeSource(kind, row, svgaPath, [this](std::string_view tag, const std::string& message) {
    // The message goes to the log and to an alert; showAlert posts, so this may run on the
    // conversion thread.
    LogUtil::logError(tag, message);
    showAlert(message, "Error");
  });
}

// True says that the engine was started, not that the file was converted; the outcome comes later
// through the ConvertCallback. False means that nothing was started.
bool ToolUI::convert(const WindowSnapshot& snapshot, const std::optional<std::string>& path, bool openWhenDone) {
  // Each file gets a fresh record, so nothing carries over from the one before. The engine and the
  // callback share it, and it outlives this call.
  auto arg = std::make_shared<CommonArg>();
  auto items = [this](const ItemRowValues& row, std::int32_t type, const std::string& svgaPath) {
    return itemSource(row, type, svgaPath);
  };
  RecordContext context{desktop_->osName(), appBaseDir(), toolFileExists, items};
  FillResult filled = fillRecord(snapshot, path, context, *arg);
  // A bad number is logged here. Other outcomes that are not ready end without a line from this
  // method; a failed item row has been reported by itemSource.
  if (filled.outcome == FillOutcome::kBadNumber) LogUtil::logError(kTag, filled.message);
  if (filled.outcome != FillOutcome::kReady) return false;
  LogUtil::logInfo(kTag, arg->toString());
  engine_->start(arg, std::make_shared<ConvertCallback>(*this, arg, openWhenDone));
  return true;
}

void ToolUI::waitForRuns() {
  std::list<Run> runs;
  {
    // The list is taken out under the lock and joined outside it, so the mutex is not held for the
    // length of a conversion.
    std::lock_guard lock(runsMutex_);
    runs.swap(runs_);
  }
  for (auto& run : runs) run.thread.join();
  // The engine comes last: until its thread is joined, a run can still start another conversion,
  // which an earlier wait would miss.
  engine_->waitAll();
}

}  // namespace zov::ui
