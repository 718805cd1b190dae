// The ELM folder: what writing a record's file needs (the file layer, the
// clock that stamps it, the country settings its numbers are written in,
// and where the folder is), held by both front ends, so that the pipeline
// and the single conversion never see a console.
#pragma once

#include <string>

#include "conversion/elm_line.h"
#include "textconv/clock.h"
#include "textconv/number_format.h"

class Files;
struct Program;

struct ElmFolder {
  Files& files;
  Clock& clock;
  const CountrySettings& country;
  std::string ElmDir;  // as typed or stored: "c:\elm"
  // The command line's folder as a host path, resolved once and taken as
  // it stands for every file; "" where ElmDir names it.
  std::string ElmHostDir{};
};

// The interactive program's folder: its files, clock, settings and ElmDir.
ElmFolder ElmFolderOf(Program& program);

// The name WriteElmFile writes for `number`: the file of that name in
// ElmHostDir where it is set, else ElmDir + "\" + ElmFileName(number).
//   ("c:\elm", 433) -> "c:\elm\433.elm"; host "/srv/elm/" -> "/srv/elm/433.elm"
std::string ElmFilePath(const ElmFolder& folder, float number);

// ElmFilePath(number) created or replaced in slot 3, the line and CR LF
// written, the slot closed. Raises the file layer's codes, with the file's
// host path as the detail when the failure names none.
void WriteElmFile(ElmFolder& folder, const ElmLine& line, float number);

// Whether the file WriteElmFile would write for `number` in ElmHostDir
// already holds `body` in every column before the stamp (1-125) and reads
// as this program's file (ReadsAsElmFile: the stamp's form, CR LF): a
// regular 163-byte file with one link, read and never opened for writing. False for anything else (missing, a link, other hard
// links, another size, ElmDir without a host folder): that file is
// written as always.
bool ElmFileUnchanged(ElmFolder& folder, const ElmLine& body, float number);
