/*
 * Builds the scrolling editor areas and their rows, with the differing texts and heights kept in
 * one table. A click on "add" makes a row of the area's kind and puts it into both the layout and
 * rows_; a click on a row's "delete" label travels through its listener back to removeRow. The row
 * constructors create the controls first and lay them out afterwards through buildRow. Reading
 * goes the other way: rowValues asks each listed row for a plain copy of its controls.
 */
#include "ui/dynamic_item_area.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace zov::ui {
namespace {

// Per-area texts and sizes; the two areas differ only in these.
struct AreaLook {
  const char* header;
  const char* hint;
  int height;
  const char* tagLabel;
  const char* tagPrefix;
  const char* colorLabel;
};

const AreaLook& lookOf(ItemAreaKind kind) {
  static const AreaLook kSvga{"dynamic item", "(simple animation don't need add source)", 250, " source key:", "key",
                              " text color:"};
  static const AreaLook kPng{"add source", "(simple video don't need add source)", 270, " source tag:", "tag",
                             "text color:"};
  return kind == ItemAreaKind::kSvga ? kSvga : kPng;
}

// A row of controls side by side, each at its natural size, with the given
// gap and the margins of its place in the row's box.
QGridLayout* lineGrid(QWidget* line, int left, int top) {
  auto* grid = new QGridLayout(line);
  grid->setContentsMargins(left, top, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(0);
  return grid;
}

// Puts the controls into row 0, one column each, packed to the left.
QWidget* lineOf(int left, int top, std::initializer_list<QWidget*> controls) {
  auto* line = new QWidget;
  QGridLayout* grid = lineGrid(line, left, top);
  int column = 0;
  for (QWidget* control : controls) grid->addWidget(control, 0, column++);
  // The empty column after the last control takes up the spare width. With three controls these
  // fill columns 0 to 2 and column 3 stretches, so the controls stay packed on the left.
  grid->setColumnStretch(column, 1);
  return line;
}

QLineEdit* sizedField(const QString& text, int width, int height) {
  auto* field = new QLineEdit(text);
  field->setFixedSize(width, height);
  return field;
}

QComboBox* comboOf(const QStringList& items) {
  auto* combo = new QComboBox;
  combo->addItems(items);
  combo->setCurrentIndex(0);
  return combo;
}

}  // namespace

ClickLabel::ClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
    : QLabel(text, parent), onClick_(std::move(onClick)) {}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Qt delivers the release to the label that was pressed even when the pointer has moved off it,
  // so the position is tested: dragging away before letting go cancels the click.
  if (onClick_ && rect().contains(event->position().toPoint())) onClick_();
}

// Only creates the controls. The derived constructor must call buildRow to place them, which lets
// a subclass prepare its own controls before and add lines after.
SourceRow::SourceRow(ItemAreaKind kind, int id, DeleteListener deleteListener)
    : kind_(kind), id_(id), deleteListener_(std::move(deleteListener)) {
  const AreaLook& look = lookOf(kind);
  idLabel_ = new QLabel("id:" + QString::number(id));
  tagField_ = sizedField(QString(look.tagPrefix) + QString::number(id), 120, 20);
  // makeSource reads the combos by index and not by text, so the order of the items is a contract
  // with it: type 1 is text, fit 1 is centerCrop, and alignments 1 to 3 are LEFT, CENTER and
  // RIGHT.
  typeCombo_ = comboOf({"image", "text"});
  fitCombo_ = comboOf({"fitXY", "centerCrop"});
  colorField_ = sizedField("#000000", 100, 20);
  alignmentCombo_ = comboOf({"NONE", "LEFT", "CENTER", "RIGHT"});
  fontSizeField_ = sizedField("0", 100, 20);
  boldCheckBox_ = new QCheckBox("text Bold");
  deleteLabel_ = new ClickLabel("delete", [this] {
    if (deleteListener_) deleteListener_(*this);
  });
  QPalette palette = deleteLabel_->palette();
  palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
  deleteLabel_->setPalette(palette);
}

void SourceRow::buildRow() {
  // Creates the box that addLine appends to, so no line can be added before this point.
  root_ = new QVBoxLayout(this);
  root_->setSpacing(0);
  root_->setContentsMargins(5, 5, 0, 0);
  auto* separatorLine = new QWidget;
  auto* separatorBox = new QVBoxLayout(separatorLine);
  separatorBox->setContentsMargins(10, 10, 0, 0);
  auto* separator = new QFrame;
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  separatorBox->addWidget(separator);
  addLine(separatorLine);
  addLine(buildMainLine());
  addLine(buildTextOptions());
  // The first item was selected while the combo was built, so building runs no type rule.
  connect(typeCombo_, &QComboBox::currentIndexChanged, this, [this] { applyTypeRule(); });
}

void SourceRow::addLine(QWidget* line) { root_->addWidget(line); }

QWidget* SourceRow::buildMainLine() {
  const AreaLook& look = lookOf(kind_);
  return lineOf(10, 10,
                {idLabel_, new QLabel(look.tagLabel), tagField_, new QLabel(" source type:"), typeCombo_,
                 new QLabel(" fit type:"), fitCombo_, deleteLabel_});
}

QWidget* SourceRow::buildTextOptions() {
  textOptions_ = lineOf(10, 10,
                        {new QLabel(lookOf(kind_).colorLabel), colorField_, new QLabel(" alignment:"), alignmentCombo_,
                         new QLabel("font size(px):"), fontSizeField_, boldCheckBox_});
  // Matches the type combo's starting item, "image". The type rule runs only on a later change, so
  // the first state has to be set here.
  textOptions_->setVisible(false);
  return textOptions_;
}

