// Preparing a convert run: the guards that tell the run's files apart,
// the inputs opened and checked, then the outputs made.
#include "conversion/convert_plan.h"

#include <cerrno>
#include <cstring>

#include "conversion/convert_messages.h"
#include "conversion/exit_status.h"
#include "conversion/convert_prune.h"
#include "conversion/convert_selection.h"
#include "shell/base/signals.h"
#include "shell/files/file_operations.h"
#include "shell/files/files.h"
#include "textconv/error_code.h"

namespace {

// The steps over one plan, in the order the run takes them.
class Preparation {
 public:
  Preparation(ConvertPlan& plan, const ConvertOptions& options, const ConvertSeams& seams,
              Files& files)
      : plan_(plan), options_(options), seams_(seams), files_(files) {}

  void Prepare() {
    plan_.folders = ResolveConvertFolders(options_, seams_, files_);
    plan_.make_output = CheckOutputFolder();
    ReadNames();
    OpenTheDatabase();
  }

  void MakeOutputs(RejectsFile& rejects) {
    if (plan_.make_output) MakeOutputFolder();
    if (options_.rejects) OpenRejects(rejects);
  }

 private:
  // A file of the ELM folder that the run may write over or prune: a
  // "<digits>.elm" there, in any case, the name's links followed.
  bool IsElmFileOfTheRun(const std::string& path) {
    if (!plan_.identities.elm.known) return false;
    std::string target;
    try {
      target = files_.PathAfterLinks(path);
    } catch (const RaisedError& failure) {
      throw CommandStop{FailureText(path, failure), kExitNoInput};
    }
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos || !ElmFileNumber(target.substr(slash + 1))) return false;
    // The root's own '/' stays: "/1.elm" lies in "/", "D:/1.elm" in "D:/".
    const std::size_t root = target.size() > 2 && target[1] == ':' ? 3 : 1;
    const std::string folder = target.substr(0, slash < root ? root : slash);
    FileInfo info;
    return seams_.file_system.Info(folder.c_str(), &info) == 0 &&
           SameIdentity(info.identity, plan_.identities.elm);
  }

  void RefuseElmFile(const std::string& path, const char* what) {
    if (!IsElmFileOfTheRun(path)) return;
    throw CommandStop{path + ": " + what + " is an ELM file of the output folder, which this run " +
                          "writes" + (options_.prune ? " and prunes" : "") + "; give another file",
                      kExitUsage};
  }

  void OpenRejects(RejectsFile& rejects) {
    const std::string path = CommandLineHostPath(*options_.rejects, seams_);
    RefuseElmFile(path, "the rejects file");
    FileInfo opened;
    if (const int result = rejects.Open(path, opened); result < 0) {
      throw CommandStop{path + ": cannot create the rejects file: " +
                            (result == -EPERM ? "not a regular file" : std::strerror(-result)),
                        kExitCannotCreate};
    }
    // A FIFO's reader or a device could hold the run on a write no signal
    // interrupts, and a rejects file is for reading afterwards.
    if (opened.kind != EntryKind::kRegular) {
      rejects.Leave();
      throw CommandStop{path + ": cannot create the rejects file: not a regular file",
                        kExitCannotCreate};
    }
    // The database or the names under another name, a link or another
    // letter case: emptied, it would be lost before a record is read.
    const char* input = SameIdentity(opened.identity, plan_.identities.database) ? "the database"
                        : SameIdentity(opened.identity, plan_.identities.names)  ? "the names file"
                                                                                 : nullptr;
    if (input != nullptr) {
      rejects.Leave();
      throw CommandStop{path + ": the rejects file would overwrite " + std::string(input),
                        kExitUsage};
    }
    if (const int result = rejects.Empty(); result < 0) {
      throw CommandStop{path + ": cannot empty the rejects file: " + std::strerror(-result),
                        kExitCannotCreate};
    }
  }

  // The ELM folder is there (its identity kept for the guards), or may be
  // made: true when it is to be made, once every input has been checked.
  bool CheckOutputFolder() {
    const std::string& dir = plan_.folders.elm_host;
    FileInfo info;
    const int stat = seams_.file_system.Info(dir.c_str(), &info);
    if (stat == 0 && info.kind == EntryKind::kDirectory) {
      plan_.identities.elm = info.identity;
      return false;
    }
    if (stat == 0) throw CommandStop{dir + ": not a folder", kExitCannotCreate};
    if (stat != -ENOENT) {
      throw CommandStop{dir + ": the ELM folder cannot be used: " + std::strerror(-stat),
                        kExitCannotCreate};
    }
    if (!options_.make_output) {
      // --mkdir goes only with --output: a folder of the settings file that
      // has gone is the set-up's to mend.
      throw CommandStop{
          dir + (options_.output ? ": no such folder (--mkdir creates it)"
                                 : ": no such folder (the ELM folder of the settings file)"),
          kExitCannotCreate};
    }
    if (options_.dry_run) {
      plan_.output_missing = true;  // a dry run makes nothing, not even this
      return false;
    }
    return true;
  }

