// The convert run: the plan prepared, the record pipeline with a reporter
// that counts, keeps the rejects and draws the progress, then --prune and
// the summary.
#include "conversion/convert.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "conversion/command_report.h"
#include "conversion/convert_messages.h"
#include "conversion/convert_plan.h"
#include "conversion/convert_prune.h"
#include "conversion/convert_rejects.h"
#include "conversion/convert_room.h"
#include "conversion/convert_report.h"
#include "conversion/convert_selection.h"
#include "conversion/elm_folder.h"
#include "conversion/elm_line.h"
#include "conversion/record_pipeline.h"
#include "conversion/run_figures.h"
#include "shell/base/program_end.h"
#include "shell/files/folder_lock.h"
#include "shell/console/standard_output.h"
#include "shell/files/files.h"
#include "textconv/error_code.h"
#include "textconv/text_ops.h"

namespace {

// The workers when --jobs is not given: no more than the machine runs at
// once.
int DefaultJobs(unsigned processors) {
  return processors == 0 ? 1 : std::min(kDefaultJobs, static_cast<int>(processors));
}

// A folder another run holds is looked at again this often.
constexpr int kFolderLockPollMilliseconds = 100;

// The run's steps in order, and what the pipeline reports to it as this
// command shows it.
class Run final : private RunReporter {
 public:
  Run(const ConvertOptions& options, ConvertSeams& seams, FolderLock* folder_lock)
      : options_(options), seams_(seams), files_(seams.file_system, seams.drives),
        lock_(folder_lock != nullptr ? *folder_lock : own_lock_), rejects_(seams.file_system) {}

  ConvertSummary Go() {
    started_ = SteadySeconds(seams_.clock);
    summary_.dry_run = options_.dry_run;
    int status = kExitDone;
    try {
      ConvertPlan plan = PrepareConvert(options_, seams_, files_);
      // The folder's lock before the room in it is counted; a folder
      // --mkdir makes is locked as soon as it is there.
      if (!plan.make_output) TakeFolderLock(plan);
      const RecordSelection selection = MakeSelection(options_, plan.extra_names);
      CheckRoomForNewFiles(plan, options_, seams_.file_system, selection);
      MakeOutputs(plan, options_, seams_, files_, rejects_);
      TakeFolderLock(plan);
      Convert(plan, selection);
      Prune(plan);
    } catch (const CommandStop& stop) {
      status = Report(stop);
    } catch (const ProgramEnd& end) {
      // A read of standard input, or of the names file, that a termination
      // signal cut short.
      summary_.signal = end.status - kExitSignalBase;
    }
    status = FinishRejects(status);
    summary_.status = Finish(status);
    return summary_;
  }

 private:
  ElmFolder FolderOf(const ConvertPlan& plan) {
    return ElmFolder{.files = files_,
                     .clock = seams_.clock,
                     .country = seams_.country,
                     .ElmDir = plan.folders.elm_dir,
                     .ElmHostDir = plan.folders.elm_host};
  }

  // Another run writing the same folder at once would prune this one's
  // files, or write over them in another order: the second waits a
  // little, then ends with 75. A file system that takes no locks (some
  // network mounts) leaves the run to go on without one.
  void TakeFolderLock(const ConvertPlan& plan) {
    if (options_.dry_run || plan.output_missing || lock_.Held()) return;
    const std::string& folder = plan.folders.elm_host;
    std::optional<double> until;  // the clock is read only once there is a wait
    for (;;) {
      ProcessNumber holder = 0;
      const int taken = lock_.TryTake(seams_.file_system, folder, holder);
      if (taken != -EWOULDBLOCK) return;
      const double now = SteadySeconds(seams_.clock);
      if (!until) until = now + kFolderLockWaitSeconds;
      if (now >= *until) {
        throw CommandStop{folder + ": another run is writing this folder" +
                              (holder > 0 ? " (process " + std::to_string(holder) + ")" : "") +
                              "; try again later",
                          kExitTryLater};
      }
      seams_.clock.Sleep(kFolderLockPollMilliseconds);
      if (const int signal = seams_.stop_signal(); signal != 0) {
        throw ProgramEnd{kExitSignalBase + signal};
      }
    }
  }

