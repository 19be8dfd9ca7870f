// The window on its real widgets: layout, sections and what a click hands the engine.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "ui_test_support.h"

namespace zov::ui::test {
namespace {

class ToolUiLayout : public WindowTest {};

TEST_F(ToolUiLayout, OpensTitledAtItsSizeWithThePngSection) {
  openWindow();
  EXPECT_EQ(ui_->windowTitle().toStdString(), "ZOV Tool 2.1.0(Vedid1020)");
  EXPECT_EQ(ui_->size(), QSize(900, 750));
  const auto& c = ui_->controls();
  EXPECT_TRUE(c.radios[0]->isChecked());
  EXPECT_TRUE(c.sections[0]->isVisible());
  EXPECT_FALSE(c.sections[1]->isVisible());
  EXPECT_TRUE(c.compatibilityCheckBox->isVisible());
  EXPECT_FALSE(c.hdrCombo->isVisible());
}

}  // namespace
}  // namespace zov::ui::test
