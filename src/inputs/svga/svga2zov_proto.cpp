/*
 * Decodes a movie in protobuf wire format into plain structs, without generated message classes.
 * decodeMessage sets up one Decoder over the buffer and calls the body overload for the wanted
 * type. That hands a switch over field numbers to fields, which reads keys until the current
 * limit, and the switch calls a reader that may descend into another body through readMessage.
 * Stream limits mark where a nested message ends, and one record count is shared by the whole
 * decoding. When a single-valued field comes twice the last usable value wins, while lists grow.
 */
#include "inputs/svga/svga2zov_proto.h"

#include <bit>
#include <climits>
#include <unordered_map>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "common/number_text.h"

namespace zov::svga2zov {

// A number outside the enum gives no value instead of an unnamed constant, and readEnum then
// leaves its field as it was. The bounds have to move with the enum when a constant is added.
template <>
std::optional<ShapeType> fromValue<ShapeType>(std::int32_t number) {
  if (number < 0 || number > 3) return std::nullopt;
  return static_cast<ShapeType>(number);
}
template <>
std::optional<LineCap> fromValue<LineCap>(std::int32_t number) {
  if (number < 0 || number > 2) return std::nullopt;
  return static_cast<LineCap>(number);
}
template <>
std::optional<LineJoin> fromValue<LineJoin>(std::int32_t number) {
  if (number < 0 || number > 2) return std::nullopt;
  return static_cast<LineJoin>(number);
}

// Refuses two argument records at once, since args can hold one. The decoder does not come through
// here: it writes args itself and lets the last record win.
Result<ShapeEntity> ShapeEntity::build(std::optional<ShapeType> type, std::optional<ShapeArgs> shape,
                                       std::optional<RectArgs> rect, std::optional<EllipseArgs> ellipse,
                                       std::optional<ShapeStyle> styles, std::optional<Transform> transform) {
  if (int(shape.has_value()) + int(rect.has_value()) + int(ellipse.has_value()) > 1) {
    return Error{"at most one of shape, rect, ellipse may be non-null"};
  }
  ShapeEntity entity;
  entity.type = type;
  if (shape) entity.args = std::move(*shape);
  if (rect) entity.args = std::move(*rect);
  if (ellipse) entity.args = std::move(*ellipse);
  entity.styles = std::move(styles);
  entity.transform = std::move(transform);
  return entity;
}

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

// Wire types of the protobuf encoding, the low three bits of a field key. The 64-bit type 1 is not
// listed since no field here takes it, so a known field that carries it has the wrong wire type.
constexpr int kVarint = 0;
constexpr int kFixed32 = 5;
constexpr int kLengthDelimited = 2;
constexpr int kStartGroup = 3;

// One decoding over one byte buffer. The first error met is kept; every
// reader returns false from then on, so the loops unwind at once.
class Decoder {
 public:
  // An empty span may have a null pointer, so the stream gets the address of kNothing with size 0.
  // The casts to int need a size of at most INT_MAX, which decodeMessage checks first.
  Decoder(std::span<const std::uint8_t> bytes, std::size_t maxRecords)
      : in_(bytes.empty() ? &kNothing : bytes.data(), static_cast<int>(bytes.size())), maxRecords_(maxRecords) {
    // The buffer is the whole input: the outermost limit is its size, so a
    // length can always be checked against what is really there.
    in_.PushLimit(static_cast<int>(bytes.size()));
  }

  const std::string& error() const { return error_; }
  // The deepest reader fails first and names the cause, so a broader text added on the way out
  // does not replace it.
  bool fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
    return false;
  }

