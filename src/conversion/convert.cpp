// The convert run: folders from the options or the settings file, the
// database opened, the record pipeline with a reporter that counts, keeps
// the rejects and draws the progress, then --prune and the summary.
#include "conversion/convert.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "conversion/convert_prune.h"
#include "conversion/convert_report.h"
#include "conversion/convert_selection.h"
#include "conversion/convert_terminal.h"
#include "conversion/elements.h"
#include "conversion/elm_line.h"
#include "conversion/record_pipeline.h"
#include "shell/console.h"
#include "shell/console_device.h"
#include "shell/database_name.h"
#include "shell/files.h"
#include "shell/host.h"
#include "shell/path_setup.h"
#include "shell/program.h"
#include "shell/program_end.h"
#include "shell/signals.h"
#include "textconv/error_code.h"
#include "textconv/text_ops.h"

namespace {

// The workers when --jobs is not given: no more than the machine runs at
// once.
int DefaultJobs() {
  const unsigned cpus = std::thread::hardware_concurrency();
  return cpus == 0 ? 1 : std::min(kDefaultJobs, static_cast<int>(cpus));
}

// A few redraws a second on a terminal; once a second as plain lines.
constexpr double kSmartRedrawSeconds = 0.2;
constexpr double kPlainRedrawSeconds = 1.0;

// The pipeline writes through a Program, whose console this run never
// shows: nothing is read from it and nothing it prints goes anywhere.
class SilentConsoleDevice final : public ConsoleDevice {
 public:
  ScreenSize Size() override { return {}; }
  KeyRead NextKey(bool) override { return {KeyStatus::kEnd, {}}; }
  void DiscardTypedAhead() override {}
  bool InputIsLines() const override { return true; }
  std::optional<std::string> NextLine() override { return std::nullopt; }
  void Show(const Screen&, bool) override {}
  void Beep() override {}
  void SetInsertCursor(bool) override {}
  void Emit(std::string_view) override {}
  void EmitLineBreak() override {}
  bool BothStreamsAreConsole() const override { return false; }
};

// A failure that ends the run before or after the pipeline: its message
// (without "vantrel: ") and its exit status.
struct Stop {
  std::string message;
  int status;
};

std::string CodeText(ErrorCode code) {
  return std::string(ErrorMessageText(code)) + " (error " + std::to_string(ErrorNumber(code)) +
         ")";
}

// What a detail says beyond the record it names: "record 12: line has 300
// characters" -> "line has 300 characters"; "record 12" -> "".
std::string_view BeyondTheRecord(std::string_view detail) {
  if (!detail.starts_with("record ")) return detail;
  const auto colon = detail.find(": ");
  return colon == std::string_view::npos ? std::string_view() : detail.substr(colon + 2);
}

bool LooksLikePath(std::string_view text) {
  return text.starts_with('/') ||
         (text.size() > 2 && text[1] == ':' && (text[2] == '\\' || text[2] == '/'));
}

// One failure for a message line. A detail that only names what failed (a
// path) gives way to `subject`, which the code's text follows; a detail
// that says what was wrong, after the name it repeats, is the message, the
// code's number after it.
//   ("/x/a.dat", {53, "/x/a.dat"}) -> "/x/a.dat: File not found (error 53)"
//   ("/x/a.gz", {5, "/x/a.gz: gzip data cut short at byte offset 9"})
//     -> "/x/a.gz: gzip data cut short at byte offset 9 (error 5)"
std::string FailureText(const std::string& subject, const RaisedError& failure,
                        std::string_view name = {}) {
  std::string_view detail = BeyondTheRecord(failure.detail);
  if (!name.empty() && detail.starts_with(name)) {
    const std::string_view rest = detail.substr(name.size());
    if (rest.empty()) detail = rest;
    if (rest.starts_with(": ")) detail = rest.substr(2);
  } else if (LooksLikePath(detail) && detail.find(": ") == std::string_view::npos) {
    // The path of what failed, another than the subject names.
    return std::string(detail) + ": " + CodeText(failure.code);
  }
  if (detail.empty()) return subject + ": " + CodeText(failure.code);
  return subject + ": " + std::string(detail) + " (error " +
         std::to_string(ErrorNumber(failure.code)) + ")";
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

std::string WholeNumberText(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// "record 12 (433 Eros)", or "record 12" when the number does not read.
std::string RecordName(double r, const RecordBuffer* bytes) {
  std::string name = "record " + WholeNumberText(r);
  if (bytes == nullptr) return name;
  try {
    const float number = ParseAsteroidNumber(*bytes);
    const std::string asteroid = Trimmed(ParseAsteroidName(*bytes).view());
    std::string label = number != 0 ? WholeNumberText(number) : "";
    if (!asteroid.empty()) label += (label.empty() ? "" : " ") + asteroid;
    if (!label.empty()) name += " (" + label + ")";
  } catch (const RaisedError&) {
  }
  return name;
}

std::string AbsolutePath(const std::string& path, const ConvertSeams& seams) {
  return CommandLinePath(path, seams.current_directory, seams.drives);
}

// A database that cannot be opened or read: malformed (5 with the reader's
// account, 63 for a record beyond what it can address) or unreadable.
int ReadFailureStatus(ErrorCode code) {
  return code == ErrorCode::kIllegalFunctionCall || code == ErrorCode::kBadRecordNumber
             ? kExitBadData
             : kExitNoInput;
}

// The rejects file, written as the records come: each line goes to the
// file system at once (rejects are few), so a run that stops, even one
// killed, leaves every line it got to, and nothing is held in memory.
class RejectsFile {
 public:
  explicit RejectsFile(FileSystem& file_system) : file_system_(file_system) {}
  ~RejectsFile() {
    if (file_ != kNoFile) file_system_.Close(file_);
  }
  RejectsFile(const RejectsFile&) = delete;
  RejectsFile& operator=(const RejectsFile&) = delete;

  // 0, or -errno when the file cannot be opened. Nothing is emptied yet:
  // `info` tells what was opened, so that an input of the run met under
  // another name is left as it was.
  int Open(const std::string& path, FileInfo& info) {
    path_ = path;
    return file_system_.OpenToReport(path.c_str(), &file_, &info);
  }
  // Emptied for this run's lines: 0, or -errno.
  int Empty() { return file_system_.Truncate(file_, 0); }
  // Closed as it was found.
  void Leave() {
    file_system_.Close(file_);
    file_ = kNoFile;
  }
  bool IsOpen() const { return file_ != kNoFile; }
  // After a failure nothing more is written: what the file holds runs
  // without a gap up to where the failure came.
  void Write(std::string_view line) {
    while (file_ != kNoFile && failed_ == 0 && !line.empty()) {
      const std::int64_t n = file_system_.Write(file_, line.data(), line.size());
      if (n <= 0) {
        failed_ = n < 0 ? static_cast<int>(-n) : ENOSPC;  // nothing taken: a full disk
      } else {
        line.remove_prefix(static_cast<std::size_t>(n));
      }
    }
  }
  // 0, or the errno of the first failure.
  int Close() {
    if (file_ == kNoFile) return failed_;
    const int closed = file_system_.Close(file_);
    if (closed < 0 && failed_ == 0) failed_ = -closed;
    file_ = kNoFile;
    return failed_;
  }
  // The line of record r, read as `bytes`, rejected for `reason`.
  void Add(float r, std::optional<float> asteroid_number, std::string_view reason,
           const RecordBuffer& bytes) {
    Write(RejectLine(static_cast<std::uint64_t>(r), asteroid_number, reason,
                     {bytes.bytes.data(), bytes.bytes.size()}));
  }
  const std::string& Path() const { return path_; }

 private:
  FileSystem& file_system_;
  FileHandle file_ = kNoFile;
  std::string path_;
  int failed_ = 0;
};

// Nothing when the number field does not read.
std::optional<float> AsteroidNumberOf(const RecordBuffer& bytes) {
  try {
    return ParseAsteroidNumber(bytes);
  } catch (const RaisedError&) {
    return std::nullopt;
  }
}

// All that `file` gives to its end: 0 or -errno (-EINTR when a
// termination signal came while it waited).
int ReadAll(FileSystem& file_system, FileHandle file, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    const std::int64_t n = file_system.Read(file, buffer, sizeof buffer);
    if (n <= 0) return static_cast<int>(n);
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// All of a file: 0 or -errno. OpenToRead takes regular files alone, so a
// FIFO (bash's <(...)) is -EPERM here, as it is for the database.
int ReadWholeFile(FileSystem& file_system, const std::string& path, std::string& text,
                  FileInfo& info) {
  FileHandle file = kNoFile;
  const int opened = file_system.OpenToRead(path.c_str(), &file, &info);
  if (opened < 0) return opened;
  const int result = ReadAll(file_system, file, text);
  file_system.Close(file);  // read only: nothing to lose
  return result;
}

// Standard input's handle on either platform's seam.
constexpr FileHandle kStandardInput = 0;

bool IsSeparator(char c) { return c == '/'; }

// The folder that holds `path`: "/a/b/" -> "/a", "/a" -> "/", "/" -> "/";
// "" for a single name.
std::string ParentFolder(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  std::size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  if (at == 0) return "";
  return at == 1 ? path.substr(0, 1) : path.substr(0, at - 1);
}

// `dir` and the folders above it that are missing, as mkdir -p makes them:
// 0, or -errno of the step that failed.
int MakeFolders(FileSystem& file_system, const std::string& dir) {
  int result = file_system.MakeDirectory(dir.c_str());
  if (result == -ENOENT) {
    const std::string parent = ParentFolder(dir);
    if (parent.empty() || parent == dir) return result;
    result = MakeFolders(file_system, parent);
    if (result == 0) result = file_system.MakeDirectory(dir.c_str());
  }
  if (result == -EEXIST) {
    // A parent that is there, or a folder another process made meanwhile.
    FileInfo info;
    if (file_system.Info(dir.c_str(), &info) == 0 && info.kind == EntryKind::kDirectory) return 0;
  }
  return result;
}

// The two folders as the interactive program would use them, from the
// settings file, with the current drive left where set-up leaves it.
struct Folders {
  std::string database;  // host path of ASTORB.DAT, or "-"
  std::string elm_dir;   // ElmDir as WriteElmFile joins it
  std::string elm_host;  // its host path
};

// The run, and what the pipeline reports to it as this command shows it.
class Run final : private RunReporter {
 public:
  Run(const ConvertOptions& options, ConvertSeams& seams)
      : options_(options), seams_(seams), files_(seams.file_system, seams.drives),
        rejects_(seams.file_system) {}

  void SetDownload(const std::optional<DownloadSummary>& download) { summary_.download = download; }

  int Go() {
    started_ = seams_.seconds();
    summary_.dry_run = options_.dry_run;
    try {
      Prepare();
      Convert();
      Prune();
    } catch (const Stop& stop) {
      Report(stop);
    } catch (const ProgramEnd& end) {
      // A read of standard input, or of the names file, that a termination
      // signal cut short.
      summary_.signal = end.status - kExitSignalBase;
    }
    FinishRejects();
    return Finish();
  }

 private:
  // Every input is opened and the database checked whole before anything
  // is made or written: a refusal leaves the disk as it was.
  void Prepare() {
    ResolveFolders();
    const bool make_output = CheckOutputFolder();
    ReadNames();
    OpenTheDatabase();
    if (make_output) MakeOutputFolder();
    if (options_.rejects) OpenRejects();
  }

  // A file of the ELM folder that the run may write over or prune: a
  // "<digits>.elm" there, in any case, the name's links followed.
  bool IsElmFileOfTheRun(const std::string& path) {
    if (!elm_identity_.known) return false;
    std::string target;
    try {
      target = files_.PathAfterLinks(path);
    } catch (const RaisedError& failure) {
      throw Stop{FailureText(path, failure), kExitNoInput};
    }
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos || !ElmFileNumber(target.substr(slash + 1))) return false;
    // The root's own '/' stays: "/1.elm" lies in "/", "D:/1.elm" in "D:/".
    const std::size_t root = target.size() > 2 && target[1] == ':' ? 3 : 1;
    const std::string folder = target.substr(0, slash < root ? root : slash);
    FileInfo info;
    return seams_.file_system.Info(folder.c_str(), &info) == 0 &&
           SameIdentity(info.identity, elm_identity_);
  }

  void RefuseElmFile(const std::string& path, const char* what) {
    if (!IsElmFileOfTheRun(path)) return;
    throw Stop{path + ": " + what + " is an ELM file of the output folder, which this run " +
                   "writes" + (options_.prune ? " and prunes" : "") + "; give another file",
               kExitUsage};
  }

  void OpenRejects() {
    const std::string path = AbsolutePath(*options_.rejects, seams_);
    RefuseElmFile(path, "the rejects file");
    FileInfo opened;
    if (const int result = rejects_.Open(path, opened); result < 0) {
      throw Stop{path + ": cannot create the rejects file: " +
                     (result == -EPERM ? "not a regular file" : std::strerror(-result)),
                 kExitCannotCreate};
    }
    // A FIFO's reader or a device could hold the run on a write no signal
    // interrupts, and a rejects file is for reading afterwards.
    if (opened.kind != EntryKind::kRegular) {
      rejects_.Leave();
      throw Stop{path + ": cannot create the rejects file: not a regular file",
                 kExitCannotCreate};
    }
    // The database or the names under another name, a link or another
    // letter case: emptied, it would be lost before a record is read.
    const char* input = SameIdentity(opened.identity, database_identity_) ? "the database"
                        : SameIdentity(opened.identity, names_identity_)  ? "the names file"
                                                                          : nullptr;
    if (input != nullptr) {
      rejects_.Leave();
      throw Stop{path + ": the rejects file would overwrite " + std::string(input), kExitUsage};
    }
    if (const int result = rejects_.Empty(); result < 0) {
      throw Stop{path + ": cannot empty the rejects file: " + std::strerror(-result),
                 kExitCannotCreate};
    }
  }

  void ResolveFolders() {
    if (options_.database) {
      folders_.database = *options_.database == "-"
                              ? "-"
                              : AbsolutePath(*options_.database, seams_);
    }
    if (options_.output) {
      folders_.elm_host = AbsolutePath(*options_.output, seams_);
      folders_.elm_dir = folders_.elm_host;
    }
    if (options_.database && options_.output) return;

    // What the interactive set-up kept; its folders passed their probes
    // when they were written.
    std::string astorb_dir, elm_dir;
    const std::string settings_host = SettingsHostPath();
    try {
      if (files_.LookUpFile(SettingsFile()).empty()) Raise(ErrorCode::kFileNotFound);
    } catch (const RaisedError&) {
      const char* missing = options_.database ? "--output" : options_.output ? "--database"
                                                                             : "--database and --output";
      throw Stop{"no " + std::string(missing) + " given, and no settings file " +
                     SettingsFile() +
                     (settings_host.empty() ? "" : " (" + settings_host + ")") +
                     " to take the folders from (see vantrel convert --help)",
                 kExitUsage};
    }
    try {
      files_.OpenForReading(SettingsFile(), kSetUpSlot);
      astorb_dir = files_.ReadValue(kSetUpSlot);
      elm_dir = files_.ReadValue(kSetUpSlot);
      files_.CloseSlot(kSetUpSlot);
    } catch (const RaisedError& failure) {
      throw Stop{FailureText(settings_host + ": the settings file", failure), kExitNoInput};
    }
    // The interactive program selects each folder's drive in this order,
    // so a folder without a letter lies on ElmDir's drive.
    try {
      files_.SelectDrive(astorb_dir);
      files_.SelectDrive(elm_dir);
    } catch (const RaisedError& failure) {
      throw Stop{FailureText("the settings file's folders " + astorb_dir + " and " + elm_dir,
                             failure),
                 kExitNoInput};
    }
    if (!options_.database) {
      // ASTORB.DAT, else ASTORB.DAT.GZ, in any case, as the menu finds it.
      try {
        folders_.database = files_.HostPath(DatabaseToOpen(files_, astorb_dir));
      } catch (const RaisedError& failure) {
        throw Stop{FailureText(astorb_dir + "\\astorb.dat", failure), kExitNoInput};
      }
    }
    if (!options_.output) {
      try {
        folders_.elm_dir = elm_dir;
        folders_.elm_host = files_.HostPath(elm_dir);
      } catch (const RaisedError& failure) {
        throw Stop{FailureText(elm_dir, failure), kExitCannotCreate};
      }
    }
  }

  // Where the interactive set-up keeps its folders on this host.
  const std::string& SettingsFile() const { return files_.Drives().SettingsFile(); }

  std::string SettingsHostPath() {
    try {
      return files_.HostPath(SettingsFile());
    } catch (const RaisedError&) {
      return "";
    }
  }

  // The ELM folder is there (its identity kept for the guards), or may be
  // made: true when it is to be made, once every input has been checked.
  bool CheckOutputFolder() {
    const std::string& dir = folders_.elm_host;
    FileInfo info;
    const int stat = seams_.file_system.Info(dir.c_str(), &info);
    if (stat == 0 && info.kind == EntryKind::kDirectory) {
      elm_identity_ = info.identity;
      return false;
    }
    if (stat == 0) throw Stop{dir + ": not a folder", kExitCannotCreate};
    if (stat != -ENOENT) {
      throw Stop{dir + ": the ELM folder cannot be used: " + std::strerror(-stat),
                 kExitCannotCreate};
    }
    if (!options_.make_output) {
      // --mkdir goes only with --output: a folder of the settings file that
      // has gone is the set-up's to mend.
      throw Stop{dir + (options_.output ? ": no such folder (--mkdir creates it)"
                                        : ": no such folder (the ELM folder of the settings file)"),
                 kExitCannotCreate};
    }
    if (options_.dry_run) {
      output_missing_ = true;  // a dry run makes nothing, not even this
      return false;
    }
    return true;
  }

  void MakeOutputFolder() {
    const std::string& dir = folders_.elm_host;
    if (const int made = MakeFolders(seams_.file_system, dir); made < 0) {
      throw Stop{dir + ": cannot create the ELM folder: " + std::strerror(-made),
                 kExitCannotCreate};
    }
    FileInfo info;
    if (seams_.file_system.Info(dir.c_str(), &info) == 0) elm_identity_ = info.identity;
  }

  void ReadNames() {
    if (!options_.names_from) return;
    std::string text;
    const std::string& path = *options_.names_from;
    if (path == "-") {
      // Through the seam, which waits in steps and gives way to a
      // termination signal: a silent pipe cannot hold the run.
      const int read = ReadAll(seams_.file_system, kStandardInput, text);
      if (read == -EINTR) CheckTerminationSignal();
      if (read < 0) {
        throw Stop{"standard input: cannot read the names: " + std::string(std::strerror(-read)),
                   kExitNoInput};
      }
    } else {
      const std::string host = AbsolutePath(path, seams_);
      RefuseElmFile(host, "the names file");
      FileInfo info;
      const int read = ReadWholeFile(seams_.file_system, host, text, info);
      names_identity_ = info.identity;
      if (read == -EINTR) CheckTerminationSignal();
      if (read < 0) {
        throw Stop{host + ": cannot read the names: " +
                       (read == -EPERM ? "not a regular file (- reads standard input)"
                                       : std::strerror(-read)),
                   kExitNoInput};
      }
    }
    extra_names_ = NamesFromText(text);
    // A grep that matched nothing hands over an empty list: read as no
    // filter, it would convert the whole database where none was meant.
    if (extra_names_.empty()) {
      throw Stop{(path == "-" ? std::string("standard input") : AbsolutePath(path, seams_)) +
                     ": no name to convert (--names-from takes one name per line)",
                 kExitUsage};
    }
  }

  void OpenTheDatabase() {
    if (folders_.database != "-") RefuseElmFile(folders_.database, "the database");
    try {
      if (folders_.database == "-") {
        database_ = OpenDatabaseAt(files_, "-");
      } else {
        FileInfo opened;
        database_ = OpenDatabaseAtHostPath(files_, folders_.database, opened);
        database_identity_ = opened.identity;
      }
    } catch (const RaisedError& failure) {
      throw Stop{FailureText(DatabaseLabel(), failure, DatabaseLabel()),
                 ReadFailureStatus(failure.code)};
    }
    if (options_.prune && database_->Stream() && !database_->Gzip()) {
      // Nothing tells where plain text from a pipe should have ended: a
      // download cut short would read as a smaller database, and every
      // file after the cut would be pruned.
      throw Stop{"--prune needs a database whose end is known: plain data from standard "
                 "input may have been cut short (give the file, or gzip data, whose "
                 "length and check sum are checked)",
                 kExitUsage};
    }
    if (database_->Stream()) return;  // checked as it is read
    CheckWholeDatabase();
    if (options_.prune && !database_->Gzip() && !database_->EndIsWhole()) {
      throw Stop{DatabaseLabel() + ": the last line (record " +
                     std::to_string(database_->RecordCount().value_or(0)) +
                     ") has no line end, so the file may have been cut short there; --prune "
                     "needs a database whose end is whole",
                 kExitBadData};
    }
  }

  // Every slot of the file, before anything of it is written: a damaged
  // file (a gzip check sum, a line out of its columns) writes nothing.
  void CheckWholeDatabase() {
    try {
      database_->CheckToEnd();
    } catch (const RaisedError& failure) {
      // "record 12: 265 characters; ..." names its record as a failure of
      // the run's own reads does: "astorb.dat (record 12): 265 ...".
      const std::string_view detail = failure.detail;
      const std::size_t colon = detail.find(": ");
      const std::string label =
          detail.starts_with("record ") && colon != std::string_view::npos
              ? DatabaseLabel() + " (" + std::string(detail.substr(0, colon)) + ")"
              : DatabaseLabel();
      throw Stop{FailureText(label, failure, DatabaseLabel()), ReadFailureStatus(failure.code)};
    }
  }

  std::string DatabaseLabel() const {
    return folders_.database == "-" ? "standard input" : folders_.database;
  }

  // Records from the start record on, where the file says how many it
  // holds (not a stream).
  std::optional<std::uint64_t> RecordTotal() const {
    const std::optional<std::int64_t> count = database_->RecordCount();
    if (!count) return std::nullopt;
    const auto in_file = static_cast<std::uint64_t>(*count);
    const std::uint64_t first = options_.records ? options_.records->first : 1;
    const std::uint64_t last =
        std::min<std::uint64_t>(options_.records ? options_.records->last : in_file, in_file);
    return last >= first ? last - first + 1 : 0;
  }

  void Convert() {
    const RecordSelection selection = MakeSelection(options_, extra_names_);
    PipelineOptions pipeline;
    const NumberRange records = options_.records.value_or(NumberRange{1, 0xFFFFFFFFu});
    pipeline.start = static_cast<float>(records.first);
    pipeline.end = records.last == 0xFFFFFFFFu ? std::numeric_limits<float>::max()
                                               : static_cast<float>(records.last);
    SelectionMatches matches(selection);
    if (!SelectsAll(selection)) {
      pipeline.select = [&selection, &matches](const AsteroidRecord& record) {
        matches.Note(record);
        return IsSelected(selection, record);
      };
    }
    pipeline.on_bad_record = options_.keep_going ? OnBadRecord::kSkip : OnBadRecord::kStop;
    pipeline.write_files = !options_.dry_run;
    pipeline.changed_only = options_.changed_only;
    pipeline.jobs = options_.jobs > 0 ? options_.jobs : DefaultJobs();

    const bool show = !options_.quiet && options_.progress != ProgressMode::kNever &&
                      (options_.progress == ProgressMode::kAlways || seams_.error_is_smart_terminal);
    if (show) {
      const bool smart = seams_.error_is_smart_terminal;
      progress_.emplace(seams_.standard_error, smart, seams_.error_columns,
                        smart ? kSmartRedrawSeconds : kPlainRedrawSeconds);
    }
    total_ = RecordTotal();
    converting_since_ = seams_.seconds();

    SilentConsoleDevice device;
    Console console(device);
    Program program{.console = console, .files = files_, .clock = seams_.clock,
                    .country = seams_.country, .AstorbDir = "", .ElmDir = folders_.elm_dir,
                    .ElmHostDir = folders_.elm_host};
    const RunOutcome outcome = RunPipeline(program, *database_, pipeline, *this);
    if (progress_) progress_->Clear();

    const RunCounts& counts = outcome.counts;
    summary_.records = static_cast<std::uint64_t>(counts.records);
    summary_.converted = static_cast<std::uint64_t>(counts.written + counts.unchanged);
    summary_.written = options_.dry_run ? 0 : static_cast<std::uint64_t>(counts.written);
    summary_.unchanged = static_cast<std::uint64_t>(counts.unchanged);
    summary_.changed_only = options_.changed_only;
    if (outcome.out_of_order) {
      summary_.out_of_order = true;
      if (outcome.done_to >= pipeline.start) {
        summary_.done_to = static_cast<std::uint64_t>(outcome.done_to);
      }
      summary_.written_after = static_cast<std::uint64_t>(outcome.written_after);
    }
    summary_.filtered = static_cast<std::uint64_t>(counts.not_selected);
    summary_.rejected = static_cast<std::uint64_t>(counts.rejected);
    if (outcome.end == RunEnd::kSignal) {
      summary_.signal = outcome.signal;
      return;
    }
    if (outcome.end == RunEnd::kFailure) ReportFailure(outcome);
    // A stream is checked as far as the run read it; what follows (after
    // the last record asked for, or a record that ended the run early)
    // must be sound too before the run counts as done: a damaged gzip
    // stream never ends with status 0, and never prunes.
    if (database_->Stream()) CheckWholeDatabase();
    finished_ = true;
    summary_.not_found = matches.Unmatched();
  }

  void Converting(float, float file_number) override { last_file_number_ = file_number; }
  void Written(float, float file_number) override { written_.AddNumber(file_number); }
  // This run's file as much as a written one: --prune keeps it.
  void Unchanged(float, float file_number) override { written_.AddNumber(file_number); }
  void Rejected(float r, const RaisedError& failure, const RecordBuffer& bytes) override {
    const std::optional<float> number = AsteroidNumberOf(bytes);
    // Its file stays as it was: not stale, only not rewritten.
    if (number) {
      written_.AddNumber(*number != 0 ? *number : r);
    } else {
      ++unnamed_rejects_;
    }
    rejects_.Add(r, number, BadRecordReason(bytes, failure), bytes);
  }
  void Progress(const RunCounts& counts) override {
    if (!progress_) return;
    const double now = seams_.seconds();
    progress_->Update(now, [&] {
      return ProgressText(static_cast<std::uint64_t>(counts.records), total_,
                          static_cast<std::uint64_t>(counts.written + counts.unchanged),
                          now - converting_since_);
    });
  }

  [[noreturn]] void ReportFailure(const RunOutcome& outcome) {
    const RaisedError& failure = outcome.failure;
    switch (outcome.failed_at) {
      case FailedAt::kRecord: {
        const std::string reason = BadRecordReason(outcome.failed_bytes, failure);
        rejects_.Add(outcome.last_record, AsteroidNumberOf(outcome.failed_bytes), reason,
                     outcome.failed_bytes);
        throw Stop{RecordName(outcome.last_record, &outcome.failed_bytes) + ": " + reason +
                       " (--keep-going skips such records)",
                   kExitBadData};
      }
      case FailedAt::kRead:
        throw Stop{FailureText(DatabaseLabel() + " (" +
                                   RecordName(outcome.last_record, nullptr) + ")",
                               failure, DatabaseLabel()),
                   ReadFailureStatus(failure.code)};
      case FailedAt::kWrite:
      case FailedAt::kNone:
        break;
    }
    const std::string file = folders_.elm_host + (folders_.elm_host.ends_with('/') ? "" : "/") +
                             ElmFileName(last_file_number_, seams_.country);
    // The file layer names the file it failed on; the record is ours to say.
    const std::string_view named = BeyondTheRecord(failure.detail);
    const std::string subject = (named.empty() ? file : std::string(named)) + " (" +
                                RecordName(outcome.last_record, nullptr) + ")";
    throw Stop{subject + ": " + CodeText(failure.code),
               kExitIoError};
  }

  void Prune() {
    if (!options_.prune) return;
    if (summary_.signal != 0) {
      summary_.prune_note = "the run was interrupted";
      return;
    }
    if (!finished_) return;
    if (summary_.converted == 0) {
      // An empty or cut download must not empty the folder.
      summary_.prune_note = "no record was converted";
      return;
    }
    if (unnamed_rejects_ > 0) {
      summary_.prune_note = "a rejected record's number did not read, so its file is not known";
      return;
    }
    if (output_missing_) return;  // a dry run of a folder still to be made
    try {
      const PruneResult result =
          PruneElmFolder(seams_.file_system, folders_.elm_host, written_, options_.dry_run,
                         [] { return PendingTerminationSignal() != 0; });
      summary_.pruned = result.pruned;
      summary_.left_alone = result.left_alone;
      summary_.left_alone_count = result.left_alone_count;
      if (result.interrupted) summary_.signal = PendingTerminationSignal();
    } catch (const RaisedError& failure) {
      throw Stop{FailureText(folders_.elm_host, failure), kExitIoError};
    }
  }

  void Report(const Stop& stop) {
    seams_.standard_error("vantrel: " + EscapedControlBytes(stop.message) + "\n");
    summary_.error = stop.message;
    status_ = stop.status;
  }

  void FinishRejects() {
    if (!rejects_.IsOpen()) return;
    if (const int error = rejects_.Close(); error != 0) {
      const Stop stop{rejects_.Path() + ": writing the rejects failed: " + std::strerror(error),
                      kExitIoError};
      if (status_ == 0) {
        Report(stop);
      } else {
        seams_.standard_error("vantrel: " + EscapedControlBytes(stop.message) + "\n");
      }
    }
  }

  int Finish() {
    summary_.elapsed_seconds = seams_.seconds() - started_;
    if (summary_.signal != 0) {
      status_ = kExitSignalBase + summary_.signal;
    } else if (status_ == 0 && summary_.rejected > 0) {
      status_ = kExitRejected;
    }
    // As the interactive search that finds nothing: said even to --quiet,
    // and a failure for a script that counted on those files.
    if (!summary_.not_found.empty()) {
      seams_.standard_error(NotFoundLine(summary_));
      if (status_ == kExitDone || status_ == kExitRejected) status_ = kExitNotFound;
    }
    summary_.status = status_;
    // Quiet is for cron, which mails what a job writes: a run that did not
    // end well still says so, rejects and interruptions included.
    if (!options_.quiet || status_ != kExitDone) seams_.standard_error(SummaryLine(summary_));
    if (options_.json && !seams_.standard_output(SummaryJson(summary_))) {
      seams_.standard_error("vantrel: standard output: cannot write the JSON summary: " +
                            std::string(std::strerror(errno)) + "\n");
      if (status_ == 0) status_ = kExitIoError;
    }
    return status_;
  }

  const ConvertOptions& options_;
  ConvertSeams& seams_;
  Files files_;
  Folders folders_;
  std::vector<std::string> extra_names_;
  // What was opened, to tell the run's files apart whatever their names.
  FileIdentity elm_identity_, database_identity_, names_identity_;
  RejectsFile rejects_;
  WrittenNumbers written_;
  std::optional<ProgressPrinter> progress_;
  std::unique_ptr<Database> database_;
  std::optional<std::uint64_t> total_;  // the progress's, when the file says
  ConvertSummary summary_;
  double started_ = 0;
  // The rates and the time left count from the first record, not from the
  // check of the whole database before it (about a second for gzip).
  double converting_since_ = 0;
  bool finished_ = false;
  bool output_missing_ = false;
  std::uint64_t unnamed_rejects_ = 0;
  // The file number of the record last about to be written.
  float last_file_number_ = 0;
  int status_ = kExitDone;
};

}  // namespace

std::string BadRecordReason(const RecordBuffer& bytes, const RaisedError& failure) {
  // The reader names what it found wrong with the line itself.
  const std::string_view said = BeyondTheRecord(failure.detail);
  if (!said.empty() && said != kEpochYearZero) {
    return std::string(said) + " (error " + std::to_string(ErrorNumber(failure.code)) + ")";
  }
  AsteroidRecord record;
  try {
    record = ParseRecord(bytes);
  } catch (const RaisedError& again) {
    const std::string field = UnreadableField(bytes);
    return (field.empty() ? "a number field" : field) + ": " + CodeText(again.code);
  }
  const std::string epoch_text(record.Epoch.view());
  EpochParts epoch;
  try {
    epoch = ComputeEpoch(record);
  } catch (const RaisedError& again) {
    return "epoch '" + epoch_text + "': " + CodeText(again.code);
  }
  if (epoch.EpochYear == 0) {
    return "epoch '" + epoch_text + "': the year is 0, so the orbit has no date";
  }
  try {
    const ElementSet elements = ComputeOrbit(record, epoch);
    (void)elements;
  } catch (const RaisedError& again) {
    if (again.code == ErrorCode::kDivisionByZero && record.SemimajorAxis == 0) {
      return "semimajor axis: 0, which divides by zero (error 11)";
    }
    if (again.code == ErrorCode::kIllegalFunctionCall && record.SemimajorAxis < 0) {
      return "semimajor axis: negative, which has no power 1.5 (error 5)";
    }
    return "the orbit's elements: " + CodeText(again.code);
  }
  return CodeText(failure.code);
}

int RunConvert(const ConvertOptions& options, ConvertSeams& seams,
               const std::optional<DownloadSummary>& download) {
  Run run(options, seams);
  run.SetDownload(download);
  return run.Go();
}

int RunConvertOnHost(const ConvertOptions& options) {
  std::setlocale(LC_ALL, "");
  const CountrySettings country = LoadCountrySettings();
  InstallSignalHandlers();
  HostFileSystem file_system;
  SystemClock clock;
  const StreamTerminal terminal = StandardErrorTerminal();
  const auto start = std::chrono::steady_clock::now();
  ConvertSeams seams{
      .file_system = file_system,
      .drives = HostDrives(),
      .clock = clock,
      .country = country,
      .seconds =
          [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                .count();
          },
      .standard_error = [](std::string_view text) { WriteStandardError(text); },
      .standard_output = [](std::string_view text) { return WriteStandardOutput(text); },
      .error_is_smart_terminal = IsSmartTerminal(terminal.is_tty, std::getenv("TERM")),
      .error_columns = terminal.columns,
      .current_directory = CurrentDirectory(),
  };
  return RunConvert(options, seams);
}
