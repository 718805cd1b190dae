// The record of a conversion that `vantrel update` keeps for each ELM
// folder it converted the kept copy into, and the rule that tells whether
// that conversion still holds: the same folder (by what it is, never by the
// name it was given), unchanged since (its own modification time, which
// every file made, removed or renamed in it moves), and the same options
// that shape the files. Pure but for FolderStampAt, which looks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert_options.h"
#include "shell/files/file_system.h"
#include "textconv/country_settings.h"

// What, beside the database, decides the files of a conversion: the
// filters, --prune, and the decimal separator of the locale in force.
struct FileShape {
  bool numbered_only = false;
  std::optional<double> brighter_than;
  bool prune = false;
  char decimal_separator = '.';
  bool operator==(const FileShape&) const = default;
};
FileShape ShapeOf(const ConvertOptions& options, const CountrySettings& country);

// The filters and --prune as options: "--numbered-only --brighter-than 12.5
// --prune"; "none" for none.
std::string ShapeOptionsText(const FileShape& shape);

// A folder as it stands: which one it is, and when it last changed.
struct FolderStamp {
  FileIdentity identity;
  std::int64_t modified = 0;  // FileInfo::modified
  bool operator==(const FolderStamp&) const = default;
};

// The folder at `path` as it stands, looked at through `fs`: nothing when
// no folder of a known identity stands there.
std::optional<FolderStamp> FolderStampAt(FileSystem& fs, const std::string& path);

// One completed conversion: the folder as it stood once the run had ended,
// the shape of its files, and its path then (to drop the record once no
// folder of that identity stands there).
struct ConvertedFolder {
  FolderStamp folder;
  FileShape shape;
  std::string path;
  bool operator==(const ConvertedFolder&) const = default;
};

// The record as one line of the state file, without its line end, and
// back. Anything else, a record of the older form keyed on the folder's
// name among it, reads as nothing: that folder converts once more.
//   {{2049, 131, known}, 1767225600123456789}, no filter, ',', "/home/me/elm"
//   -> "folder=2049:131 modified=1767225600123456789 decimal=, path=/home/me/elm"
std::string ConvertedFolderText(const ConvertedFolder& record);
std::optional<ConvertedFolder> ParseConvertedFolder(std::string_view text);

// Why the kept copy must be converted into a folder again, or that it
// need not (kHolds), in the order they are looked for.
enum class Staleness : std::uint8_t {
  kHolds,
  kNoFolder,          // nothing (or no folder) stands at the path
  kNotConverted,      // no record of this folder
  kFolderChanged,     // a file made, removed or renamed in it since
  kSeparatorChanged,  // another decimal separator in force
  kOptionsChanged,    // other filters, or --prune given or left out
};
struct ConversionCheck {
  Staleness why = Staleness::kNotConverted;
  std::optional<ConvertedFolder> record;  // the folder's, when there is one
};
// `folder`: the folder at the path now; nothing when none stands there.
ConversionCheck CheckConversion(const std::vector<ConvertedFolder>& converted,
                                const std::optional<FolderStamp>& folder, const FileShape& shape);

// Why the kept copy is converted into `folder` again, in words for the
// message after "converting the kept copy: "; "" for kHolds.
//   kFolderChanged -> "/home/me/elm changed since it was converted"
//   kSeparatorChanged -> "the decimal separator changed (',' then, '.' now)"
std::string StalenessText(const ConversionCheck& check, const FileShape& now,
                          const std::string& folder);

// The records once `done` was converted: `done` in place of any record of
// the same folder, and none of a folder that no longer stands at its path
// (`still_there` looks).
std::vector<ConvertedFolder> WithConversion(
    const std::vector<ConvertedFolder>& converted, const ConvertedFolder& done,
    const std::function<bool(const ConvertedFolder&)>& still_there);
