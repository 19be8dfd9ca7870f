// The input panels of the SVGA, animated WebP, QAZ and Lottie sections: a
// label, a batch check box, a path field and "choose". They hold no
// conversion logic; the click reads their path text and batch flag.
#pragma once

#include <QGridLayout>
#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;

namespace zov::ui {

class InputPanel {
 public:
  // choose is the "choose" button's action: it gets this panel.
  using ChooseAction = std::function<void(InputPanel&)>;

  explicit InputPanel(std::string labelText);
  virtual ~InputPanel() = default;
  InputPanel(const InputPanel&) = delete;
  InputPanel& operator=(const InputPanel&) = delete;

  // The row grid: label (100 x 20), "batch convert：", the path field (400 x 20) and "choose".
  QWidget* buildFileRow(const ChooseAction& choose);
  // The file row inside a grid of preferred size 900 x 250.
  QWidget* buildPanel(const ChooseAction& choose);

  // UI thread.
  std::string pathText() const;
  void setPathText(const std::string& text);
  bool isBatch() const;
  void setBatch(bool batch);

  QLineEdit* pathField() const { return pathField_; }
  QCheckBox* batchCheckBox() const { return batchCheckBox_; }

 private:
  std::string labelText_;
  QLineEdit* pathField_ = nullptr;
  QCheckBox* batchCheckBox_ = nullptr;
};

// The SVGA panel also owns the SVGA dynamic-item area, the second row of its section.
class SVGA2ZovUI : public InputPanel {
 public:
  SVGA2ZovUI() : InputPanel("svga file") {}
  // The container the SVGA item editor fills; empty until one is installed.
  QWidget* itemArea();

 private:
  QWidget* itemArea_ = nullptr;
};

class WebpInputPanel : public InputPanel {
 public:
  WebpInputPanel() : InputPanel("Animated WebP") {}
};

class QazInputPanel : public InputPanel {
 public:
  QazInputPanel() : InputPanel("Qaz: ") {}
};

class LottieInputPanel : public InputPanel {
 public:
  explicit LottieInputPanel(std::string labelText) : InputPanel(std::move(labelText)) {}
};

// A widget whose preferred size is given, while its minimum stays what its
// content needs, so that a 900-wide panel inside margins never widens the window.
class PreferredSizeBox : public QWidget {
 public:
  PreferredSizeBox(int width, int height, QWidget* parent = nullptr) : QWidget(parent), hint_(width, height) {}
  QSize sizeHint() const override { return hint_; }

 private:
  QSize hint_;
};

// A grid with no margins and the given gaps, packed to the left and top.
QGridLayout* makeGrid(QWidget* owner, int horizontalGap = 0, int verticalGap = 0);

// A row label of the preferred size 100 x 20.
QWidget* makeRowLabel(const std::string& text);

}  // namespace zov::ui
