// The dynamic-item editors: an area with an "add" header and a scrolling list
// of rows, one row per image or text item. The PNG area (ZuxxUI) adds a mask
// folder line to its rows; the SVGA area, owned by the SVGA panel, derives its
// mask folders from the SVGA file. Everything here runs on the UI thread; the
// conversion reads the rows only through rowValues(), at the click.
#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/dynamic_item_source.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zov::ui {

// Runs the mask-folder chooser of a PNG row: the start-folder rule on the
// window's frames path, then a directory chooser. Gives the picked folder in
// absolute form, or nothing when the rule stopped or the user cancelled.
using MaskFolderChooser = std::function<std::optional<std::string>()>;

// A label that reports a click with any mouse button.
class ClickLabel : public QLabel {
 public:
  ClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onClick_;
};

class SourceRow : public QWidget {
 public:
  // Told when the row's "delete" label is clicked.
  using DeleteListener = std::function<void(SourceRow&)>;

  int id() const { return id_; }
  // A copy of the controls' values, for making the entry off the UI thread.
  virtual ItemRowValues values() const;

  QLabel* idLabel() const { return idLabel_; }
  QLineEdit* tagField() const { return tagField_; }
  QComboBox* typeCombo() const { return typeCombo_; }
  QComboBox* fitCombo() const { return fitCombo_; }
  QWidget* textOptions() const { return textOptions_; }
  QLineEdit* colorField() const { return colorField_; }
  QComboBox* alignmentCombo() const { return alignmentCombo_; }
  QLineEdit* fontSizeField() const { return fontSizeField_; }
  QCheckBox* boldCheckBox() const { return boldCheckBox_; }
  ClickLabel* deleteLabel() const { return deleteLabel_; }

 protected:
  SourceRow(ItemAreaKind kind, int id, DeleteListener deleteListener);
  // Lays out the separator, the main line and the text options into the row's box.
  void buildRow();
  void addLine(QWidget* line);

 private:
  QWidget* buildMainLine();
  QWidget* buildTextOptions();
  void applyTypeRule();

  ItemAreaKind kind_;
  int id_;
  DeleteListener deleteListener_;
  QVBoxLayout* root_ = nullptr;
  QLabel* idLabel_ = nullptr;
  QLineEdit* tagField_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  QComboBox* fitCombo_ = nullptr;
  QWidget* textOptions_ = nullptr;
  QLineEdit* colorField_ = nullptr;
  QComboBox* alignmentCombo_ = nullptr;
  QLineEdit* fontSizeField_ = nullptr;
  QCheckBox* boldCheckBox_ = nullptr;
  ClickLabel* deleteLabel_ = nullptr;
};

class SvgaSourceRow final : public SourceRow {
 public:
  SvgaSourceRow(int id, DeleteListener deleteListener);
};

class ZuxxSourceRow final : public SourceRow {
 public:
  ZuxxSourceRow(MaskFolderChooser chooser, int id, DeleteListener deleteListener);
  ItemRowValues values() const override;

  // The "choose" action: a pick replaces the folder, anything else keeps it.
  void chooseMaskFolder();
  // Shows the folder, or "empty" while none was picked.
  void showMaskPath();

  QPushButton* chooseButton() const { return chooseButton_; }
  QLabel* maskPathLabel() const { return maskPathLabel_; }

 private:
  MaskFolderChooser chooser_;
  std::optional<std::string> maskFolder_;
  QPushButton* chooseButton_ = nullptr;
  QLabel* maskPathLabel_ = nullptr;
};

// One editor area: the header with "add" and the rows below it, in a scroll
// pane. Ids start at 1 and are never handed out twice.
class DynamicItemArea : public QWidget {
 public:
  // chooser is used by PNG rows only.
  explicit DynamicItemArea(ItemAreaKind kind, MaskFolderChooser chooser = {}, QWidget* parent = nullptr);

  void addRow();
  // Takes the row out of the list and the area; its mask folder stays on disk.
  void removeRow(SourceRow& row);

  ItemAreaKind kind() const { return kind_; }
  const std::vector<SourceRow*>& rows() const { return rows_; }
  std::vector<ItemRowValues> rowValues() const;
  QPushButton* addButton() const { return addButton_; }

  QSize sizeHint() const override;

 private:
  ItemAreaKind kind_;
  MaskFolderChooser chooser_;
  int lastId_ = 0;
  std::vector<SourceRow*> rows_;
  QVBoxLayout* rowBox_ = nullptr;
  QPushButton* addButton_ = nullptr;
};

// The PNG frames' area.
class ZuxxUI final : public DynamicItemArea {
 public:
  explicit ZuxxUI(MaskFolderChooser chooser, QWidget* parent = nullptr)
      : DynamicItemArea(ItemAreaKind::kPng, std::move(chooser), parent) {}
};

}  // namespace zov::ui
