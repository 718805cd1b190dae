// The record of a converted folder, its text form and the rule that tells
// whether it still holds.
#include "download/converted_folder.h"

#include <charconv>
#include <cstdio>

#include "textconv/text_ops.h"
#include "textconv/whole_number.h"

namespace {

// The shortest text that reads back as the same double: "12.5", "0.1".
std::string NumberText(double value) {
  char text[32];
  // to_chars takes no account of the locale, so the point stays a point even where the decimal
  // separator is a comma. It writes no ending zero byte, hence the length from `result.ptr`. The
  // shortest form of a double fits well within 32 characters.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A path or a character as one word of a line: a blank, a control byte
// or a backslash as \xHH, every other byte as it is.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would compare as negative and be escaped as a
    // control byte; as unsigned it passes through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '\\') {
      // Backslash, "x", two digits and the ending zero byte.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes Escaped: "a\x20b" gives "a b". A backslash that does not begin a full \xHH makes the
// whole text unreadable, not just that character.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // The last digit stands at i + 3, which must lie inside the text: "\x20" has size 4 and passes
    // at i = 0, while "\x2" has size 3 and is refused.
    if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
    const int high = HexDigitValue(text[i + 2]), low = HexDigitValue(text[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Three here and one from the loop step over the four characters of the escape.
    i += 3;
  }
  return out;
}

}  // namespace

FileShape ShapeOf(const ConvertOptions& options, const CountrySettings& country) {
  return FileShape{.numbered_only = options.numbered_only,
                   .brighter_than = options.brighter_than,
                   .prune = options.prune,
                   .decimal_separator = country.decimal_separator};
}

std::string ShapeOptionsText(const FileShape& shape) {
  std::string text;
  if (shape.numbered_only) text += " --numbered-only";
  if (shape.brighter_than) text += " --brighter-than " + NumberText(*shape.brighter_than);
  if (shape.prune) text += " --prune";
  // Each option is added with a blank before it, so the first character goes.
  return text.empty() ? "none" : text.substr(1);
}

// The path comes last because ParseConvertedFolder stops at it. Blanks separate the words, so a
// separator that is itself a blank is written as \x20. The identity's `known` flag is not written.
std::string ConvertedFolderText(const ConvertedFolder& record) {
  std::string text = "folder=" + std::to_string(record.folder.identity.volume) + ":" +
                     std::to_string(record.folder.identity.index) +
                     " modified=" + std::to_string(record.folder.modified) +
                     " decimal=" + Escaped(std::string(1, record.shape.decimal_separator));
  if (record.shape.numbered_only) text += " numbered-only";
  if (record.shape.brighter_than) text += " brighter-than=" + NumberText(*record.shape.brighter_than);
  if (record.shape.prune) text += " prune";
  return text + " path=" + Escaped(record.path);
}

// Takes the words before the path in any order, cutting one off the front on each turn. The
// filters may be absent, since their defaults mean not given, but folder, modified and decimal
// must all have come before the path.
std::optional<ConvertedFolder> ParseConvertedFolder(std::string_view text) {
  if (!text.starts_with("folder=")) return std::nullopt;
  ConvertedFolder record;
  bool folder = false, modified = false, decimal = false;
  while (!text.empty()) {
    // The path is everything up to the end of the text, so this test comes before the search for a
    // blank.
    if (text.starts_with("path=")) {
      const std::optional<std::string> path = Unescaped(text.substr(5));
      if (!path || path->empty() || !folder || !modified || !decimal) return std::nullopt;
      record.path = *path;
      return record;
    }
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;  // no path
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space + 1);
    const auto equals = word.find('=');
    // Without an equals sign `equals` is npos, and substr then gives the whole word as the name.
    const std::string_view name = word.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
    if (name == "folder") {
      const auto colon = value.find(':');
      const auto volume = WholeNumber<std::uint64_t>(value.substr(0, colon));
      // Without a colon the volume would be read from the whole value, so the missing index is
      // what refuses "folder=2049".
      const auto index = colon == std::string_view::npos
                             ? std::nullopt
                             : WholeNumber<std::uint64_t>(value.substr(colon + 1));
      if (!volume || !index) return std::nullopt;
      // An identity read from text counts as known, since CheckConversion compares it with that of
      // a real folder.
      record.folder.identity = {*volume, *index, true};
      folder = true;
    } else if (name == "modified") {
      const auto ticks = WholeNumber<std::int64_t>(value);
      if (!ticks) return std::nullopt;
      record.folder.modified = *ticks;
      modified = true;
    } else if (name == "decimal") {
      const std::optional<std::string> separator = Unescaped(value);
      if (!separator || separator->size() != 1) return std::nullopt;
      record.shape.decimal_separator = (*separator)[0];
      decimal = true;
    } else if (word == "numbered-only") {
      record.shape.numbered_only = true;
    } else if (word == "prune") {
      record.shape.prune = true;
    } else if (name == "brighter-than") {
      const auto magnitude = WholeNumber<double>(value);
      if (!magnitude) return std::nullopt;
      record.shape.brighter_than = *magnitude;
    } else {
      // A word of a later version: the record may mean something this one
      // cannot tell, so it does not match.
      return std::nullopt;
    }
  }
  // Reached when the text is empty or ends in the blank after its last word: no path came, so
  // there is no record.
  return std::nullopt;
}

