// A convert run prepared into a plan: the folders resolved, every input
// opened and checked (the database whole, when it is a file) before
// anything is made or written, so that a refusal leaves the disk as it
// was; then the outputs made. Every refusal throws CommandStop with its
// message and status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "conversion/convert_seams.h"
#include "conversion/convert_folders.h"
#include "conversion/convert_rejects.h"
#include "conversion/database.h"
#include "shell/files/file_system.h"

class Files;

// What was opened, to tell the run's files apart whatever their names.
struct RunIdentities {
  FileIdentity elm, database, names;
};

struct ConvertPlan {
  ConvertFolders folders;
  std::vector<std::string> extra_names;  // read from --names-from
  std::unique_ptr<Database> database;    // opened, checked when a file
  RunIdentities identities;
  bool make_output = false;     // --mkdir: made by MakeOutputs
  bool output_missing = false;  // a dry run of a folder still to be made
};

// The folders, the ELM folder looked at, the names read, the database
// opened and, when it is a file, read to its end. Throws CommandStop, and
// ProgramEnd when a termination signal cut a read of standard input or of
// the names file short.
ConvertPlan PrepareConvert(const ConvertOptions& options, const ConvertSeams& seams, Files& files);

// The run's outputs once every input is known sound: the ELM folder made
// where --mkdir asks for it, the rejects file opened and emptied (never
// an input of the run or an ELM file of the folder).
void MakeOutputs(ConvertPlan& plan, const ConvertOptions& options, const ConvertSeams& seams,
                 Files& files, RejectsFile& rejects);

// Every slot after the last one read, before anything of it is written: a
// damaged file (a gzip check sum, a line out of its columns) writes
// nothing. Throws CommandStop naming the database and the record.
void CheckDatabaseToEnd(Database& database, const ConvertFolders& folders);
