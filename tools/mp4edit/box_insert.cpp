/*
 * Inserts one box into an MP4 by checking both inputs, planning the layout and then writing the
 * output from front to back. The input is scanned into a list of top-level headers; only the movie
 * box is loaded whole and parsed, and planning adjusts the chunk offsets inside it. Writing then
 * follows the plan, drawing each box from the box file, the parsed movie or the input. Planning
 * has to come before writing, because the movie is serialized with the adjusted offsets.
 */
#include "box_insert.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "box_header.h"
#include "common/atomic_file.h"
#include "input_file.h"
#include "insertion_plan.h"
#include "movie_box.h"

namespace zov::mp4edit {
namespace {

// The movie box is edited in memory; even a very long recording keeps it far
// below this, so a larger one is a damaged or hostile file.
constexpr std::uint64_t kMaxMovieBoxSize = std::uint64_t(1) << 30;
constexpr std::size_t kCopyBlockSize = std::size_t(1) << 20;

// The offset must lie inside the file, or the subtraction below wraps. Near the end fewer bytes
// are read, and readBoxHeader decides whether they suffice.
Result<BoxHeader> readHeaderAt(const InputFile& file, std::uint64_t offset) {
  std::uint8_t bytes[kMaxHeaderSize];
  const std::uint64_t left = file.size() - offset;
  const std::size_t available = left < kMaxHeaderSize ? std::size_t(left) : kMaxHeaderSize;
  if (auto read = file.readAt(offset, bytes, available); !read) return read.error();
  // Every top-level type of a real file is printable; anything else is not a
  // box at all, whatever its size field claims.
  if (available >= 8 && !isPrintableType(std::string(reinterpret_cast<const char*>(bytes + 4), 4))) {
    return Error{"no box type at offset " + std::to_string(offset)};
  }
  return readBoxHeader(bytes, available, offset, file.size());
}

// The box file must hold exactly one whole box.
Result<BoxHeader> checkBoxFile(const InputFile& file) {
  const std::string& path = file.path();
  if (file.size() < 8) return Error{"box file " + path + " is too short to hold a box"};
  std::uint8_t bytes[kMaxHeaderSize];
  const std::size_t available = file.size() < kMaxHeaderSize ? std::size_t(file.size()) : kMaxHeaderSize;
  if (auto read = file.readAt(0, bytes, available); !read) return read.error();
  // Size 0 means up to the end of the file, which in the output would swallow every box placed
  // after this one.
  if (readBe32(bytes) == 0) return Error{"box file " + path + " has the size field 0 instead of its size"};
  // The limit is left wide open so that a size larger than the file reaches the comparison below,
  // which also catches extra bytes after the box.
  auto header = readBoxHeader(bytes, available, 0, UINT64_MAX);
  if (!header) return Error{"box file " + path + ": " + header.error().text};
  if (header->size != file.size()) {
    return Error{"box file " + path + " says its box has " + std::to_string(header->size) + " bytes, but it holds " +
                 std::to_string(file.size())};
  }
  if (!isPrintableType(header->type)) return Error{"box file " + path + " does not start with a box type"};
  return header;
}

Result<std::vector<BoxHeader>> scanTopLevel(const InputFile& file) {
  const std::string& path = file.path();
  if (file.size() == 0) return Error{path + " is empty, not an MP4 file"};
  std::vector<BoxHeader> boxes;
  std::uint64_t offset = 0;
  // Each accepted size covers at least its own header and ends within the file, so the offset
  // grows by 8 or more per round and stops exactly at the file size.
  while (offset < file.size()) {
    auto header = readHeaderAt(file, offset);
    if (!header) {
      if (boxes.empty()) return Error{path + " is not an MP4 file (" + header.error().text + ")"};
      return Error{path + ": " + header.error().text};
    }
    offset = header->end();
    boxes.push_back(std::move(header.value()));
  }
  return boxes;
}

Result<std::size_t> findMovieBox(const std::vector<BoxHeader>& boxes, const std::string& path) {
  // The list's length stands for "not found", as no index can equal it. The loop goes on after a
  // match to catch a second movie box or a later 'moof'.
  std::size_t movieIndex = boxes.size();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].type == "moof") return Error{path + " is a fragmented MP4, which is not supported"};
    if (boxes[i].type != "moov") continue;
    if (movieIndex != boxes.size()) return Error{path + " holds more than one 'moov' box"};
    movieIndex = i;
  }
  if (movieIndex == boxes.size()) return Error{path + " has no 'moov' box, so it is not an MP4 file"};
  // Checked here because insertBox allocates this many bytes next.
  if (boxes[movieIndex].size > kMaxMovieBoxSize) return Error{path + ": the 'moov' box is implausibly large"};
  return movieIndex;
}

