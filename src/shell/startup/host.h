// What the host the program runs on decides beyond the seams: its drive
// letters, where the settings file lies, and what --help says of them.
// One implementation per platform (host_posix.cpp, host_windows.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/files/drive_map.h"

// From the process's environment. POSIX: the VANTREL_DRIVE_<L> variables,
// drive C the home folder when unset (DriveMap::FromEnvironment), the
// settings file at the root of drive C. Windows: every drive the system has
// is its own letter, a VANTREL_DRIVE_<L> variable maps a letter to a folder
// instead (set but empty: no such drive); the settings file is
// %LOCALAPPDATA%\Vantrel\Quimbel.ini, its folder made when missing, unless
// VANTREL_DRIVE_C makes drive C a folder, whose root then holds it.
DriveMap HostDrives();

// The arguments in the program's code page, as the options and the file
// layer take them. POSIX: argv itself. Windows: from the UTF-16 command
// line, for the C library's argv is in the ANSI code page (there é is 0xE9,
// which code page 850 reads as Ú); nullopt when an argument has a character
// outside code page 850 (ArgumentsOf in host_windows.h).
std::optional<std::vector<std::string>> ProgramArguments(int argc, char** argv);

// First thing in main(): on Windows the standard streams carry the
// program's bytes unchanged (its C library would write each "\n" as CR LF
// and end input at a Ctrl+Z); nothing to do on POSIX.
void PrepareStandardStreams();

// Where the settings file lies, as --help names it: "C:\\Quimbel.ini" on
// POSIX, "%LOCALAPPDATA%\\Vantrel\\Quimbel.ini" on Windows.
std::string_view HostSettingsFileName();

// The --help text from "Environment:" on: the variables, the files and
// where the full documentation is.
std::string_view HostHelp();

// For `vantrel convert --help`: where the decimal separator of the ELM
// numbers comes from, and how to have points; lines of at most 79 columns.
std::string_view HostConvertLocaleNote();
