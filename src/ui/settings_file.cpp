/*
 * Reads and writes the window's settings as a text file of escaped key=value lines. On loading,
 * the repaired text is cut into logical lines, each line is split into key and value, the escapes
 * are resolved, and the finished table replaces the one held under the mutex. getProperties then
 * copies that table into a record, field by field. Saving goes the other way: the record is laid
 * over the held table and the whole table is written out, so keys the record does not touch
 * survive from the last load.
 */
#include "ui/settings_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "common/log_util.h"
#include "common/number_text.h"
#include "ui/input_types.h"
#include "ui/window_record.h"

namespace zov::ui {
namespace {

constexpr std::string_view kTag = "ToolUI";

// Line ends are left out on purpose: readLogicalLine has to tell them from blanks.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The next logical line: comments and blank lines skipped, continuations
// joined with their backslash and the next line's leading blanks removed.
bool readLogicalLine(std::string_view text, std::size_t& pos, std::string& line) {
  line.clear();
  // backslash is true only after an odd run of backslashes, so a line ending in two of them is not
  // continued.
  bool skipBlanks = true, continuing = false, comment = false, backslash = false;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (skipBlanks) {
      if (isBlank(c)) continue;
      // An empty line straight after a continuation is not skipped; it ends the logical line
      // instead.
      if (!continuing && isLineEnd(c)) continue;
      skipBlanks = continuing = false;
    }
    if (!isLineEnd(c)) {
      // Only the first character of a logical line can open a comment: "a=1\" followed by "#2"
      // reads as "a=1#2".
      if (line.empty() && !comment && (c == '#' || c == '!')) comment = true;
      line += c;
      backslash = c == '\\' ? !backslash : false;
      continue;
    }
    // CR LF counts as one line end. Otherwise the LF left over after a continued line would be
    // taken for an empty line and end the entry early.
    if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    if (comment || line.empty()) {
      line.clear();
      comment = backslash = false;
      skipBlanks = true;
      continue;
    }
    // pos already stands behind the line end, so the next call goes on from there.
    if (!backslash) return true;
    line.pop_back();
    backslash = false;
    skipBlanks = continuing = true;
  }
  // The text may end without a line end: an open comment gives nothing, a last lone backslash is
  // dropped, and an unfinished entry is still returned.
  if (comment) return false;
  if (backslash) line.pop_back();
  return !line.empty() || continuing;
}

// Expects a code point up to 0x10FFFF that is no surrogate; unescape replaces unpaired ones before
// calling. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

const Error kMalformedEscape{"Malformed \\uxxxx encoding."};

// The UTF-16 unit of the four hex digits at at, or nothing when there are not four.
std::optional<std::uint32_t> readHex4(std::string_view text, std::size_t at) {
  // Checked up front so that the loop never reads past the end of a cut-off escape.
  if (at + 4 > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Resolves the escapes of a key or value; "\u" units are UTF-16 and pair up.
Result<std::string> unescape(std::string_view text) {
  std::string out;
  // Holds a high surrogate until the next unit shows whether it pairs; 0 means none is waiting, as
  // a high surrogate is at least 0xD800.
  std::uint32_t pendingHigh = 0;
  // Called before anything other than a matching low surrogate is added, so an unpaired high one
  // becomes U+FFFD in its own place.
  auto flushHigh = [&] {
    if (pendingHigh) appendUtf8(out, 0xFFFD);
    pendingHigh = 0;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash with nothing after it is dropped.
    if (text[i] != '\\' || i + 1 == text.size()) {
      flushHigh();
      if (text[i] != '\\') out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c != 'u') {
      flushHigh();
      // Any other escaped character stands for itself, which is how "\=", "\:" and a doubled
      // backslash come back.
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == 'f' ? '\f' : c;
      continue;
    }
    const std::optional<std::uint32_t> hex = readHex4(text, i + 1);
    if (!hex) return kMalformedEscape;
    const std::uint32_t unit = *hex;
    // Moves to the last hex digit; the loop's own step then passes it.
    i += 4;
    if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh) {
      // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
      pendingHigh = 0;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
      flushHigh();
      pendingHigh = unit;
    } else {
      flushHigh();
      appendUtf8(out, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
  }
  flushHigh();
  return out;
}

// The key ends at the first "=", ":" or blank without a backslash before it. For "a\:b = c" the
// key is "a:b" and the value "c"; a line with no separator gets an empty value.
Status parseLine(const std::string& line, PropertyTable& table) {
  std::size_t keyEnd = 0, valueStart = line.size();
  bool separator = false, backslash = false;
  for (; keyEnd < line.size(); ++keyEnd) {
    const char c = line[keyEnd];
    if (!backslash && (c == '=' || c == ':')) {
      valueStart = keyEnd + 1;
      separator = true;
      break;
    }
    if (!backslash && isBlank(c)) {
      valueStart = keyEnd + 1;
      break;
    }
    backslash = c == '\\' ? !backslash : false;
  }
  for (; valueStart < line.size(); ++valueStart) {
    const char c = line[valueStart];
    if (isBlank(c)) continue;
    // Blanks around the separator are skipped, but only one separator is: "a==b" has the value
    // "=b". Blanks at the end of the value are kept.
    if (separator || (c != '=' && c != ':')) break;
    separator = true;
  }
  std::string_view view(line);
  Result<std::string> value = unescape(view.substr(valueStart));
  if (!value) return value.error();
  Result<std::string> key = unescape(view.substr(0, keyEnd));
  if (!key) return key.error();
  // A key that comes again replaces the earlier value.
  table[std::move(key).value()] = std::move(value).value();
  return okStatus();
}

// The counterpart of unescape. "#" and "!" are escaped so that a key starting with one is not read
// back as a comment.
std::string escape(std::string_view text, bool escapeEveryBlank) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\f': out += "\\f"; break;
      case '=':
      case ':':
      case '#':
      case '!':
        out += '\\';
        out += c;
        break;
      // A blank would end a key anywhere, but in a value only the first one matters: parseLine
      // skips leading blanks up to the first other character or backslash.
      case ' ': out += (i == 0 || escapeEveryBlank) ? "\\ " : " "; break;
      default: out += c;
    }
  }
  return out;
}

Result<std::int32_t> readInt(const std::string& text) {
  std::string reason;
  if (auto value = parseInt32(text, &reason)) return *value;
  return Error{reason};
}

// A decimal floating-point number, blanks around it ignored, rounded once to single precision.
Result<float> readFloat(const std::string& text) {
  std::string body = trimText(text);
  // One type letter at the end is allowed, so "0.5f" reads as 0.5.
  if (!body.empty() && (body.back() == 'f' || body.back() == 'F' || body.back() == 'd' || body.back() == 'D'))
    body.pop_back();
  std::string_view digits(body);
  // from_chars takes no leading plus sign.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  float value = 0.0f;
  if (digits == "NaN" || digits == "-NaN") return std::nanf("");
  if (digits == "Infinity" || digits == "-Infinity") return digits[0] == '-' ? -INFINITY : INFINITY;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  // from_chars also knows words such as "inf" and "nan"; asking for a digit or point at the end
  // refuses them, leaving only the spellings matched above.
  const bool plain =
      !digits.empty() && (std::isdigit(static_cast<unsigned char>(digits.back())) || digits.back() == '.');
  if (ec == std::errc::result_out_of_range && plain) return value;
  if (ec != std::errc() || end != digits.data() + digits.size() || !plain)
    return Error{"not a number: \"" + text + "\""};
  return value;
}

// Stores a number that reads in field; the reason when it does not.
template <typename T, typename Field>
std::optional<Error> store(Result<T> number, Field& field) {
  // The field is left untouched on failure, so it keeps its default.
  if (!number) return number.error();
  field = static_cast<Field>(*number);
  return std::nullopt;
}

// The fields in the order they are read: the first number that does not read
// ends the reading, and every field after it keeps its default.
Status readFields(const PropertyTable& table, CommonArg& record) {
  // The default stands in for a missing key only; a key present with an empty value gives the
  // empty text.
  auto get = [&](const char* key, const char* absent) {
    auto it = table.find(key);
    return it == table.end() ? std::string(absent) : it->second;
  };
  // Only the exact text "true" sets a flag; "TRUE" or "1" reads as false.
  auto flag = [&](const char* key) { return get(key, "false") == "true"; };
  // For panel types only: the PNG row has null member pointers and null keys.
  auto readType = [&](ResourceType type) {
    const InputType& row = *inputType(type);
    record.*row.fields.file = get(row.keys.file, "");
    record.*row.fields.batchDir = get(row.keys.batchDir, "");
    record.*row.fields.batchFlag = flag(row.keys.batchFlag);
  };
  const Result<std::int32_t> version = readInt(get("version", "0"));
  if (!version) return version.error();
  // Settings of another version are ignored without an error, and the record stays as it was. A
  // table without a version counts as version 0.
  if (*version != record.version) return okStatus();
  if (auto stop = store(readInt(get("fps", "25")), record.fps)) return *stop;
  if (auto stop = store(readFloat(get("scale", "0.5")), record.scale)) return *stop;
  record.enableH265 = flag("enableH265");
  record.inputPngDirPath = get("inputPngDirPath", "");
  record.audioPath = get("pngAudioPath", "");
  if (auto stop = store(readInt(get("bitrate", "1000")), record.bitrate)) return *stop;
  record.enableCrf = flag("enableCrf");
  if (auto stop = store(readInt(get("crf", "29")), record.crf)) return *stop;
  // The type between the panels' keys: a type that does not read leaves the QAZ and Lottie keys unread.
  readType(kResSvga);
  readType(kResWebp);
  if (auto stop = store(readInt(get("resMediaType", "0")), record.resMediaType)) return *stop;
  readType(kResQaz);
  readType(kResLottie);
  return okStatus();
}

// The text ends up in a comment line of the file, so parse skips it and its form does not affect
// loading.
std::string dateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Z %Y", &local);
  return buffer;
}

}  // namespace

