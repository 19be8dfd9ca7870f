// Puts the dynamic-item editors into the window's item areas and hooks them
// and the batch run into its conversion run.
#pragma once

#include <cstdint>

namespace zov::ui {

class DynamicItemArea;
class ToolUI;

// UI thread, once, while the window is built: the PNG area (ZuxxUI) goes into
// the PNG section, the SVGA area into the SVGA panel, and the window's
// extensions read their rows, make their entries, check the input path and
// run batches.
void installEditorsAndBatch(ToolUI& ui);

// The item area of the type (1 PNG, 2 SVGA) once installed; null otherwise.
DynamicItemArea* itemAreaOf(ToolUI& ui, std::int32_t type);

}  // namespace zov::ui
