// The record pipeline: the writing loop that takes the passes of the
// reader (record_reader.h) in order on the caller's thread, or the workers
// of parallel_pipeline.h.
#include "conversion/record_pipeline.h"

#include <exception>
#include <utility>

#include "conversion/elm_folder.h"
#include "conversion/parallel_pipeline.h"
#include "conversion/record_pass.h"
#include "conversion/record_reader.h"
#include "shell/base/program_end.h"
#include "shell/base/signals.h"

namespace {

// The writing half: one pass at a time, in record order. Returns with
// `outcome` complete but for a failure raised here, which the caller
// records.
void WritePasses(ElmFolder& folder, RecordReader& reader, const PipelineOptions& options,
                 RunReporter& reporter, RunOutcome& outcome, FileClaims& claims,
                 SharedFileLog& shared) {
  RunCounts& counts = outcome.counts;
  StampCache stamps;
  for (;;) {
    Pass& pass = reader.Next();
    if (pass.other) std::rethrow_exception(pass.other);
    if (!TakePass(pass, options.on_bad_record, reporter, outcome)) return;
    if (pass.outcome == Pass::Outcome::kWrite) {
      const FileKey key = claims.KeyOf(pass.file_number);
      const bool first = claims.Claim(key, pass.r);
      CountPassFile(WritePassFile(folder, stamps, pass, options), pass, counts, reporter);
      if (!first) shared.Add(key, pass.file_number, pass.r);
    }
    reporter.Progress(counts);
    // Between two files, never inside one.
    if (const int signal_number = PendingTerminationSignal(); signal_number != 0) {
      outcome.end = RunEnd::kSignal;
      outcome.signal = signal_number;
      return;
    }
    if (pass.outcome == Pass::Outcome::kWrite && reporter.StopRequested()) {
      outcome.end = RunEnd::kStopRequested;
      return;
    }
    if (pass.last) {
      outcome.end = pass.at_end_number ? RunEnd::kEndNumber : RunEnd::kEndOfFile;
      return;
    }
  }
}

}  // namespace

RunOutcome RunPipeline(ElmFolder& folder, Database& database, const PipelineOptions& options,
                       RunReporter& reporter) {
  RunOutcome outcome;
  FileClaims claims(folder.country);
  SharedFileLog shared;
  {
    try {
      if (options.jobs > 1) {
        RunParallelPasses(folder, database, options, reporter, outcome);
      } else {
        RecordReader reader(database, folder.country, options);
        WritePasses(folder, reader, options, reporter, outcome, claims, shared);
      }
    } catch (RaisedError& failure) {
      outcome.end = RunEnd::kFailure;
      outcome.failure = std::move(failure);
      outcome.failed_at = FailedAt::kWrite;
    } catch (const ProgramEnd& end) {
      // A read that a termination signal cut short (a pipe that sends
      // nothing) ends the run as the signal does between two files: what
      // was written is counted and the reporter is told.
      const int signal_number = PendingTerminationSignal();
      if (signal_number == 0 || end.status != 128 + signal_number) throw;
      outcome.end = RunEnd::kSignal;
      outcome.signal = signal_number;
    }
  }  // the reader has stopped before anything else is shown
  // What the files shared up to where the run stopped, a failure's too.
  if (options.jobs <= 1) outcome.shared = shared.Result(claims);
  reporter.Ended(outcome);
  return outcome;
}
