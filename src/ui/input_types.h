// The five input types as the window shows and stores them: one row per type,
// in the order of their numbers, with its radio button, the suffix of a batch
// folder's files and, for the four types with an input panel, the panel's
// place, its record fields and its settings keys. The numbers themselves stay
// those of ResourceType, which the settings file and the record hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/common_arg.h"

namespace zov::ui {

// The record fields of a panel's input type: its file, its batch folder and its batch flag.
struct TypedInputFields {
  std::optional<std::string> CommonArg::*file = nullptr;
  std::optional<std::string> CommonArg::*batchDir = nullptr;
  bool CommonArg::*batchFlag = nullptr;
};

// The settings keys of the same three values.
struct TypedInputKeys {
  const char* file = nullptr;
  const char* batchFlag = nullptr;
  const char* batchDir = nullptr;
};

struct InputType {
  ResourceType type;
  const char* name;                  // the radio's text; the names of the type's controls begin with it
  std::size_t slot;                  // the place of its radio and its section, 0 to 4
  std::optional<std::size_t> panel;  // the place of its input panel, 0 to 3; none for PNG frames
  std::string_view batchSuffix;      // "" for PNG frames, which have no batch mode
  TypedInputFields fields;           // panel types only
  TypedInputKeys keys;               // panel types only
};

inline constexpr std::size_t kPanelCount = 4;

inline constexpr InputType kInputTypes[] = {
    {kResPng, "png", 0, std::nullopt, "", {}, {}},
    {kResSvga,
     "svga",
     1,
     0,
     ".svga",
     {&CommonArg::svgaFilePath, &CommonArg::svgaBatchFileDir, &CommonArg::isSvgaBatchConvert},
     {"svgaFilePath", "isSvgaBatchConvert", "svgaBatchFileDir"}},
    {kResWebp,
     "webp",
     2,
     1,
     ".webp",
     {&CommonArg::webpAniFilePath, &CommonArg::webpAniBatchFileDir, &CommonArg::isWebpAniBatchConvert},
     {"webpAniFilePath", "isWebpAniBatchConvert", "webpAniBatchFileDir"}},
    {kResQaz,
     "qaz",
     3,
     2,
     ".qaz",
     {&CommonArg::qazFilePath, &CommonArg::qazBatchFileDir, &CommonArg::isQazBatchConvert},
     {"qazFilePath", "isQazBatchConvert", "qazBatchFileDir"}},
    {kResLottie,
     "lottie",
     4,
     3,
     ".json",
     {&CommonArg::lottieFilePath, &CommonArg::lottieBatchFileDir, &CommonArg::isLottieBatchConvert},
     {"lottieFilePath", "isLottieBatchConvert", "lottieBatchFileDir"}},
};

// The row of a type number, or nothing for a number outside 1 to 5 (0 stands
// for no selection, and a settings file may hold any number).
constexpr const InputType* inputType(std::int32_t type) {
  return type >= kResPng && type <= kResLottie ? &kInputTypes[type - kResPng] : nullptr;
}

static_assert(
    [] {
      std::size_t panels = 0;
      for (std::size_t i = 0; i < std::size(kInputTypes); ++i) {
        const InputType& row = kInputTypes[i];
        if (row.type != static_cast<std::int32_t>(i) + kResPng || row.slot != i) return false;
        if (row.panel && *row.panel != panels++) return false;
      }
      return panels == kPanelCount;
    }(),
    "the rows follow the type numbers, and the panels the rows");

}  // namespace zov::ui
