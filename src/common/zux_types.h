// The records of the ZUX configuration: areas of the packed frame, the dynamic
// sources and the masks placed in each frame. Each has its JSON text here; the
// whole document is put together by the engine.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zov {

struct FrameRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool operator==(const FrameRect&) const = default;
  // "[x,y,w,h]"
  std::string toJson() const;
};

struct SrcEntry {
  std::string srcId;
  std::string srcType;  // "img" or "txt"
  std::string srcTag;
  std::string loadType;
  std::string fitType;
  std::optional<std::string> color;
  std::string style;
  std::int32_t textAlignment = 0;
  float fontSize = 0.0f;
  std::string maskPath;
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::int32_t z = 0;
  bool operator==(const SrcEntry&) const = default;
  std::string toJson() const;
};

// Images before texts; the order gives the ids and the stacking order.
struct SrcList {
  std::vector<SrcEntry> items;
  // "\"src\":[...]"
  std::string toJson() const;
};

struct MaskFrameObj {
  std::string srcId;
  std::int32_t z = 0;
  FrameRect frame;   // bounding box in the source's mask frame, never scaled
  FrameRect mFrame;  // area in the packed frame
  bool operator==(const MaskFrameObj&) const = default;
  std::string toJson() const;
};

struct MaskFrame {
  std::int32_t i = 0;
  std::vector<MaskFrameObj> obj;
  bool operator==(const MaskFrame&) const = default;
  std::string toJson() const;
};

// Appended to by the frame workers at once, so every access takes the list's lock.
class MaskFrameList {
 public:
  void append(MaskFrame frame);
  std::vector<MaskFrame> snapshot() const;
  std::size_t size() const;
  // "\"frame\":[...]" with the frames sorted by index, which keeps the
  // document the same from one run to the next.
  std::string toJson() const;

 private:
  mutable std::mutex mutex_;
  std::vector<MaskFrame> frames_;
};

// A JSON string literal: the text between quotes, with quote, backslash and
// control characters escaped as JSON requires.
std::string jsonString(std::string_view text);

}  // namespace zov