  // Records from the start record on, where the file says how many it
  // holds (not a stream).
  std::optional<std::uint64_t> RecordTotal(const Database& database) const {
    const std::optional<std::int64_t> count = database.RecordCount();
    if (!count) return std::nullopt;
    const auto in_file = static_cast<std::uint64_t>(*count);
    const std::uint64_t first = options_.records ? options_.records->first : 1;
    const std::uint64_t last =
        std::min<std::uint64_t>(options_.records ? options_.records->last : in_file, in_file);
    return last >= first ? last - first + 1 : 0;
  }

  // The pipeline over the plan's database for the records `selection`
  // chooses; the summary's counts. Returns when the run got to its end or
  // a signal stopped it; throws CommandStop for a failure.
  void Convert(const ConvertPlan& plan, const RecordSelection& selection) {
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
    pipeline.jobs = options_.jobs > 0 ? options_.jobs : DefaultJobs(seams_.processors);
    pipeline.most_records = static_cast<std::int64_t>(options_.max_records);

    progress_ = MakeProgressPrinter(options_, seams_);
    total_ = RecordTotal(*plan.database);
    converting_since_ = SteadySeconds(seams_.clock);

    ElmFolder folder = FolderOf(plan);
    const RunOutcome outcome = RunPipeline(folder, *plan.database, pipeline, *this);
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
    NoteSharedFiles(outcome.shared);
    summary_.filtered = static_cast<std::uint64_t>(counts.not_selected);
    summary_.rejected = static_cast<std::uint64_t>(counts.rejected);
    if (outcome.end == RunEnd::kSignal) {
      summary_.signal = outcome.signal;
      return;
    }
    if (outcome.end == RunEnd::kFailure) ReportFailure(plan, outcome);
    // A stream is checked as far as the run read it; what follows (after
    // the last record asked for, or a record that ended the run early)
    // must be sound too before the run counts as done: a damaged gzip
    // stream never ends with status 0, and never prunes.
    if (plan.database->Stream()) CheckDatabaseToEnd(*plan.database, plan.folders);
    summary_.not_found = matches.Unmatched();
  }

  void NoteSharedFiles(const SharedFiles& shared) {
    summary_.shared_file_count = static_cast<std::uint64_t>(shared.files);
    summary_.shared_records = static_cast<std::uint64_t>(shared.records);
    for (const SharedFile& file : shared.first) {
      SharedFileNote note{.file = ElmFileName(file.file_number, seams_.country),
                          .records = {},
                          .record_count = static_cast<std::uint64_t>(file.record_count)};
      for (float r : file.records) note.records.push_back(static_cast<std::uint64_t>(r));
      summary_.shared_files.push_back(std::move(note));
    }
  }

  void Converting(float, float file_number) override { last_file_number_ = file_number; }
  void Written(float, float file_number) override { written_.AddNumber(file_number); }
  // This run's file as much as a written one: --prune keeps it.
  void Unchanged(float, float file_number) override { written_.AddNumber(file_number); }
  void Rejected(float r, const BadRecord& bad) override {
    // Its file stays as it was: not stale, only not rewritten.
    if (bad.asteroid_number) {
      written_.AddNumber(*bad.asteroid_number != 0 ? *bad.asteroid_number : r);
    } else {
      ++unnamed_rejects_;
    }
    rejects_.Add(r, bad);
  }
  void Progress(const RunCounts& counts) override {
    if (!progress_) return;
    const double now = SteadySeconds(seams_.clock);
    progress_->Update(now, [&] {
      return ProgressLine(static_cast<std::uint64_t>(counts.records), total_,
                          static_cast<std::uint64_t>(counts.written + counts.unchanged),
                          now - converting_since_);
    });
  }

  [[noreturn]] void ReportFailure(const ConvertPlan& plan, const RunOutcome& outcome) {
    const RaisedError& failure = outcome.failure;
    switch (outcome.failed_at) {
      case FailedAt::kRecord:
        rejects_.Add(outcome.last_record, outcome.bad_record);
        throw CommandStop{RecordName(outcome.last_record, &outcome.bad_record) + ": " +
                              BadRecordReason(outcome.bad_record) +
                              " (--keep-going skips such records)",
                          kExitBadData};
      case FailedAt::kRead:
        throw CommandStop{
            FailureText(plan.folders.DatabaseLabel() + " (" + RecordName(outcome.last_record) + ")",
                        failure, plan.folders.DatabaseLabel()),
            ReadFailureStatus(failure.code)};
      case FailedAt::kWrite:
      case FailedAt::kNone:
        break;
    }
    const std::string file = ElmFilePath(FolderOf(plan), last_file_number_);
    // The file layer names the file it failed on; the record is ours to say.
    const std::string subject =
        (failure.file.empty() ? file : failure.file) + " (" + RecordName(outcome.last_record) + ")";
    // What the file layer found in the file's place ("5.elm is a folder").
    throw CommandStop{subject + ": " + CodeWords(failure.code) +
                          (failure.detail.empty() ? "" : ": " + failure.detail),
                      kExitIoError};
  }

