// The program's outer flow: the intro screen and its key wait, directory
// set-up, the database check, the main menu and the ways out.
#pragma once

#include <string_view>

#include "shell/startup/program.h"

// The publisher's download page, which the intro names; kept here only.
inline constexpr std::string_view kDownloadAddress = "https://asteroid.lowell.edu/astorb";

// The main menu, which the conversion subsystem provides; main() passes
// MainMenu, so that the shell does not depend on what it starts.
using MainMenuRoutine = void (*)(Program&);

// Intro, key wait, PathSetup, ASTORB.DAT check, then `main_menu` or the
// "not Found" screen. Never returns: every end throws ProgramEnd (a normal
// end closes all files and throws ProgramEnd{0}; after "not Found", with
// its line on standard error, ProgramEnd{1}).
[[noreturn]] void StartUp(Program& program, MainMenuRoutine main_menu);

// StartUp with the outer ways out: Ctrl+C at a prompt (BreakRequested) closes
// every file, shows the closing key prompt and ends with status 0; a failure
// that escaped every resume point is fatal (stop report, 255). Ends by
// throwing ProgramEnd, which only main() catches.
[[noreturn]] void RunProgram(Program& program, MainMenuRoutine main_menu);
