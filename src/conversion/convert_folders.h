// Where a convert run reads and writes: the database and the ELM folder,
// from the options (host paths, resolved once) or, for what they leave
// out, from the interactive set-up's settings file.
#pragma once

#include <string>

#include "conversion/convert_options.h"
#include "conversion/convert_seams.h"

class Files;

struct ConvertFolders {
  std::string database;  // host path of ASTORB.DAT, or "-"
  std::string elm_dir;   // ElmDir as WriteElmFile joins it
  std::string elm_host;  // its host path

  // How messages name the database: its path, or "standard input".
  std::string DatabaseLabel() const { return database == "-" ? "standard input" : database; }
};

// A path given on the command line as the file layer's host path, taken
// from the working folder when relative.
std::string CommandLineHostPath(const std::string& path, const ConvertSeams& seams);

// The folders as the interactive program would use them: the options'
// first; the settings file's for the rest, with the current drive left
// where set-up leaves it. Throws CommandStop: 64 when neither gives a
// folder, 66 for a settings file or a database that cannot be read, 73
// for an ELM folder that cannot be named.
ConvertFolders ResolveConvertFolders(const ConvertOptions& options, const ConvertSeams& seams,
                                     Files& files);
