// Start-up and the outer flow. Until PathSetup makes the DirectoryHandler
// active no handler takes failures: one during the intro is fatal.
#include "shell/startup/start_up.h"

#include <string>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/files.h"
#include "shell/startup/banner.h"
#include "shell/startup/database_name.h"
#include "shell/startup/error_handling.h"
#include "shell/startup/path_setup.h"

namespace {

void ShowIntro(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  Banner(program);
  console.PrintLine();
  console.PrintLine();
  console.PrintLine("The ASTORB.DAT file is obtained from Lowell Observatory and needs to");
  console.PrintLine("be unzipped before use. (" + std::string(kDownloadAddress) + ")");
  console.PrintLine();
  console.PrintLine();
  console.PrintLine();
  console.PrintLine(" Press any key to process the elements");
}

// Keys typed while the intro was printed do not count; any key after it
// does, an extended one too. A second key typed quickly stays for set-up.
void WaitForFreshKey(Program& program) {
  program.console.DiscardTypedAhead();
  program.console.WaitForKey();
}

void ShowDatabaseNotFound(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  console.PrintLine();
  console.PrintLine();
  console.PrintLine();
  console.PrintLine("Asteroid Database  ASTORB.DAT not Found");
  console.PrintLine();
}

// Files closed (buffers written out), no key prompt. `status` 1 after the
// "not Found" screen: a script must not take it for success.
[[noreturn]] void NormalEnd(Program& program, int status) {
  ResumePoint(program, [&] { program.files.CloseAll(); });
  throw ProgramEnd{status};
}

}  // namespace

void StartUp(Program& program, MainMenuRoutine main_menu) {
  ShowIntro(program);
  WaitForFreshKey(program);
  PathSetup(program);

  // The current drive is now ElmDir's: a relative AstorbDir resolves
  // against it here and may not be found although set-up found it.
  std::string database;
  std::string found;
  ResumePoint(program, [&] {
    database = DatabaseName(program.AstorbDir);
    found = FindDatabase(program.files, program.AstorbDir);
  });
  if (found.empty()) {
    ShowDatabaseNotFound(program);
    WriteFailureLine(program, RaisedError{ErrorCode::kFileNotFound,
                                          program.files.HostPathOrName(database)});
    NormalEnd(program, 1);
  }
  main_menu(program);
  NormalEnd(program, 0);
}

void RunProgram(Program& program, MainMenuRoutine main_menu) {
  try {
    StartUp(program, main_menu);
  } catch (const BreakRequested&) {
    // "*Break*" is already on the screen, right after the typed line.
    try {
      program.files.CloseAll();
    } catch (const RaisedError& failure) {
      FatalFailure(program, failure);
    }
    ClosingKeyPrompt(program);
    throw ProgramEnd{0};
  } catch (const RaisedError& failure) {
    // Raised outside every resume point (the end of redirected answers at a
    // question): nothing can go on after it.
    FatalFailure(program, failure);
  }
}
