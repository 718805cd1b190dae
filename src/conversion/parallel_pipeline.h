// The record pipeline with several workers: one reader thread reads the
// database as one stream into batches of records; the workers compute the
// records and write their files, a batch each, in any order; the caller's
// thread takes the finished batches in record order and tells the reporter.
#pragma once

#include "conversion/database.h"
#include "conversion/record_pipeline.h"

struct ElmFolder;

// RunPipeline's passes with options.jobs workers, each writing through a
// Files of its own over folder.files' file system. Fills `outcome` as
// the one writing loop does, and what RunOutcome says of a run that ended
// out of order. Nothing is written after a bad record that stops the run,
// a failed read, the record past the end or the end number: a worker
// writes a batch only once every batch before it is computed and none of
// them ends the run. A write failure, a termination signal or a stop the
// reporter asks for stops every worker before its next file. Raises (after
// every thread has stopped) what the writing loop raises: a reporter's
// RaisedError, a ProgramEnd from a read a signal cut short.
void RunParallelPasses(ElmFolder& folder, Database& database, const PipelineOptions& options,
                       RunReporter& reporter, RunOutcome& outcome);