  // Reads fields until the current limit, handing each to onField(number,
  // wireType), which returns false to stop, or true after reading the value;
  // it sets handled to false for a number it does not know.
  template <typename OnField>
  bool fields(const char* message, OnField&& onField) {
    while (in_.BytesUntilLimit() > 0) {
      // The key holds the field number above three bits of wire type: 0x0A is field 1,
      // length-delimited, and 0x25 is field 4, fixed32. A read that fails gives tag 0, which the
      // check below turns into an error.
      const std::uint32_t tag = in_.ReadTagNoLastTag();
      const int number = static_cast<int>(tag >> 3);
      const int wireType = static_cast<int>(tag & 7);
      if (tag == 0 || number == 0) return fail(std::string(message) + ": bad field key");
      // No field of the schema is a group: one that comes as a group, known
      // number or not, is skipped whole like an unknown field.
      bool handled = wireType != kStartGroup;
      if (handled && !onField(number, wireType, handled)) {
        if (error_.empty()) fail(std::string(message) + ": field " + std::to_string(number) + " is malformed");
        return false;
      }
      // An unwanted value must still be consumed, or the next key would be read from its middle. A
      // stray end-group tag with an unknown number fails here.
      if (!handled && !WireFormatLite::SkipField(&in_, tag)) {
        return fail(std::string(message) + ": unknown field " + std::to_string(number) + " is malformed");
      }
    }
    return true;
  }

  // Counts one element of a repeated field or of the images map.
  bool addRecord() {
    // The count covers all nesting levels together. With a maximum of 3 the fourth record fails,
    // and callers ask before they append, so the lists do not grow past the limit.
    if (++records_ <= maxRecords_) return true;
    return fail("the movie holds more than " + std::to_string(maxRecords_) +
                " sprites, frames, shapes, images and audio clips");
  }

  bool wrongWireType(int number, int wireType) {
    return fail("field " + std::to_string(number) + " has the wrong wire type " + std::to_string(wireType));
  }

  bool readLength(int& length) {
    if (!in_.ReadVarintSizeAsInt(&length)) return fail("length cut short or too large");
    // PushLimit would quietly keep the outer limit for a length that is too long, and readBytes
    // allocates what it is told, so the length is checked before either happens.
    if (length > in_.BytesUntilLimit()) return fail("length runs past the end of its message");
    return true;
  }

  // Takes a float alone or as a packed run. A run of 12 bytes holds three floats and the last one
  // stays; an empty run leaves out as it was.
  bool readFloat(int number, int wireType, std::optional<float>& out) {
    if (wireType == kFixed32) {
      std::uint32_t bits = 0;
      if (!in_.ReadLittleEndian32(&bits)) return fail("float cut short");
      out = std::bit_cast<float>(bits);
      return true;
    }
    if (wireType != kLengthDelimited) return wrongWireType(number, wireType);
    int length = 0;
    if (!readLength(length)) return false;
    if (length % 4 != 0) return fail("packed floats of " + std::to_string(length) + " bytes");
    for (int i = 0; i < length; i += 4) {
      std::uint32_t bits = 0;
      if (!in_.ReadLittleEndian32(&bits)) return fail("float cut short");
      out = std::bit_cast<float>(bits);
    }
    return true;
  }

