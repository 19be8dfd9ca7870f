// The window's settings file "setting.properties": a UTF-8 key/value text in
// the line-based properties format, holding the last successful conversion.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "common/common_arg.h"
#include "common/result.h"

namespace zov::ui {

using PropertyTable = std::map<std::string, std::string>;

namespace Properties {

// Reads properties text into table, later keys winning. Lines end in LF, CR
// or both; "#" and "!" start comments; an odd run of backslashes at the end
// of a line continues it. A "\u" without four hex digits stops the reading
// with "Malformed \uxxxx encoding.", the lines before it kept in table.
Status parse(std::string_view text, PropertyTable& table);

// A key or value written so that parse gives it back: backslash, tab, LF, CR,
// FF, "=", ":", "#" and "!" escaped; blanks escaped everywhere in a key and
// only at the start of a value. A CR or LF therefore never starts a new key.
std::string escapeKey(std::string_view key);
std::string escapeValue(std::string_view value);

// "#", then "#" + dateLine, then one "key=value" line per entry.
std::string format(const PropertyTable& table, std::string_view dateLine);

}  // namespace Properties

// The record the table describes: a fresh record when "version" is not 2;
// a number that does not read stops the reading there with the log line
// "getProperties error:" + reason, the later fields keeping their defaults.
void readSettings(const PropertyTable& table, CommonArg& record);

// Puts the conversion's values into the table: the common keys always, the
// keys of the record's input type (2 to 5) only for that type.
void putSettings(PropertyTable& table, const CommonArg& record);

// The file and the window's table, which collects every key read or written,
// so that the keys of other input types survive a save.
class SettingsFile {
 public:
  // Reads the file into the table, creating it empty when missing. A file
  // that cannot be created or read, or a bad "\u" escape, leaves the table as
  // it was and gives the reason, which names the file when it is the file's.
  Status load(const std::string& path);
  // The record of the table, as readSettings makes it.
  void getProperties(CommonArg& record) const;
  // Updates the table from the record and writes all of it to path; the
  // reason, naming the file, when it cannot be written.
  Status save(const std::string& path, const CommonArg& record);

 private:
  mutable std::mutex mutex_;
  PropertyTable table_;
};

}  // namespace zov::ui
