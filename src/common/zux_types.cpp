/*
 * Builds the JSON text of the configuration records by plain string joining, each record calling
 * toJson of the records nested in it. Free text goes through jsonString, while numbers are written
 * directly. SrcList and MaskFrameList return a bare "key":[...] member without braces, so the
 * caller must place it inside an object. MaskFrameList is also the meeting point of the frame
 * workers, and its mutex guards only the vector, not the text building.
 */
#include "common/zux_types.h"

#include <algorithm>
#include <cstdio>

#include "common/number_text.h"

namespace zov {

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string FrameRect::toJson() const {
  return "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) + "]";
}

std::string SrcEntry::toJson() const {
  std::string out = "{\"srcId\":" + jsonString(srcId) + ",\"srcType\":" + jsonString(srcType) +
                    ",\"srcTag\":" + jsonString(trimText(srcTag));
  // A text source always gets loadType "local", whatever its field holds, and its alignment and
  // font size are written as quoted strings.
  if (srcType == "txt") {
    if (color) out += ",\"color\":" + jsonString(trimText(*color));
    out += ",\"style\":" + jsonString(style);
    out += ",\"loadType\":\"local\"";
    out += ",\"textAlignment\":\"" + std::to_string(textAlignment) + "\"";
    out += ",\"fontSize\":\"" + floatText(fontSize) + "\"";
  } else {
    out += ",\"loadType\":" + jsonString(loadType);
  }
  out += ",\"fitType\":" + jsonString(fitType);
  out += ",\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) + "}";
  return out;
}

std::string SrcList::toJson() const {
  std::string out = "\"src\":[";
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k) out += ',';
    out += items[k].toJson();
  }
  return out + "]";
}

std::string MaskFrameObj::toJson() const {
  return "{\"srcId\":" + jsonString(srcId) + ",\"z\":" + std::to_string(z) + ",\"frame\":" + frame.toJson() +
         ",\"mFrame\":" + mFrame.toJson() + ",\"mt\":0}";
}

std::string MaskFrame::toJson() const {
  std::string out = "{\"i\":" + std::to_string(i) + ",\"obj\":[";
  for (std::size_t k = 0; k < obj.size(); ++k) {
    if (k) out += ',';
    out += obj[k].toJson();
  }
  return out + "]}";
}

void MaskFrameList::append(MaskFrame frame) {
  std::lock_guard lock(mutex_);
  frames_.push_back(std::move(frame));
}

std::vector<MaskFrame> MaskFrameList::snapshot() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::size_t MaskFrameList::size() const {
  std::lock_guard lock(mutex_);
  return frames_.size();
}

std::string MaskFrameList::toJson() const {
  // Works on a copy, so workers wait only for the copying. snapshot() takes the non-recursive
  // mutex itself, so it must not be held here.
  std::vector<MaskFrame> frames = snapshot();
  std::stable_sort(frames.begin(), frames.end(), [](const MaskFrame& a, const MaskFrame& b) { return a.i < b.i; });
  std::string out = "\"frame\":[";
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (k) out += ',';
    out += frames[k].toJson();
  }
  return out + "]";
}

}  // namespace zov
