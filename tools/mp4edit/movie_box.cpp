/*
 * Turns the bytes of a movie box into a tree of Box values and writes that tree back. Parser
 * descends recursively from the root, decoding chunk offset tables into numbers and copying every
 * box off the path to them as raw bytes. Callers edit the tables in place through the pointers
 * from chunkOffsetTables(). Sizes are not stored in the tree: size() and serialize() work them out
 * from the current contents, so they reflect such edits.
 */
#include "movie_box.h"

#include <utility>

#include "box_header.h"

namespace zov::mp4edit {
namespace {

// Which children of a box lie on the way to the chunk offset tables.
bool isContainerOnPath(const std::string& parent, const std::string& child) {
  // Parent and child are matched as a pair, so a "trak" anywhere but directly under "moov" stays
  // raw bytes.
  return (parent == "moov" && child == "trak") || (parent == "trak" && child == "mdia") ||
         (parent == "mdia" && child == "minf") || (parent == "minf" && child == "stbl");
}

bool isChunkOffsetTable(const std::string& parent, const std::string& child) {
  return parent == "stbl" && (child == "stco" || child == "co64");
}

std::uint64_t entrySize(bool wide) { return wide ? 8 : 4; }

Result<ChunkOffsetTable> parseTable(const std::string& type, const std::uint8_t* p, std::uint64_t n, int track) {
  const std::string what = "'" + type + "' box of track " + std::to_string(track);
  if (n < 8) return Error{"truncated " + what};
  ChunkOffsetTable table;
  table.wide = type == "co64";
  table.track = track;
  table.versionAndFlags = readBe32(p);
  const std::uint64_t count = readBe32(p + 4);
  const std::uint64_t width = entrySize(table.wide);
  // Checked before reserve(), so a corrupt count cannot demand memory for entries the box does not
  // hold. With n = 20 and 4-byte entries, (20 - 8) / 4 = 3 entries fit; a count of 2 passes and
  // leaves 4 trailing bytes.
  if ((n - 8) / width < count) {
    return Error{"truncated " + what + ": " + std::to_string(count) + " entries do not fit in " + std::to_string(n) +
                 " bytes"};
  }
  table.offsets.reserve(count);
  const std::uint8_t* entry = p + 8;
  for (std::uint64_t i = 0; i < count; ++i, entry += width) {
    table.offsets.push_back(table.wide ? readBe64(entry) : readBe32(entry));
  }
  // The subtraction cannot wrap, because the check above proved that count * width is at most n -
  // 8.
  table.trailing.assign(reinterpret_cast<const char*>(entry), n - 8 - count * width);
  return table;
}

class Parser {
 public:
  // Keeps only a pointer, so `bytes` must outlive the parser. The boxes it returns copy what they
  // need.
  explicit Parser(const std::string& bytes) : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data())) {}

  // Parses the box whose header is `header` and, when it is a container on the
  // way to the tables, its children.
  Result<Box> parseBox(const BoxHeader& header, const std::string& parentType) {
    Box box;
    box.type = header.type;
    box.largeHeader = header.headerSize == 16;
    const std::uint8_t* content = bytes_ + header.payloadOffset();
    const std::uint64_t contentSize = header.payloadSize();
    // Counted before the children are parsed, so tables inside the first "trak" already see track
    // 1.
    if (header.type == "trak" && parentType == "moov") ++trackCount_;

    if (isChunkOffsetTable(parentType, header.type)) {
      auto table = parseTable(header.type, content, contentSize, trackCount_);
      if (!table) return table.error();
      box.chunkOffsets = std::move(table.value());
      return box;
    }
    // An empty parent type marks the root, which is opened whatever its type; parse() has already
    // checked that it is "moov".
    if (parentType.empty() || isContainerOnPath(parentType, header.type)) {
      box.isContainer = true;
      std::uint64_t offset = header.payloadOffset();
      while (offset < header.end()) {
        const std::uint64_t left = header.end() - offset;
        auto child =
            readBoxHeader(bytes_ + offset, left < kMaxHeaderSize ? left : kMaxHeaderSize, offset, header.end());
        if (!child) return Error{"in '" + header.type + "' box: " + child.error().text};
        // Refused here because it would otherwise be kept as raw bytes, and any tables inside it
        // would go unnoticed.
        if (header.type == "moov" && child->type == "cmov") {
          return Error{"compressed movie boxes ('cmov') are not supported"};
        }
        auto parsed = parseBox(child.value(), header.type);
        if (!parsed) return parsed.error();
        box.children.push_back(std::move(parsed.value()));
        offset = child->end();
      }
      return box;
    }
    box.payload.assign(reinterpret_cast<const char*>(content), contentSize);
    return box;
  }