namespace Properties {

// Stops at the first malformed escape, with the entries before it already in table; load therefore
// parses into a table of its own.
Status parse(std::string_view text, PropertyTable& table) {
  std::size_t pos = 0;
  std::string line;
  while (readLogicalLine(text, pos, line))
    if (Status parsed = parseLine(line, table); !parsed) return parsed;
  return okStatus();
}

std::string escapeKey(std::string_view key) { return escape(key, true); }
std::string escapeValue(std::string_view value) { return escape(value, false); }

// dateLine must hold no line break, or the rest of it would be read back as an entry.
std::string format(const PropertyTable& table, std::string_view dateLine) {
  std::string out = "#\n#" + std::string(dateLine) + "\n";
  for (const auto& [key, value] : table) out += escapeKey(key) + "=" + escapeValue(value) + "\n";
  return out;
}

}  // namespace Properties

// A number that does not read is only logged; the caller gets the record with the fields read up
// to then.
void readSettings(const PropertyTable& table, CommonArg& record) {
  if (Status read = readFields(table, record); !read)
    LogUtil::logError(kTag, "getProperties error:" + read.error().text);
}

void putSettings(PropertyTable& table, const CommonArg& record) {
  // An unset path is stored as empty text, so it comes back as a set but empty string.
  auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
  table["version"] = std::to_string(record.version);
  table["enableH265"] = boolText(record.enableH265);
  table["fps"] = std::to_string(record.fps);
  table["inputPngDirPath"] = text(record.inputPngDirPath);
  table["pngAudioPath"] = text(record.audioPath);
  table["scale"] = floatText(record.scale);
  table["bitrate"] = std::to_string(record.bitrate);
  table["crf"] = std::to_string(record.crf);
  table["enableCrf"] = boolText(record.enableCrf);
  table["resMediaType"] = std::to_string(record.resMediaType);
  const InputType* type = inputType(record.resMediaType);
  // Only the selected type's panel keys are replaced. With PNG or an unknown type the table's
  // panel keys all stay as they were.
  if (!type || !type->panel) return;
  table[type->keys.file] = text(record.*type->fields.file);
  table[type->keys.batchFlag] = boolText(record.*type->fields.batchFlag);
  table[type->keys.batchDir] = text(record.*type->fields.batchDir);
}