// A hidden widget takes no room in its layout, so hiding the line also shrinks the row.
void SourceRow::applyTypeRule() { textOptions_->setVisible(typeCombo_->currentText() == "text"); }

// Copies the texts exactly as typed; trimming and number parsing are left to makeSource, so an
// invalid colour or size is not noticed here.
ItemRowValues SourceRow::values() const {
  ItemRowValues v;
  v.id = id_;
  v.tagText = tagField_->text().toStdString();
  v.typeIndex = typeCombo_->currentIndex();
  v.fitIndex = fitCombo_->currentIndex();
  v.alignmentIndex = alignmentCombo_->currentIndex();
  v.colorText = colorField_->text().toStdString();
  v.fontSizeText = fontSizeField_->text().toStdString();
  v.bold = boldCheckBox_->isChecked();
  return v;
}

SvgaSourceRow::SvgaSourceRow(int id, DeleteListener deleteListener)
    : SourceRow(ItemAreaKind::kSvga, id, std::move(deleteListener)) {
  buildRow();
}

ZuxxSourceRow::ZuxxSourceRow(MaskFolderChooser chooser, int id, DeleteListener deleteListener)
    : SourceRow(ItemAreaKind::kPng, id, std::move(deleteListener)), chooser_(std::move(chooser)) {
  chooseButton_ = new QPushButton("choose");
  maskPathLabel_ = new QLabel;
  // Needs the label made just above, and gives it its first text, "empty".
  showMaskPath();
  buildRow();
  // Comes after buildRow, so the mask line stands below the text options and stays visible for
  // both source types.
  addLine(lineOf(10, 10, {new QLabel("mask path:"), chooseButton_, maskPathLabel_}));
  connect(chooseButton_, &QPushButton::clicked, this, [this] { chooseMaskFolder(); });
}

ItemRowValues ZuxxSourceRow::values() const {
  // Takes the shared values from the base row and adds only the folder; an unpicked folder stays
  // absent, which makeSource treats as an empty mask path.
  ItemRowValues v = SourceRow::values();
  v.maskFolder = maskFolder_;
  return v;
}

void ZuxxSourceRow::chooseMaskFolder() {
  if (!chooser_) return;
  if (auto picked = chooser_()) {
    maskFolder_ = std::move(*picked);
    showMaskPath();
  }
}

void ZuxxSourceRow::showMaskPath() {
  maskPathLabel_->setText(maskFolder_ ? QString::fromStdString(*maskFolder_) : QString("empty"));
}

DynamicItemArea::DynamicItemArea(ItemAreaKind kind, MaskFolderChooser chooser, QWidget* parent)
    : QWidget(parent), kind_(kind), chooser_(std::move(chooser)) {
  const AreaLook& look = lookOf(kind);
  auto* pane = new QVBoxLayout(this);
  pane->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  // Lets the content follow the width of the pane; scrolling sets in when the rows need more
  // height than there is.
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  rowBox_ = new QVBoxLayout(content);
  rowBox_->setSpacing(0);
  rowBox_->setContentsMargins(0, 0, 0, 0);

  auto* label = new QLabel(look.header);
  label->setFixedSize(100, 20);
  addButton_ = new QPushButton("add");
  rowBox_->addWidget(lineOf(5, 5, {label, addButton_, new QLabel(look.hint)}));
  rowBox_->addStretch(1);  // the rows stay at the top, as a list

  scroll->setWidget(content);
  pane->addWidget(scroll);
  connect(addButton_, &QPushButton::clicked, this, [this] { addRow(); });
}

QSize DynamicItemArea::sizeHint() const { return QSize(900, lookOf(kind_).height); }

void DynamicItemArea::addRow() {
  // The counter does not go back when a row is removed: after adding rows 1 and 2 and deleting 2,
  // the next row gets id 3.
  const int id = ++lastId_;
  auto remover = [this](SourceRow& row) { removeRow(row); };
  SourceRow* row = nullptr;
  if (kind_ == ItemAreaKind::kSvga) row = new SvgaSourceRow(id, remover);
  else row = new ZuxxSourceRow(chooser_, id, remover);
  // The stretch is the last item of the box, so a new row goes in just before it. With only the
  // header and the stretch the count is 2 and the first row lands at index 1, the next at 2.
  // Inserting also hands the row to the content widget, which owns it from then on; rows_ holds
  // plain pointers.
  rowBox_->insertWidget(rowBox_->count() - 1, row);
  rows_.push_back(row);
}

void DynamicItemArea::removeRow(SourceRow& row) {
  const auto it = std::find(rows_.begin(), rows_.end(), &row);
  // A row waiting for its deletion is no longer listed, so a repeated request for it ends here.
  if (it == rows_.end()) return;
  rows_.erase(it);
  rowBox_->removeWidget(&row);
  // Leaving the layout does not hide a widget: the row is still a child of the content and would
  // stay drawn until its deletion.
  row.hide();
  row.deleteLater();  // the click that asked for this is still being delivered to the row's label
}

std::vector<ItemRowValues> DynamicItemArea::rowValues() const {
  std::vector<ItemRowValues> values;
  values.reserve(rows_.size());
  // The call is virtual, so PNG rows bring their mask folder along. The values come in the order
  // the rows were added, which is also their order on screen.
  for (const SourceRow* row : rows_) values.push_back(row->values());
  return values;
}

}  // namespace zov::ui