 private:
  const std::uint8_t* bytes_;
  int trackCount_ = 0;
};

// Declared ahead because boxSize() and contentSize() call each other.
std::uint64_t contentSize(const Box& box);

std::uint64_t boxSize(const Box& box) {
  const std::uint64_t content = contentSize(box);
  return headerSizeFor(content, box.largeHeader) + content;
}

std::uint64_t contentSize(const Box& box) {
  if (box.chunkOffsets) {
    const ChunkOffsetTable& t = *box.chunkOffsets;
    // The 8 bytes are version/flags and the entry count. Three entries take 8 + 12 = 20 bytes as
    // "stco" and 8 + 24 = 32 once `wide` is set.
    return 8 + t.offsets.size() * entrySize(t.wide) + t.trailing.size();
  }
  if (!box.isContainer) return box.payload.size();
  std::uint64_t sum = 0;
  for (const Box& child : box.children) sum += boxSize(child);
  return sum;
}

// Uses the same contentSize() and headerSizeFor() calls as boxSize(), which keeps the written
// sizes in step with size().
void serializeBox(const Box& box, std::string& out) {
  const std::uint64_t content = contentSize(box);
  const std::uint64_t header = headerSizeFor(content, box.largeHeader);
  std::string type = box.type;
  // The type follows `wide`, not the type read, so setting that flag is enough to turn an "stco"
  // into a "co64".
  if (box.chunkOffsets) type = box.chunkOffsets->wide ? "co64" : "stco";
  appendBoxHeader(out, type, header + content, header);
  if (box.chunkOffsets) {
    const ChunkOffsetTable& t = *box.chunkOffsets;
    appendBe32(out, t.versionAndFlags);
    appendBe32(out, std::uint32_t(t.offsets.size()));
    for (const std::uint64_t offset : t.offsets) {
      if (t.wide) {
        appendBe64(out, offset);
      } else {
        // Keeps only the low 32 bits, so `wide` must be set before any offset exceeds 0xFFFFFFFF.
        appendBe32(out, std::uint32_t(offset));
      }
    }
    out += t.trailing;
  } else if (box.isContainer) {
    for (const Box& child : box.children) serializeBox(child, out);
  } else {
    out += box.payload;
  }
}

// Visits depth first, which gives file order. The pointers lead into the tree itself and must not
// outlive it.
void collectTables(Box& box, std::vector<ChunkOffsetTable*>& out) {
  if (box.chunkOffsets) out.push_back(&*box.chunkOffsets);
  for (Box& child : box.children) collectTables(child, out);
}

}  // namespace

Result<MovieBox> MovieBox::parse(std::string bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  auto header = readBoxHeader(data, bytes.size() < kMaxHeaderSize ? bytes.size() : kMaxHeaderSize, 0, bytes.size());
  if (!header) return header.error();
  if (header->type != "moov") return Error{"expected a 'moov' box, found '" + header->type + "'"};
  // The caller hands over exactly one box; a size field of 0 was resolved
  // against the file, and is resolved here against the same bytes.
  auto root = Parser(bytes).parseBox(header.value(), "");
  if (!root) return root.error();
  return MovieBox(std::move(root.value()));
}

std::vector<ChunkOffsetTable*> MovieBox::chunkOffsetTables() {
  std::vector<ChunkOffsetTable*> tables;
  collectTables(root_, tables);
  return tables;
}

std::uint64_t MovieBox::size() const { return boxSize(root_); }

std::string MovieBox::serialize() const {
  std::string out;
  out.reserve(size());
  serializeBox(root_, out);
  return out;
}

}  // namespace zov::mp4edit
