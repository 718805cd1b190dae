// `vantrel convert`: the whole conversion without questions, on the record
// pipeline block mode runs on, with messages, progress and the summary on
// standard error and the JSON summary on standard output.
#pragma once

#include <optional>

#include "conversion/convert_options.h"
#include "conversion/convert_report.h"
#include "conversion/convert_seams.h"
#include "conversion/exit_status.h"

class FolderLock;

// How long a run waits for another that writes its ELM folder.
inline constexpr double kFolderLockWaitSeconds = 5;

// Converts as `options` say and returns the run's summary, whose `status`
// is the exit status: 0, or 2 when --keep-going skipped records; 64 when a
// folder is given by neither an option nor the settings file; 65 for a
// malformed database or a record that stops the run; 66 for a database
// (or names file) that is missing or unreadable; 73 when the ELM folder or
// the rejects file cannot be created; 74 when writing fails; 128 + n after
// signal n (SIGINT, SIGTERM, SIGHUP), taken between two files. Every
// failure is one line "vantrel: ..." on standard error naming the file or
// the record, followed by the summary line. The JSON summary is the
// caller's (SummaryJson, WriteJsonSummary), so that a front end can add
// its own members to it.
// A run that writes holds a lock on the ELM folder from before its first
// write to its end (a dry run writes nothing and takes none); a second run
// waits kFolderLockWaitSeconds for it, then ends with 75 naming the first.
// `folder_lock`, when given, is the lock to use: taken here unless it is
// held already, and left held in it after the run, so that the caller
// holds it until it has recorded what the run did.
ConvertSummary RunConvert(const ConvertOptions& options, ConvertSeams& seams,
                          FolderLock* folder_lock = nullptr);

// `vantrel convert`: RunConvert, then its JSON summary on standard output
// when --json asks; the exit status (74 for a summary that could not be
// written, unless the run failed already).
int ConvertCommand(const ConvertOptions& options, ConvertSeams& seams);
