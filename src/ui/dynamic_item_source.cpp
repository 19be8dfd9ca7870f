/*
 * Turns the copied controls of one row into a source entry, or reports the reason and gives
 * nothing. makeSource fills the id, type and tag first, then settles the mask folder by area kind,
 * and sets the remaining fields only once both tag and folder are present. The helpers turn typed
 * text and combo box indexes into the values the entry holds.
 */
#include "ui/dynamic_item_source.h"

#include <cmath>
#include <cstdlib>
#include <regex>

#include "common/log_util.h"
#include "common/number_text.h"
#include "common/record_fill.h"

namespace zov::ui {
namespace {

// Sign, digits with an optional fraction (or a fraction alone), optional exponent.
bool isPlainDecimal(const std::string& text) {
  static const std::regex kDecimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
  return std::regex_match(text, kDecimal);
}

int textAlignment(int alignmentIndex) {
  switch (alignmentIndex) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return -1;
  }
}

std::string rowMessage(int id, std::string_view what) { return "id:" + std::to_string(id) + std::string(what); }

}  // namespace

std::string_view itemAreaTag(ItemAreaKind kind) { return kind == ItemAreaKind::kSvga ? "SVGA2ZovUI" : "ZuxxUI"; }

float readFontSize(std::string_view text) {
  const std::string trimmed = trimText(text);
  // Checked before strtof, which would also take "inf", "nan" and hexadecimal text.
  if (!isPlainDecimal(trimmed)) {
    LogUtil::trace("font size", std::string("not a decimal number: \"") + trimmed.c_str() + "\"");
    return 0.0f;
  }
  const float value = std::strtof(trimmed.c_str(), nullptr);
  // signbit also catches negative zero, which a comparison with 0 would let through.
  return std::signbit(value) ? 0.0f : value;
}

std::optional<SrcEntry> makeSource(ItemAreaKind kind, const ItemRowValues& row, std::string_view svgaPath,
                                   const RowFailureReport& report) {
  const std::string tag = trimText(row.tagText);
  const bool isText = row.typeIndex == 1;
  SrcEntry entry;
  entry.srcId = std::to_string(row.id);
  entry.srcType = isText ? "txt" : "img";
  entry.srcTag = tag;
  std::string maskPath;
  if (kind == ItemAreaKind::kSvga) {
    if (tag.find('/') != std::string::npos) {
      report(itemAreaTag(kind), rowMessage(row.id, " source tag must not hold \"/\""));
      return std::nullopt;
    }
    // The service gets the entry as filled so far, so id, type and tag must be set before this
    // call.
    maskPath = RecordFill::svgaMaskDir(svgaPath, entry).value_or("");
  } else {
    maskPath = row.maskFolder.value_or("");
  }
  // A missing folder became "" above, so one test covers both cases; when both are empty, the tag
  // is the one reported.
  if (tag.empty() || maskPath.empty()) {
    report(itemAreaTag(kind), rowMessage(row.id, tag.empty() ? " source tag is empty" : " mask path is empty"));
    return std::nullopt;
  }
  entry.loadType = "net";
  entry.fitType = row.fitIndex == 1 ? "centerFull" : "fitXY";
  entry.color = isText ? trimText(row.colorText) : std::string("#000000");
  entry.style = isText && row.bold ? "b" : "";
  entry.fontSize = isText ? readFontSize(row.fontSizeText) : 0.0f;
  entry.textAlignment = textAlignment(row.alignmentIndex);
  entry.maskPath = maskPath;
  return entry;
}

}  // namespace zov::ui
