// The ELM folder's files: each named once, written through slot 3, or
// compared with what it holds.
#include "conversion/elm_folder.h"

#include <array>
#include <cstring>

#include "shell/files/directory_listings.h"
#include "shell/files/files.h"
#include "shell/startup/program.h"
#include "shell/files/unchanged_file.h"

ElmFolder ElmFolderOf(Program& program) {
  return ElmFolder{.files = program.files,
                   .clock = program.clock,
                   .country = program.country,
                   .ElmDir = program.ElmDir};
}

std::string ElmFilePath(const ElmFolder& folder, float number) {
  const std::string leaf = ElmFileName(number, folder.country);
  if (!folder.ElmHostDir.empty()) return JoinedPath(folder.ElmHostDir, leaf);
  return folder.ElmDir + "\\" + leaf;
}

bool ElmFileUnchanged(ElmFolder& folder, const ElmLine& body, float number) {
  // The stamp's slot runs from column 126 to the end of the line.
  constexpr std::size_t kStampFrom = 125;
  if (folder.ElmHostDir.empty()) return false;
  std::array<char, kElmLineLength + 2> content;
  std::memcpy(content.data(), body.text.data(), kElmLineLength);
  content[kElmLineLength] = '\r';
  content[kElmLineLength + 1] = '\n';
  // A stamp that is no stamp (NUL bytes, blanks, a byte changed) is
  // written over, so that the file reads as this program's again.
  return FileMatchesExcept(folder.files.System(), ElmFilePath(folder, number),
                           {content.data(), content.size()}, kStampFrom,
                           kElmLineLength - kStampFrom, ReadsAsElmFile);
}

void WriteElmFile(ElmFolder& folder, const ElmLine& line, float number) {
  constexpr int kElmSlot = 3;
  const bool host = !folder.ElmHostDir.empty();
  const std::string name = ElmFilePath(folder, number);
  try {
    if (host) {
      folder.files.CreateForWritingAtHostPath(name, kElmSlot);
    } else {
      folder.files.CreateForWriting(name, kElmSlot);
    }
    folder.files.WriteLine(kElmSlot, line.view());
    folder.files.CloseSlot(kElmSlot);
  } catch (RaisedError& failure) {
    // The report on standard error names the file as the host knows it.
    if (failure.file.empty()) failure.file = host ? name : folder.files.HostPathOrName(name);
    throw;
  }
}
