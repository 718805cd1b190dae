// The room check: every record a new file first; when that does not fit,
// the files not there yet, counted from one listing and one more read.
#include "conversion/convert_room.h"

#include <limits>

#include "conversion/convert_messages.h"
#include "conversion/convert_prune.h"
#include "conversion/elm_line.h"
#include "conversion/exit_status.h"
#include "conversion/run_figures.h"
#include "textconv/error_code.h"

namespace {

constexpr std::uint64_t kElmFileBytes = 163;
// A folder entry's share of the folder's own blocks: a name of up to 12
// bytes and what the file system keeps beside it, generously.
constexpr std::uint64_t kEntryBytes = 64;

// Saturating: a hostile count cannot wrap the sum round to a small one.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

std::string BytesText(std::uint64_t bytes) {
  const auto value = static_cast<double>(bytes);
  if (bytes >= 1000000000) return PointText(value / 1e9, 1) + " GB";
  if (bytes >= 1000000) return PointText(value / 1e6, 1) + " MB";
  if (bytes >= 1000) return PointText(value / 1e3, 0) + " kB";
  return std::to_string(bytes) + " bytes";
}

// The folder, or the nearest one above it that is there.
std::string ExistingFolder(FileSystem& fs, std::string folder) {
  for (;;) {
    FileInfo info;
    if (fs.Info(folder.c_str(), &info) == 0) return folder;
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0 || (slash == 2 && folder[1] == ':')) return folder.substr(0, slash + 1);
    folder.resize(slash);
  }
}

// The files of the selected records in [first, last] that the folder does
// not hold yet, each name once, read from `first` on; a record that does
// not read counts as a file (its run would stop there anyway, or skip it).
std::uint64_t CountNewFiles(Database& database, std::uint32_t first, std::uint32_t last,
                            const WrittenNumbers& present, const RecordSelection& selection) {
  WrittenNumbers counted;
  std::uint64_t count = 0;
  RecordBuffer buffer;
  const bool all = SelectsAll(selection);
  for (std::uint64_t r = first; r <= last; ++r) {
    float file = static_cast<float>(r);
    try {
      database.ReadRecord(static_cast<std::int32_t>(r), buffer);
      const float number = ParseAsteroidNumber(buffer);
      if (!all && !IsSelected(selection, ParseRecord(buffer, number))) continue;
      if (number != 0) file = number;
    } catch (const RaisedError&) {
      ++count;
      continue;
    }
    const std::optional<std::uint32_t> digits = DigitsFileNumber(file);
    if (!digits) {
      ++count;  // a name of its own: "1.5.elm", "-3.elm"
      continue;
    }
    if (present.Contains(*digits) || counted.Contains(*digits)) continue;
    counted.AddNumber(file);
    ++count;
  }
  return count;
}

}  // namespace

RoomFigures RoomFor(std::uint64_t files, const SpaceInfo& space) {
  const std::uint64_t block = space.block_size != 0 ? space.block_size : 4096;
  const std::uint64_t per_file = (kElmFileBytes + block - 1) / block * block + kEntryBytes;
  return RoomFigures{.new_files = files,
                     .bytes_needed = Times(files, per_file),
                     .bytes_free = Times(space.free_blocks, block),
                     .inodes_free = space.free_inodes,
                     .inodes_known = space.inodes_known};
}

std::string NoRoomText(const std::string& folder, const RoomFigures& figures) {
  std::string text = folder + ": " + std::to_string(figures.new_files) + " new files need " +
                     BytesText(figures.bytes_needed);
  if (figures.inodes_known) text += " and " + std::to_string(figures.new_files) + " inodes";
  text += "; its file system has " + BytesText(figures.bytes_free);
  if (figures.inodes_known) text += " and " + std::to_string(figures.inodes_free) + " inodes";
  return text + " free";
}

void CheckRoomForNewFiles(const ConvertPlan& plan, const ConvertOptions& options,
                          FileSystem& fs, const RecordSelection& selection) {
  if (options.dry_run || plan.database->Stream()) return;
  const std::optional<std::int64_t> count = plan.database->RecordCount();
  if (!count || *count <= 0) return;
  const auto in_file = static_cast<std::uint64_t>(*count);
  const std::uint64_t first = options.records ? options.records->first : 1;
  const std::uint64_t last = std::min<std::uint64_t>(
      options.records ? options.records->last : in_file, in_file);
  if (first > last) return;

  const std::string& folder = plan.folders.elm_host;
  SpaceInfo space;
  if (fs.FreeSpace(ExistingFolder(fs, folder).c_str(), &space) != 0) return;
  RoomFigures figures = RoomFor(last - first + 1, space);
  if (figures.Fits()) return;

  // The records' own file names, less those the folder holds: what a
  // nightly run over yesterday's files makes new is a few thousand.
  WrittenNumbers present;
  if (!plan.make_output) {
    const int listed = fs.ListDirectory(
        folder.c_str(), [&present](std::string_view name, EntryKind) { present.Add(name); });
    if (listed < 0) return;  // the writes say what is wrong with it
  }
  const std::uint64_t new_files =
      CountNewFiles(*plan.database, static_cast<std::uint32_t>(first),
                    static_cast<std::uint32_t>(last), present, selection);
  try {
    plan.database->Rewind();
  } catch (const RaisedError& failure) {
    const std::string label = plan.folders.DatabaseLabel();
    throw CommandStop{FailureText(label, failure, label), ReadFailureStatus(failure.code)};
  }
  figures = RoomFor(new_files, space);
  if (figures.Fits()) return;
  throw CommandStop{NoRoomText(folder, figures), kExitCannotCreate};
}
