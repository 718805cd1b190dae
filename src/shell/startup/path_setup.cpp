// Directory set-up. Every file operation here is its own resume point: a
// failed probe reaches the DirectoryHandler, which prints its block, sets
// PathFault and lets the step's PathFault test send the user back to the
// question. The questions are not resume points: when redirected answers
// run out (62) nothing can answer the next one, and handing that to the
// handler would delete the settings file; it is fatal instead. Names are
// joined as directory + "\" + name, never normalised.
#include "shell/startup/path_setup.h"

#include <string>

#include "shell/console/console.h"
#include "shell/files/files.h"
#include "shell/startup/banner.h"
#include "shell/startup/database_name.h"
#include "shell/startup/error_handling.h"
#include "textconv/text_ops.h"

namespace {

constexpr std::string_view kDefaultDir = "c:";
constexpr std::string_view kChangePrompt = "Change path  y/N ";

std::string Joined(std::string_view dir, std::string_view name) {
  return Concatenate(Concatenate(dir, "\\"), name);
}

// Only the single letter counts: "yes" keeps the path.
bool WantsChange(std::string_view answer) { return UpperCase(answer) == "Y"; }

// No settings file: both directories default to the root of drive C. A file
// that ends after one value leaves ElmDir as it was; the handler deletes it.
void ReadSettings(Program& program) {
  Files& files = program.files;
  std::string found;
  ResumePoint(program, [&] { found = files.LookUpFile(files.Drives().SettingsFile()); });
  if (found.empty()) {
    program.AstorbDir = kDefaultDir;
    program.ElmDir = kDefaultDir;
    return;
  }
  ResumePoint(program, [&] { files.OpenForReading(files.Drives().SettingsFile(), kSetUpSlot); });
  ResumePoint(program, [&] { program.AstorbDir = files.ReadValue(kSetUpSlot); });
  ResumePoint(program, [&] { program.ElmDir = files.ReadValue(kSetUpSlot); });
  ResumePoint(program, [&] { files.CloseSlot(kSetUpSlot); });
}

// A folder is a drive's ("c:\astro", "data"), a host path ("/srv/astro",
// "~/astro") or empty (the current drive's root). Anything else ("\astro",
// "./astro") names no folder the program can find: it gets the "NO SUCH
// PATH" block and the question again, where selecting its drive would stop
// the program.
void SelectFolderDrive(Files& files, const std::string& dir) {
  const bool names_a_folder = dir.empty() || dir.front() == '/' || IsHomeName(dir) ||
                              (dir.front() >= 'a' && dir.front() <= 'z') ||
                              (dir.front() >= 'A' && dir.front() <= 'Z');
  if (!names_a_folder) RaiseOnFile(ErrorCode::kPathNotFound, dir);
  files.SelectDrive(dir);
}

// Selects the directory's drive, then creates and deletes the probe file in
// it. False when the handler reported a fault (PathFault). The probe is a
// new file of its own: a file of that name already there (a user's
// test.temp) is never opened, another free name is taken instead.
bool ProbeDirectory(Program& program, const std::string& dir, std::string_view probe_name) {
  Files& files = program.files;
  program.PathFault = 0;
  ResumePoint(program, [&] { SelectFolderDrive(files, dir); });
  if (program.PathFault == 1) return false;

  // The name is joined inside the step: a stored directory too long for a
  // text fails there (5) and reaches the handler like any other failure.
  std::string probe;
  program.PathFault = 0;
  ResumePoint(program, [&] {
    probe = Joined(dir, files.CreateProbe(Joined(dir, probe_name), kSetUpSlot));
  });
  if (program.PathFault == 1) return false;

  ResumePoint(program, [&] { files.CloseSlot(kSetUpSlot); });
  ResumePoint(program, [&] { files.DeleteFile(probe); });
  return true;
}

// The database's folder is only read: it must be there and readable, not
// writable (a folder of someone else's holding a readable ASTORB.DAT will
// do). False when the handler reported a fault (PathFault).
bool CheckDatabaseFolder(Program& program, const std::string& dir) {
  Files& files = program.files;
  program.PathFault = 0;
  ResumePoint(program, [&] { SelectFolderDrive(files, dir); });
  if (program.PathFault == 1) return false;
  program.PathFault = 0;
  ResumePoint(program, [&] { files.CheckDirectory(dir); });
  return program.PathFault == 0;
}

// A lookup that fails (no such drive) shows its block and then counts as a
// missing file. The gzip file as published counts too.
bool DatabaseIsThere(Program& program) {
  std::string found;
  ResumePoint(program, [&] { found = FindDatabase(program.files, program.AstorbDir); });
  return !found.empty();
}

void AskAstorbDir(Program& program) {
  Console& console = program.console;
  console.PrintText("Path where Astorb.Dat is ");
  console.PrintLine(UpperCase(program.AstorbDir));
  console.PrintLine();
  bool ask = WantsChange(console.LineInput(kChangePrompt, false));
  for (;; ask = true) {
    if (ask) {
      console.PrintLine();
      program.AstorbDir = console.LineInput("New Path of Astorb.Date File  ", true);
    }
    console.PrintLine();
    if (!CheckDatabaseFolder(program, program.AstorbDir)) continue;
    if (!DatabaseIsThere(program)) {
      console.PrintLine();
      console.PrintLine("No Astorb.Dat File found ");
      continue;
    }
    return;
  }
}

void AskElmDir(Program& program) {
  Console& console = program.console;
  console.PrintLine();
  console.PrintLine("Path where Elm files to go, if this is a ZIP drive it may take a few moments");
  console.PrintLine();
  console.PrintLine(UpperCase(program.ElmDir));
  console.PrintLine();
  bool ask = WantsChange(console.LineInput(kChangePrompt, false));
  for (;; ask = true) {
    if (ask) {
      console.PrintLine();
      program.ElmDir = console.LineInput("New Path for Sky and Elm Files  ", true);
    }
    if (ProbeDirectory(program, program.ElmDir, "test.temp")) return;
  }
}

// Rewritten whole every time, even when nothing changed. A create that the
// handler answers with a drive or path block leaves the slot closed, so the
// write after it fails (52) and stops.
void WriteSettings(Program& program) {
  Files& files = program.files;
  // A settings file that is a link (a dotfile manager's) is written where
  // it points.
  ResumePoint(program, [&] {
    files.CreateForWriting(files.Drives().SettingsFile(), kSetUpSlot, Files::Links::kFollow);
  });
  ResumePoint(program, [&] { files.WriteLine(kSetUpSlot, program.AstorbDir); });
  ResumePoint(program, [&] { files.WriteLine(kSetUpSlot, program.ElmDir); });
  ResumePoint(program, [&] { files.CloseSlot(kSetUpSlot); });
}

}  // namespace

void PathSetup(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  Banner(program);
  MakeActive(program, DirectoryHandler);
  ReadSettings(program);
  // Row 10 is off a screen of fewer rows: 5, which the handler stops on.
  ResumePoint(program, [&] { console.MoveCursor(10, 1); });
  AskAstorbDir(program);
  AskElmDir(program);
  WriteSettings(program);
}