  // After a run that got to its end (a signal aside): the files of the
  // folder that no record of the run named, where that can be known.
  void Prune(const ConvertPlan& plan) {
    if (!options_.prune) return;
    if (summary_.signal != 0) {
      summary_.prune_note = "the run was interrupted";
      return;
    }
    if (summary_.converted == 0) {
      // An empty or cut database must not empty the folder.
      summary_.prune_note = "no record was converted";
      return;
    }
    if (unnamed_rejects_ > 0) {
      summary_.prune_note = "a rejected record's number did not read, so its file is not known";
      return;
    }
    if (plan.output_missing) return;  // a dry run of a folder still to be made
    try {
      const PruneResult result =
          PruneElmFolder(seams_.file_system, plan.folders.elm_host, written_, options_.dry_run,
                         [this] { return seams_.stop_signal() != 0; });
      summary_.pruned = result.pruned;
      summary_.left_alone = result.left_alone;
      summary_.left_alone_count = result.left_alone_count;
      if (result.interrupted) summary_.signal = seams_.stop_signal();
    } catch (const RaisedError& failure) {
      throw CommandStop{FailureText(plan.folders.elm_host, failure), kExitIoError};
    }
  }

  // The message, and the status it ends the run with.
  int Report(const CommandStop& stop) {
    SayLine(seams_, stop.message);
    summary_.error = stop.message;
    return stop.status;
  }

  // The status after the rejects file is closed: a failure to write it is
  // the run's failure unless another came first.
  int FinishRejects(int status) {
    if (!rejects_.IsOpen()) return status;
    if (const int error = rejects_.Close(); error != 0) {
      const CommandStop stop{
          rejects_.Path() + ": writing the rejects failed: " + std::strerror(error), kExitIoError};
      if (status == 0) return Report(stop);
      SayLine(seams_, stop.message);
    }
    return status;
  }

  int Finish(int status) {
    summary_.elapsed_seconds = SteadySeconds(seams_.clock) - started_;
    if (summary_.signal != 0) {
      status = kExitSignalBase + summary_.signal;
    } else if (status == 0 && summary_.rejected > 0) {
      status = kExitRejected;
    }
    // As the interactive search that finds nothing: said even to --quiet,
    // and a failure for a script that counted on those files.
    if (!summary_.not_found.empty()) {
      seams_.standard_error(NotFoundLine(summary_));
      if (status == kExitDone || status == kExitRejected) status = kExitNotFound;
    }
    summary_.status = status;
    // Quiet is for cron, which mails what a job writes: a run that did not
    // end well still says so, rejects and interruptions included.
    if (!options_.quiet || status != kExitDone) seams_.standard_error(SummaryLine(summary_));
    return status;
  }

  const ConvertOptions& options_;
  ConvertSeams& seams_;
  Files files_;
  FolderLock own_lock_;  // where the caller hands none
  FolderLock& lock_;
  RejectsFile rejects_;
  WrittenNumbers written_;
  std::optional<ProgressPrinter> progress_;
  std::optional<std::uint64_t> total_;  // the progress's, when the file says
  ConvertSummary summary_;
  double started_ = 0;
  // The rates and the time left count from the first record, not from the
  // check of the whole database before it (about a second for gzip).
  double converting_since_ = 0;
  std::uint64_t unnamed_rejects_ = 0;
  // The file number of the record last about to be written.
  float last_file_number_ = 0;
};

}  // namespace

ConvertSummary RunConvert(const ConvertOptions& options, ConvertSeams& seams,
                          FolderLock* folder_lock) {
  Run run(options, seams, folder_lock);
  return run.Go();
}

int ConvertCommand(const ConvertOptions& options, ConvertSeams& seams) {
  const ConvertSummary summary = RunConvert(options, seams);
  return options.json ? WriteJsonSummary(seams, SummaryJson(summary), summary.status)
                      : summary.status;
}