// Needs a non-empty buffer, as a block of 0 bytes would never reduce the length. With a 1 MiB
// buffer, 2.5 MiB goes out as two full blocks and a half one.
Status copyRange(const InputFile& from, std::uint64_t offset, std::uint64_t length, AtomicFile& to,
                 std::vector<char>& buffer) {
  while (length > 0) {
    const std::size_t n = length < buffer.size() ? std::size_t(length) : buffer.size();
    if (auto read = from.readAt(offset, buffer.data(), n); !read) return read;
    if (auto written = to.write(buffer.data(), n); !written) return written;
    offset += n;
    length -= n;
  }
  return okStatus();
}

// Writes strictly in plan order without seeking, so the bytes written for a box must match its
// planned size: the chunk offsets were computed from those sizes.
Status writeOutput(const InsertionPlan& plan, const std::vector<BoxHeader>& inputBoxes, const MovieBox& movie,
                   const InputFile& input, const InputFile& boxFile, AtomicFile& out) {
  std::vector<char> buffer(kCopyBlockSize);
  for (const PlannedBox& box : plan.boxes) {
    Status written = okStatus();
    switch (box.source) {
      case PlannedBox::Source::NewBox: written = copyRange(boxFile, 0, boxFile.size(), out, buffer); break;
      case PlannedBox::Source::Movie: {
        const std::string bytes = movie.serialize();
        written = out.write(bytes.data(), bytes.size());
        break;
      }
      case PlannedBox::Source::InputBox: {
        const BoxHeader& in = inputBoxes[box.inputIndex];
        // Set when the input box had the size field 0 but is no longer last, such as a 'free' box
        // that now has 'mdat' behind it. Its old header would claim everything that follows.
        if (box.rewriteHeader) {
          std::string header;
          appendBoxHeader(header, in.type, box.size, box.headerSize);
          written = out.write(header.data(), header.size());
        } else {
          written = copyRange(input, in.offset, in.headerSize, out, buffer);
        }
        if (written) written = copyRange(input, in.payloadOffset(), in.payloadSize(), out, buffer);
        break;
      }
    }
    if (!written) return written;
  }
  return okStatus();
}

}  // namespace

Status insertBox(const InsertTarget& target, const std::string& inputPath, const std::string& outputPath) {
  if (!target.parentPath.empty()) {
    return Error{"only top-level boxes can be inserted (an empty parent path); parent \"" + target.parentPath +
                 "\" is not supported"};
  }
  auto boxFile = InputFile::open(target.boxFile);
  if (!boxFile) return boxFile.error();
  auto newBox = checkBoxFile(boxFile.value());
  if (!newBox) return newBox.error();

  auto input = InputFile::open(inputPath);
  if (!input) return input.error();
  auto inputBoxes = scanTopLevel(input.value());
  if (!inputBoxes) return inputBoxes.error();
  auto movieIndex = findMovieBox(inputBoxes.value(), inputPath);
  if (!movieIndex) return movieIndex.error();

  const BoxHeader& movieHeader = inputBoxes.value()[movieIndex.value()];
  std::string movieBytes(movieHeader.size, '\0');
  if (auto read = input->readAt(movieHeader.offset, movieBytes.data(), movieBytes.size()); !read) return read;
  auto movie = MovieBox::parse(std::move(movieBytes));
  if (!movie) return Error{inputPath + ": " + movie.error().text};

  auto plan = planInsertion(inputBoxes.value(), movieIndex.value(), movie.value(), newBox->size, target.position);
  if (!plan) return Error{inputPath + ": " + plan.error().text};

  // Created only now, so bad input or a failed plan returns before any output is started.
  auto output = AtomicFile::createBeside(outputPath);
  if (!output) return output.error();
  if (auto written =
          writeOutput(plan.value(), inputBoxes.value(), movie.value(), input.value(), boxFile.value(), output.value());
      !written) {
    return written;
  }
  return output->commit();
}

}  // namespace zov::mp4edit