Status SettingsFile::load(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status does not follow links, so a link with a missing target counts as present and
  // fails at the open below instead of having its target created.
  if (!fs::exists(fs::symlink_status(path, ec))) {
    std::ofstream create(path, std::ios::binary);
    if (!create) return Error{path + " cannot be created: " + std::strerror(errno)};
  }
  // A folder opens as a file here and reads as an empty one.
  if (fs::is_directory(path, ec)) return Error{path + " cannot be read: " + std::strerror(EISDIR)};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + " cannot be read: " + std::strerror(errno)};
  std::ostringstream bytes;
  // Copying an empty file sets the fail bit on bytes, not on in. That is why in.bad() is what gets
  // tested, and a newly created file loads as an empty table.
  bytes << in.rdbuf();
  if (in.bad()) return Error{path + " cannot be read"};
  PropertyTable table;
  if (Status parsed = Properties::parse(repairUtf8(bytes.str()), table); !parsed) return parsed;
  // Taken only after reading and parsing have succeeded: a failed load keeps the previous table,
  // and other threads do not wait for the disk.
  std::lock_guard lock(mutex_);
  table_ = std::move(table);
  return okStatus();
}

void SettingsFile::getProperties(CommonArg& record) const {
  std::lock_guard lock(mutex_);
  readSettings(table_, record);
}

Status SettingsFile::save(const std::string& path, const CommonArg& record) {
  std::lock_guard lock(mutex_);
  // The file is rewritten from the held table, so load has to run first for keys outside the
  // record to be kept. The lock spans the write, which keeps two saves through this object from
  // mixing.
  putSettings(table_, record);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Error{path + " cannot be written: " + std::strerror(errno)};
  out << Properties::format(table_, dateText());
  // Pushes buffered bytes out now, so that a write error shows in the stream state while it can
  // still be returned.
  out.flush();
  if (!out) return Error{path + " cannot be written"};
  return okStatus();
}

}  // namespace zov::ui
