#include "inputs/svga/svga_path.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "common/log_util.h"
#include "inputs/svga/svga_number.h"

namespace zov {
namespace {

bool isCommand(char c) {
  switch (c) {
    case 'M':
    case 'L':
    case 'H':
    case 'V':
    case 'C':
    case 'S':
    case 'Q':
    case 'R':
    case 'A':
    case 'Z':
    case 'm':
    case 'l':
    case 'h':
    case 'v':
    case 'c':
    case 's':
    case 'q':
    case 'r':
    case 'a':
    case 'z': return true;
    default: return false;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal notation only: sign, digits with an optional point (digits
// on at least one side), optional exponent. Characters of code 32 and below
// at the ends are ignored; anything else makes the piece no number.
std::optional<float> parseNumber(std::string_view piece) {
  while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32) piece.remove_prefix(1);
  while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32) piece.remove_suffix(1);
  std::size_t i = 0;
  const std::size_t n = piece.size();
  bool negative = false;
  if (i < n && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
  const std::size_t mantissaStart = i;
  std::size_t digits = 0;
  bool nonZeroDigit = false;
  auto takeDigits = [&] {
    for (; i < n && isDigit(piece[i]); ++i, ++digits) nonZeroDigit = nonZeroDigit || piece[i] != '0';
  };
  takeDigits();
  if (i < n && piece[i] == '.') {
    ++i;
    takeDigits();
  }
  if (digits == 0) return std::nullopt;
  bool negativeExponent = false;
  if (i < n && (piece[i] == 'e' || piece[i] == 'E')) {
    ++i;
    if (i < n && (piece[i] == '+' || piece[i] == '-')) negativeExponent = piece[i++] == '-';
    std::size_t expDigits = 0;
    for (; i < n && isDigit(piece[i]); ++i) ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  // from_chars takes no '+'; the sign is put back at the end.
  const char* begin = piece.data() + mantissaStart;
  const char* end = piece.data() + n;
  float value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    double wide = 0;
    auto [wptr, wec] = std::from_chars(begin, end, wide, std::chars_format::general);
    if (wec == std::errc()) {
      value = toSingle(wide);
    } else {
      // Beyond double range too: an overflow unless the exponent shrinks it.
      value = (nonZeroDigit && !negativeExponent) ? std::numeric_limits<float>::infinity() : 0.0f;
    }
  } else if (ec != std::errc() || ptr != end) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// The first six numbers of one run; a piece that is no number ends the
// reading, and it and every later position count as 0.
std::array<float, 6> readNumbers(std::string_view segment) {
  std::array<float, 6> numbers{};
  std::size_t pos = 0;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    while (pos < segment.size() && segment[pos] == ' ') ++pos;
    if (pos >= segment.size()) break;
    std::size_t stop = segment.find(' ', pos);
    if (stop == std::string_view::npos) stop = segment.size();
    const std::string_view piece = segment.substr(pos, stop - pos);
    pos = stop;
    const auto value = parseNumber(piece);
    if (!value) {
      // The piece is quoted up to a NUL it may hold, as the trace has always shown it.
      LogUtil::trace("SVGAPath", "not a number: \"" + std::string(piece.substr(0, piece.find('\0'))) + "\"");
      break;
    }
    numbers[k] = *value;
  }
  return numbers;
}

// A line by an offset from the current point; without one, a move to the offset.
Status relativeLineTo(VectorPath& path, double dx, double dy) {
  if (const auto p = path.currentPoint()) return path.lineTo(p->x + dx, p->y + dy);
  path.moveTo(dx, dy);
  return okStatus();
}

Status noCurrentPoint(char command) {
  return Error{std::string("missing initial moveto in path definition (") + command + ")"};
}

Status applyCommand(VectorPath& path, char command, const std::array<float, 6>& n) {
  const double x0 = n[0], y0 = n[1], x1 = n[2], y1 = n[3], x2 = n[4], y2 = n[5];
  const std::optional<PathPoint> cp = path.currentPoint();
  switch (command) {
    case 'M': path.moveTo(x0, y0); return okStatus();
    case 'm':
      if (cp) path.moveTo(cp->x + x0, cp->y + y0);
      else path.moveTo(x0, y0);
      return okStatus();
    case 'L': return path.lineTo(x0, y0);
    case 'l': return relativeLineTo(path, x0, y0);
    case 'H':
      if (!cp) return noCurrentPoint(command);
      return path.lineTo(x0, cp->y);
    case 'h': return relativeLineTo(path, x0, 0);
    case 'V':
      if (!cp) return noCurrentPoint(command);
      return path.lineTo(cp->x, x0);
    case 'v': return relativeLineTo(path, 0, x0);
    case 'C': return path.curveTo(x0, y0, x1, y1, x2, y2);
    case 'c':
      if (!cp) {
        path.moveTo(x2, y2);
        return okStatus();
      }
      return path.curveTo(cp->x + x0, cp->y + y0, cp->x + x1, cp->y + y1, cp->x + x2, cp->y + y2);
    case 'Q': return path.quadTo(x0, y0, x1, y1);
    case 'q':
      if (!cp) {
        path.moveTo(x1, y1);
        return okStatus();
      }
      return path.quadTo(cp->x + x0, cp->y + y0, cp->x + x1, cp->y + y1);
    case 'Z':
    case 'z': return path.closePath();
    default: return okStatus();  // S, s, R, r, A, a: read, not drawn
  }
}

}  // namespace

SVGAPath::SVGAPath(std::string_view d) : d_(d) {
  for (char& c : d_) {
    if (c == ',') c = ' ';
  }
}

Result<const VectorPath*> SVGAPath::buildPath() {
  if (path_) return &*path_;
  VectorPath path(VectorPath::Precision::kDouble);
  char command = 0;  // none before the first command letter
  std::size_t segmentStart = 0;
  auto applySegment = [&](std::size_t end) -> Status {
    if (end <= segmentStart || command == 0) return okStatus();
    return applyCommand(path, command, readNumbers(std::string_view(d_).substr(segmentStart, end - segmentStart)));
  };
  for (std::size_t i = 0; i < d_.size(); ++i) {
    if (!isCommand(d_[i])) continue;
    if (auto s = applySegment(i); !s) return s.error();
    command = d_[i];
    segmentStart = i + 1;
    if (command == 'Z' || command == 'z') {
      if (auto s = path.closePath(); !s) return s.error();
    }
  }
  if (auto s = applySegment(d_.size()); !s) return s.error();
  path_ = std::move(path);
  return &*path_;
}

}  // namespace zov