  // An int32 or enum: a varint taken as a 32-bit integer (a negative number
  // comes in ten bytes). apply() sees every element of a packed run in turn.
  template <typename Apply>
  bool readVarints(int number, int wireType, Apply&& apply) {
    if (wireType == kVarint) {
      std::uint64_t raw = 0;
      if (!in_.ReadVarint64(&raw)) return fail("varint cut short or too long");
      // Keeps the low 32 bits: -1 arrives with all 64 bits set and comes back as -1, and a number
      // too large for 32 bits is cut down without an error.
      apply(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw)));
      return true;
    }
    if (wireType != kLengthDelimited) return wrongWireType(number, wireType);
    int length = 0;
    if (!readLength(length)) return false;
    // The run gets its own limit, so a varint that crosses its end fails instead of borrowing
    // bytes from the next field.
    const auto limit = in_.PushLimit(length);
    while (in_.BytesUntilLimit() > 0) {
      std::uint64_t raw = 0;
      if (!in_.ReadVarint64(&raw)) return fail("varint cut short or too long");
      apply(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw)));
    }
    in_.PopLimit(limit);
    return true;
  }

  bool readInt32(int number, int wireType, std::optional<std::int32_t>& out) {
    return readVarints(number, wireType, [&](std::int32_t v) { out = v; });
  }

  // A number the enum does not know is dropped: for ShapeType, 2 followed by 9 leaves 2, and 9
  // alone leaves the field absent.
  template <typename E>
  bool readEnum(int number, int wireType, std::optional<E>& out) {
    return readVarints(number, wireType, [&](std::int32_t v) {
      if (const auto constant = fromValue<E>(v)) out = constant;
    });
  }

  bool readBytes(int number, int wireType, std::vector<std::uint8_t>& out) {
    if (wireType != kLengthDelimited) return wrongWireType(number, wireType);
    int length = 0;
    if (!readLength(length)) return false;
    out.resize(static_cast<std::size_t>(length));
    // An empty vector may have a null data pointer, so nothing is read for length 0.
    if (length > 0 && !in_.ReadRaw(out.data(), length)) return fail("bytes cut short");
    return true;
  }

  bool readString(int number, int wireType, std::optional<std::string>& out) {
    std::vector<std::uint8_t> raw;
    if (!readBytes(number, wireType, raw)) return false;
    // An empty string on the wire still sets out, so it can be told from an absent field.
    out = repairUtf8(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    return true;
  }

  // A nested message, decoded into a fresh value that then replaces out.
  template <typename Message>
  bool readMessage(int number, int wireType, Message& out) {
    if (wireType != kLengthDelimited) return wrongWireType(number, wireType);
    int length = 0;
    if (!readLength(length)) return false;
    if (!in_.IncrementRecursionDepth()) return fail("messages nested too deep");
    const auto limit = in_.PushLimit(length);
    // Starting fresh means that a repeated message replaces the earlier one and is not merged, as
    // protobuf parsers normally do: a Transform with just tx followed by one with just ty ends
    // without tx.
    Message value;
    const bool ok = body(value);
    // Limit and depth are restored before ok is looked at. After success the stream stands at the
    // end of the nested message, since fields runs until its limit.
    in_.PopLimit(limit);
    in_.DecrementRecursionDepth();
    if (!ok) return false;
    out = std::move(value);
    return true;
  }

  // Overload resolution picks this one for optional fields as the more specialised; the inner call
  // then takes the plain one. An empty message on the wire makes out present, with its own fields
  // absent.
  template <typename Message>
  bool readMessage(int number, int wireType, std::optional<Message>& out) {
    Message value;
    if (!readMessage(number, wireType, value)) return false;
    out = std::move(value);
    return true;
  }

  // The body overloads tie field numbers to struct members, so a number changed here breaks the
  // reading of existing movies. A field that does not come stays absent, and defaults, such as 1
  // for a and d, are filled in by the code that uses the struct.
  bool body(Transform& m) {
    return fields("Transform", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readFloat(n, w, m.a);
        case 2: return readFloat(n, w, m.b);
        case 3: return readFloat(n, w, m.c);
        case 4: return readFloat(n, w, m.d);
        case 5: return readFloat(n, w, m.tx);
        case 6: return readFloat(n, w, m.ty);
        default: handled = false; return true;
      }
    });
  }

  bool body(Layout& m) {
    return fields("Layout", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readFloat(n, w, m.x);
        case 2: return readFloat(n, w, m.y);
        case 3: return readFloat(n, w, m.width);
        case 4: return readFloat(n, w, m.height);
        default: handled = false; return true;
      }
    });
  }

  bool body(RGBAColor& m) {
    return fields("RGBAColor", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readFloat(n, w, m.r);
        case 2: return readFloat(n, w, m.g);
        case 3: return readFloat(n, w, m.b);
        case 4: return readFloat(n, w, m.a);
        default: handled = false; return true;
      }
    });
  }

  bool body(ShapeArgs& m) {
    return fields("ShapeArgs", [&](int n, int w, bool& handled) {
      if (n == 1) return readString(n, w, m.d);
      handled = false;
      return true;
    });
  }

  bool body(RectArgs& m) {
    return fields("RectArgs", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readFloat(n, w, m.x);
        case 2: return readFloat(n, w, m.y);
        case 3: return readFloat(n, w, m.width);
        case 4: return readFloat(n, w, m.height);
        case 5: return readFloat(n, w, m.cornerRadius);
        default: handled = false; return true;
      }
    });
  }

  bool body(EllipseArgs& m) {
    return fields("EllipseArgs", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readFloat(n, w, m.x);
        case 2: return readFloat(n, w, m.y);
        case 3: return readFloat(n, w, m.radiusX);
        case 4: return readFloat(n, w, m.radiusY);
        default: handled = false; return true;
      }
    });
  }

  bool body(ShapeStyle& m) {
    return fields("ShapeStyle", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readMessage(n, w, m.fill);
        case 2: return readMessage(n, w, m.stroke);
        case 3: return readFloat(n, w, m.strokeWidth);
        case 4: return readEnum(n, w, m.lineCap);
        case 5: return readEnum(n, w, m.lineJoin);
        case 6: return readFloat(n, w, m.miterLimit);
        case 7: return readFloat(n, w, m.lineDashI);
        case 8: return readFloat(n, w, m.lineDashII);
        case 9: return readFloat(n, w, m.lineDashIII);
        default: handled = false; return true;
      }
    });
  }

  bool body(ShapeEntity& m) {
    return fields("ShapeEntity", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readEnum(n, w, m.type);
        // Storing one member of the group replaces whichever was set.
        case 2: return readArgs<ShapeArgs>(n, w, m.args);
        case 3: return readArgs<RectArgs>(n, w, m.args);
        case 4: return readArgs<EllipseArgs>(n, w, m.args);
        case 10: return readMessage(n, w, m.styles);
        case 11: return readMessage(n, w, m.transform);
        default: handled = false; return true;
      }
    });
  }

  // args changes once the whole record has been read. A shape record followed by a rect record
  // leaves the rect, with nothing of the first.
  template <typename Member>
  bool readArgs(int number, int wireType, ShapeEntity::Args& args) {
    Member value;
    if (!readMessage(number, wireType, value)) return false;
    args = std::move(value);
    return true;
  }

  bool body(FrameEntity& m) {
    return fields("FrameEntity", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readFloat(n, w, m.alpha);
        case 2: return readMessage(n, w, m.layout);
        case 3: return readMessage(n, w, m.transform);
        case 4: return readString(n, w, m.clipPath);
        // The order of && matters: the record is counted before the list grows. The reference to
        // the new element stays valid during the nested decoding, which appends to lists of its
        // own fresh value.
        case 5: return addRecord() && readMessage(n, w, m.shapes.emplace_back());
        default: handled = false; return true;
      }
    });
  }

  bool body(SpriteEntity& m) {
    return fields("SpriteEntity", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readString(n, w, m.imageKey);
        // Frames are appended in wire order, which makes their position the movie frame number.
        case 2: return addRecord() && readMessage(n, w, m.frames.emplace_back());
        case 3: return readString(n, w, m.matteKey);
        default: handled = false; return true;
      }
    });
  }

  bool body(MovieParams& m) {
    return fields("MovieParams", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readFloat(n, w, m.viewBoxWidth);
        case 2: return readFloat(n, w, m.viewBoxHeight);
        case 3: return readInt32(n, w, m.fps);
        case 4: return readInt32(n, w, m.frames);
        default: handled = false; return true;
      }
    });
  }

  bool body(AudioEntity& m) {
    return fields("AudioEntity", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readString(n, w, m.audioKey);
        case 2: return readInt32(n, w, m.startFrame);
        case 3: return readInt32(n, w, m.endFrame);
        case 4: return readInt32(n, w, m.startTime);
        case 5: return readInt32(n, w, m.totalTime);
        default: handled = false; return true;
      }
    });
  }

  // One entry of the images map; a missing key or value is empty.
  struct ImageEntry {
    std::optional<std::string> key;
    std::vector<std::uint8_t> value;
  };
  bool body(ImageEntry& m) {
    return fields("images entry", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readString(n, w, m.key);
        case 2: return readBytes(n, w, m.value);
        default: handled = false; return true;
      }
    });
  }

  bool body(MovieEntity& m) {
    // Maps a key to its place in m.images, so the list keeps the order of first appearance.
    std::unordered_map<std::string, std::size_t> imageIndex;
    return fields("MovieEntity", [&](int n, int w, bool& handled) {
      switch (n) {
        case 1: return readString(n, w, m.version);
        case 2: return readMessage(n, w, m.params);
        case 3: {
          ImageEntry entry;
          if (!addRecord() || !readMessage(n, w, entry)) return false;
          std::string key = entry.key.value_or(std::string());
          // size() is the place a new key would take. For the keys a, b, a the third entry finds
          // place 0 and replaces that value, leaving two images, though three records were
          // counted. try_emplace copies key, so it can still be moved from on the next line.
          const auto [it, inserted] = imageIndex.try_emplace(key, m.images.size());
          if (inserted) m.images.emplace_back(std::move(key), std::move(entry.value));
          else m.images[it->second].second = std::move(entry.value);
          return true;
        }
        case 4: return addRecord() && readMessage(n, w, m.sprites.emplace_back());
        case 5: return addRecord() && readMessage(n, w, m.audios.emplace_back());
        default: handled = false; return true;
      }
    });
  }

 private:
  static constexpr std::uint8_t kNothing = 0;
  // Reads straight from the caller's bytes, so the buffer must outlive the Decoder; decoded
  // strings and byte lists are copies.
  CodedInputStream in_;
  std::string error_;
  const std::size_t maxRecords_;
  std::size_t records_ = 0;
};

}  // namespace