// A folder whose identity is not known is treated like a missing one, because no record could be
// matched to it.
std::optional<FolderStamp> FolderStampAt(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (fs.Info(path.c_str(), &info) != 0 || info.kind != EntryKind::kDirectory ||
      !info.identity.known) {
    return std::nullopt;
  }
  return FolderStamp{info.identity, info.modified};
}

// The first record with the folder's identity decides, and later ones are not looked at. Its path
// plays no part, so a renamed folder is still found. The record goes back with the answer, even
// for kHolds, because StalenessText needs its old shape.
ConversionCheck CheckConversion(const std::vector<ConvertedFolder>& converted,
                                const std::optional<FolderStamp>& folder, const FileShape& shape) {
  if (!folder || !folder->identity.known) return {Staleness::kNoFolder, std::nullopt};
  for (const ConvertedFolder& record : converted) {
    if (!SameIdentity(record.folder.identity, folder->identity)) continue;
    Staleness why = Staleness::kHolds;
    // Only the first difference is reported: if both the time and the separator differ, the answer
    // is kFolderChanged.
    if (record.folder.modified != folder->modified) {
      why = Staleness::kFolderChanged;
    } else if (record.shape.decimal_separator != shape.decimal_separator) {
      // The separators are equal by now, so a difference in shape lies in the filters or in prune,
      // for example 12.5 then and 13 now.
      why = Staleness::kSeparatorChanged;
    } else if (record.shape != shape) {
      why = Staleness::kOptionsChanged;
    }
    return {why, record};
  }
  return {Staleness::kNotConverted, std::nullopt};
}

// For kSeparatorChanged and kOptionsChanged `check` must hold a record, which is read without a
// test; CheckConversion gives one with both.
std::string StalenessText(const ConversionCheck& check, const FileShape& now,
                          const std::string& folder) {
  const auto separator = [](char c) { return "'" + std::string(1, c) + "'"; };
  switch (check.why) {
    case Staleness::kNoFolder:
      return folder + " does not exist";
    case Staleness::kNotConverted:
      return folder + " was not converted from it yet";
    case Staleness::kFolderChanged:
      return folder + " changed since it was converted";
    case Staleness::kSeparatorChanged:
      return "the decimal separator changed (" + separator(check.record->shape.decimal_separator) +
             " then, " + separator(now.decimal_separator) + " now)";
    case Staleness::kOptionsChanged:
      return "the options that shape the files changed (then: " +
             ShapeOptionsText(check.record->shape) + "; now: " + ShapeOptionsText(now) + ")";
    case Staleness::kHolds:
      break;
  }
  return "";
}

std::vector<ConvertedFolder> WithConversion(
    const std::vector<ConvertedFolder>& converted, const ConvertedFolder& done,
    const std::function<bool(const ConvertedFolder&)>& still_there) {
  std::vector<ConvertedFolder> kept;
  for (const ConvertedFolder& record : converted) {
    // An older record of the same folder goes before `still_there` is asked, so that look is spent
    // only on other folders.
    if (SameIdentity(record.folder.identity, done.folder.identity)) continue;
    if (still_there(record)) kept.push_back(record);
  }
  // Added without asking `still_there`, and last, so the records stand in the order of their
  // latest conversion.
  kept.push_back(done);
  return kept;
}
