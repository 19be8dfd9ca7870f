/*
 * Builds the label, check box, path field and button rows of the input sections out of bare Qt
 * grids. The constructor makes the field and the check box without a parent; laying them out in
 * buildFileRow hands them to the row, so a panel builds its row once, directly or through
 * buildPanel. From then on the accessors work on the widgets themselves, which hold the only copy
 * of the path and the batch flag.
 */
#include "ui/input_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zov::ui {
namespace {
constexpr int kSpareCell = 64;
}

QGridLayout* makeGrid(QWidget* owner, int horizontalGap, int verticalGap) {
  auto* grid = new QGridLayout(owner);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(horizontalGap);
  grid->setVerticalSpacing(verticalGap);
  // Cells keep their preferred sizes: an empty column and row far out take the spare room.
  grid->setColumnStretch(kSpareCell, 1);
  grid->setRowStretch(kSpareCell, 1);
  return grid;
}

QWidget* makeRowLabel(const std::string& text) {
  auto* label = new QLabel(QString::fromStdString(text));
  label->setFixedSize(100, 20);
  return label;
}

InputPanel::InputPanel(std::string labelText) : labelText_(std::move(labelText)) {
  pathField_ = new QLineEdit;
  batchCheckBox_ = new QCheckBox(QStringLiteral("batch convert："));
}

QWidget* InputPanel::buildFileRow(const ChooseAction& choose) {
  auto* row = new QWidget;
  QGridLayout* grid = makeGrid(row);
  grid->addWidget(makeRowLabel(labelText_), 0, 0);
  grid->addWidget(batchCheckBox_, 0, 1);
  auto* pathBox = new QWidget;
  QGridLayout* pathGrid = makeGrid(pathBox);
  pathField_->setFixedSize(400, 20);
  pathGrid->addWidget(pathField_, 0, 0);
  auto* chooseButton = new QPushButton(QStringLiteral("choose"));
  pathGrid->addWidget(chooseButton, 0, 1);
  grid->addWidget(pathBox, 0, 2);
  // The button keeps a copy of choose but a bare pointer to this panel, so the panel must live as
  // long as the row can be clicked.
  QObject::connect(chooseButton, &QPushButton::clicked, row, [this, choose] { choose(*this); });
  return row;
}

QWidget* InputPanel::buildPanel(const ChooseAction& choose) {
  auto* panel = new PreferredSizeBox(900, 250);
  panel->setMinimumHeight(250);
  QGridLayout* grid = makeGrid(panel, 0, 10);
  grid->addWidget(buildFileRow(choose), 0, 0);
  return panel;
}

std::string InputPanel::pathText() const { return pathField_->text().toStdString(); }

void InputPanel::setPathText(const std::string& text) { pathField_->setText(QString::fromStdString(text)); }

// The check box is the flag itself; ticking it leaves the field's text alone.
bool InputPanel::isBatch() const { return batchCheckBox_->isChecked(); }

void InputPanel::setBatch(bool batch) { batchCheckBox_->setChecked(batch); }

QWidget* SVGA2ZovUI::itemArea() {
  // Made on the first call and handed out again after that, so the section builder and the editor
  // installer meet at one container, whichever asks first.
  if (!itemArea_) {
    itemArea_ = new QWidget;
    auto* box = new QVBoxLayout(itemArea_);
    box->setContentsMargins(0, 0, 0, 0);
  }
  return itemArea_;
}

}  // namespace zov::ui
