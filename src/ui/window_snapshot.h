// What a click on "create ZOV" reads from the window: every control's value,
// copied once on the UI thread. The conversion thread sees only this record,
// never a widget.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/input_types.h"

namespace zov::ui {

// The input panel of one file type: its path field, untrimmed, and its batch flag.
struct PanelValues {
  std::string pathText;
  bool batch = false;
  bool operator==(const PanelValues&) const = default;
};

// One dynamic-item row as it stood at the click, in display order. The
// indexes are the combo boxes' selected indexes (-1: nothing selected).
struct ItemRowValues {
  int id = 0;
  std::string tagText;
  int typeIndex = 0;  // "image", "text"
  int fitIndex = 0;   // "fitXY", "centerCrop"
  std::string colorText;
  int alignmentIndex = 0;  // "NONE", "LEFT", "CENTER", "RIGHT"
  std::string fontSizeText;
  bool bold = false;
  std::optional<std::string> maskFolder;  // PNG rows: the chosen folder, absent until one is chosen
  bool operator==(const ItemRowValues&) const = default;
};

struct WindowSnapshot {
  ResourceType resourceType = kResNone;  // the first selected radio, 1 "png" to 5 "lottie"; 0 for none
  std::int32_t fps = 24;
  std::string framesPath;
  int alphaScaleIndex = 0;
  float hdrFactor = 1.0f;
  bool compatibilityMode = true;
  bool audioOpen = false;
  std::string audioPath;
  std::string bitrateText;
  std::string crfText;
  std::array<PanelValues, kPanelCount> panels;  // in the order of InputType::panel
  // The rows of the dynamic-item area of the selected type (PNG or SVGA); empty for the others.
  std::vector<ItemRowValues> items;
  bool operator==(const WindowSnapshot&) const = default;

  // The panel of a type that has one.
  const PanelValues& panelOf(const InputType& type) const { return panels[type.panel.value()]; }
};

}  // namespace zov::ui