template <typename Message>
Result<Message> decodeMessage(std::span<const std::uint8_t> bytes, std::size_t maxRecords) {
  // The stream counts in int, so a larger size would come out wrong in the Decoder's casts.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return Error{"movie message larger than 2 GiB"};
  Decoder decoder(bytes, maxRecords);
  Message message;
  if (!decoder.body(message)) return Error{"malformed movie message: " + decoder.error()};
  return message;
}

// The template is defined in this source file, so other files can link just the types instantiated
// here; a new top-level type needs a line of its own.
template Result<MovieEntity> decodeMessage<MovieEntity>(std::span<const std::uint8_t>, std::size_t);
template Result<MovieParams> decodeMessage<MovieParams>(std::span<const std::uint8_t>, std::size_t);
template Result<SpriteEntity> decodeMessage<SpriteEntity>(std::span<const std::uint8_t>, std::size_t);
template Result<FrameEntity> decodeMessage<FrameEntity>(std::span<const std::uint8_t>, std::size_t);
template Result<Layout> decodeMessage<Layout>(std::span<const std::uint8_t>, std::size_t);
template Result<Transform> decodeMessage<Transform>(std::span<const std::uint8_t>, std::size_t);
template Result<ShapeEntity> decodeMessage<ShapeEntity>(std::span<const std::uint8_t>, std::size_t);
template Result<ShapeArgs> decodeMessage<ShapeArgs>(std::span<const std::uint8_t>, std::size_t);
template Result<RectArgs> decodeMessage<RectArgs>(std::span<const std::uint8_t>, std::size_t);
template Result<EllipseArgs> decodeMessage<EllipseArgs>(std::span<const std::uint8_t>, std::size_t);
template Result<ShapeStyle> decodeMessage<ShapeStyle>(std::span<const std::uint8_t>, std::size_t);
template Result<RGBAColor> decodeMessage<RGBAColor>(std::span<const std::uint8_t>, std::size_t);
template Result<AudioEntity> decodeMessage<AudioEntity>(std::span<const std::uint8_t>, std::size_t);

}  // namespace zov::svga2zov