  void MakeOutputFolder() {
    const std::string& dir = plan_.folders.elm_host;
    if (const int made = MakeFolders(seams_.file_system, dir); made < 0) {
      throw CommandStop{dir + ": cannot create the ELM folder: " + std::strerror(-made),
                        kExitCannotCreate};
    }
    FileInfo info;
    if (seams_.file_system.Info(dir.c_str(), &info) == 0) plan_.identities.elm = info.identity;
  }

  void ReadNames() {
    if (!options_.names_from) return;
    std::string text;
    const std::string& path = *options_.names_from;
    if (path == "-") {
      // Through the seam, which waits in steps and gives way to a
      // termination signal: a silent pipe cannot hold the run.
      const int read = ReadToEnd(seams_.file_system, kStandardInput, text);
      if (read == -EINTR) CheckTerminationSignal();
      if (read < 0) {
        throw CommandStop{
            "standard input: cannot read the names: " + std::string(std::strerror(-read)),
            kExitNoInput};
      }
    } else {
      const std::string host = CommandLineHostPath(path, seams_);
      RefuseElmFile(host, "the names file");
      FileInfo info;
      const int read = ReadWholeFile(seams_.file_system, host, text, info);
      plan_.identities.names = info.identity;
      if (read == -EINTR) CheckTerminationSignal();
      if (read < 0) {
        throw CommandStop{host + ": cannot read the names: " +
                              (read == -EPERM ? "not a regular file (- reads standard input)"
                                              : std::strerror(-read)),
                          kExitNoInput};
      }
    }
    plan_.extra_names = NamesFromText(text);
    // A grep that matched nothing hands over an empty list: read as no
    // filter, it would convert the whole database where none was meant.
    if (plan_.extra_names.empty()) {
      throw CommandStop{
          (path == "-" ? std::string("standard input") : CommandLineHostPath(path, seams_)) +
              ": no name to convert (--names-from takes one name per line)",
          kExitUsage};
    }
  }

  void OpenTheDatabase() {
    if (plan_.folders.database != "-") RefuseElmFile(plan_.folders.database, "the database");
    try {
      if (plan_.folders.database == "-") {
        plan_.database = OpenDatabaseAt(files_, "-");
      } else {
        FileInfo opened;
        plan_.database = OpenDatabaseAtHostPath(files_, plan_.folders.database, opened);
        plan_.identities.database = opened.identity;
      }
    } catch (const RaisedError& failure) {
      throw CommandStop{
          FailureText(plan_.folders.DatabaseLabel(), failure, plan_.folders.DatabaseLabel()),
          ReadFailureStatus(failure.code)};
    }
    if (options_.prune && plan_.database->Stream() && !plan_.database->Gzip()) {
      // Nothing tells where plain text from a pipe should have ended: a
      // transfer cut short would read as a smaller database, and every
      // file after the cut would be pruned.
      throw CommandStop{
          "--prune needs a database whose end is known: plain data from standard "
          "input may have been cut short (give the file, or gzip data, whose "
          "length and check sum are checked)",
          kExitUsage};
    }
    if (plan_.database->Stream()) return;  // checked and counted as it is read
    CheckWholeDatabase();
    // Counted by the check: a small gzip file of one record repeated
    // passes every other check and would fill the disk.
    if (const std::int64_t count = plan_.database->RecordCount().value_or(0);
        static_cast<std::uint64_t>(count) > options_.max_records) {
      throw CommandStop{plan_.folders.DatabaseLabel() + ": " + std::to_string(count) +
                            " records, more than --max-records allows (" +
                            std::to_string(options_.max_records) + ")",
                        kExitBadData};
    }
    if (options_.prune && !plan_.database->Gzip() && !plan_.database->EndIsWhole()) {
      throw CommandStop{plan_.folders.DatabaseLabel() + ": the last line (record " +
                            std::to_string(plan_.database->RecordCount().value_or(0)) +
                            ") has no line end, so the file may have been cut short there; --prune "
                            "needs a database whose end is whole",
                        kExitBadData};
    }
  }

  // Every slot of the file, before anything of it is written: a damaged
  // file (a gzip check sum, a line out of its columns) writes nothing.
  void CheckWholeDatabase() { CheckDatabaseToEnd(*plan_.database, plan_.folders); }

  ConvertPlan& plan_;
  const ConvertOptions& options_;
  const ConvertSeams& seams_;
  Files& files_;
};

}  // namespace

ConvertPlan PrepareConvert(const ConvertOptions& options, const ConvertSeams& seams, Files& files) {
  ConvertPlan plan;
  Preparation(plan, options, seams, files).Prepare();
  return plan;
}

void MakeOutputs(ConvertPlan& plan, const ConvertOptions& options, const ConvertSeams& seams,
                 Files& files, RejectsFile& rejects) {
  Preparation(plan, options, seams, files).MakeOutputs(rejects);
}

void CheckDatabaseToEnd(Database& database, const ConvertFolders& folders) {
  try {
    database.CheckToEnd();
  } catch (const RaisedError& failure) {
    // The record named as a failure of the run's own reads names it:
    // "astorb.dat (record 12): 265 characters; ...".
    const std::string label =
        failure.record != 0 ? folders.DatabaseLabel() + " (" + RecordText(failure.record) + ")"
                            : folders.DatabaseLabel();
    throw CommandStop{FailureText(label, failure, folders.DatabaseLabel()),
                      ReadFailureStatus(failure.code)};
  }
}
