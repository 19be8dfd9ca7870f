#include "inputs/webp_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "common/log_util.h"

namespace zov::WebpInfoParser {
namespace {

constexpr std::string_view kTag = "WebpInfo";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits at every separator; empty pieces at the end are dropped, so "a:" gives one piece and ":" none.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::vector<std::string_view> splitAtBlanks(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

std::optional<int> toInt(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string notAnInteger(std::string_view text) { return "not a 32-bit integer: \"" + std::string(text) + "\""; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// One line ending at "\n", "\r" or "\r\n"; false at the end of the text.
bool readLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return false;
  using Traits = std::char_traits<char>;
  for (;;) {
    const auto c = buffer->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) return !line.empty();
    const char ch = Traits::to_char_type(c);
    if (ch == '\n') return true;
    if (ch == '\r') {
      if (Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type('\n'))) buffer->sbumpc();
      return true;
    }
    line.push_back(ch);
  }
}

struct Collected {
  WebpInfo info;
  int longestMs = 0;
  bool canvasSeen = false;
  std::string firstLine;  // what webpmux said first, for a text that describes no WebP file
};

// The "Number of frames" line.
Status readFrameCount(std::string_view line, Collected& c) {
  const auto pieces = splitAt(line, ':');
  if (pieces.size() < 2) return Error{"\"Number of frames\" line without a value: " + std::string(line)};
  const std::string_view value = trim(pieces[1]);
  if (value.empty()) {
    LogUtil::logInfo(kTag, "WebpInfo get frameCount fail!");
    return okStatus();
  }
  const auto count = toInt(value);
  if (!count) return Error{"frame count " + notAnInteger(value)};
  c.info.frameCount = *count;
  return okStatus();
}

// The "Canvas size" line: "W x H" with a lower-case x.
Status readCanvasSize(std::string_view line, Collected& c) {
  const auto pieces = splitAt(line, ':');
  if (pieces.size() < 2) return Error{"\"Canvas size\" line without a value: " + std::string(line)};
  const auto sides = splitAt(trim(pieces[1]), 'x');
  if (sides.size() < 2) return Error{"canvas size without a height: " + std::string(line)};
  c.info.width = parseIntOrZero(trim(sides[0]));
  c.info.height = parseIntOrZero(trim(sides[1]));
  c.canvasSeen = true;
  return okStatus();
}

// One frame line: number, width, height, alpha, x, y, duration, dispose, blend, size, compression.
Status readFrameLine(std::string_view line, Collected& c) {
  const auto tokens = splitAtBlanks(trim(line));
  if (tokens.size() < 11) return Error{"frame line of fewer than 11 fields: " + std::string(line)};
  std::string number(tokens[0]);
  std::erase(number, ':');
  if (!toInt(number)) return Error{"frame number " + notAnInteger(number)};
  int values[10] = {};
  for (const std::size_t i :
       {std::size_t(1), std::size_t(2), std::size_t(4), std::size_t(5), std::size_t(6), std::size_t(9)}) {
    const auto value = toInt(tokens[i]);
    if (!value) return Error{"frame line field " + notAnInteger(tokens[i])};
    values[i] = *value;
  }
  c.longestMs = std::max(c.longestMs, values[6]);
  c.info.frames.push_back(
      WebpFrameOffset{values[4], values[5], tokens[7] == "background", equalsIgnoringCase(tokens[8], "yes")});
  return okStatus();
}

Status readLineOfText(std::string_view line, Collected& c) {
  if (line.find("Number of frames") != std::string_view::npos) return readFrameCount(line, c);
  if (line.find("Canvas size") != std::string_view::npos) return readCanvasSize(line, c);
  const auto pieces = splitAt(line, ':');
  if (pieces.empty() || !isInteger(pieces[0])) return okStatus();  // a header or another line
  return readFrameLine(line, c);
}

// Why a text that was read to its end gives no frame rate: webpmux could not
// read the file (a damaged or foreign file), found no animation in it, or found
// only frames that last no time.
std::string withoutFrameRate(const Collected& c) {
  if (c.info.frames.empty() && !c.canvasSeen)
    return c.firstLine.empty() ? "webpmux printed nothing about it" : "webpmux cannot read it: " + c.firstLine;
  if (c.info.frames.empty()) return "webpmux lists no frames";
  return "every frame lasts 0 ms, which gives no frame rate";
}

// The trace ends at a NUL that webpmux's text may hold, as it always has.
void trace(const std::string& reason) { LogUtil::trace(kTag, reason.c_str()); }

Result<WebpInfo> fail(std::string reason) {
  trace(reason);
  return Error{std::move(reason)};
}

}  // namespace

bool isInteger(std::string_view text) {
  if (toInt(text)) return true;
  trace(notAnInteger(trim(text)));
  return false;
}

int parseIntOrZero(std::string_view text) {
  if (const auto value = toInt(text)) return *value;
  trace(notAnInteger(trim(text)));
  return 0;
}

Result<WebpInfo> parseWebpInfo(std::istream& text) {
  Collected c;
  std::string line;
  while (readLine(text, line)) {
    if (c.firstLine.empty()) c.firstLine = trim(line);
    if (auto read = readLineOfText(line, c); !read) return fail(read.error().text);
  }
  if (text.bad()) return fail("the information text cannot be read");
  if (c.longestMs <= 0) return fail(withoutFrameRate(c));
  // A frame longer than a second would give 0 frames per second, which no player or converter takes.
  c.info.fps = std::max(1, 1000 / c.longestMs);
  return c.info;
}

}  // namespace zov::WebpInfoParser
