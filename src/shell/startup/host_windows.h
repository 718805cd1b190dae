// The Windows host's drive map, the part its tests look at on their own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/files/drive_map.h"

// From the variables that matter (VANTREL_DRIVE_<L> and LOCALAPPDATA, their
// values in code page 850) and the system's drives (bit 0 is A:): each
// drive the system has is its own letter ("C:/"), a variable maps a letter
// to a folder or, set but empty, to no drive. The settings file is
// LOCALAPPDATA\Vantrel\Quimbel.ini, or kSettingsAtDriveC when VANTREL_DRIVE_C
// is set or there is no LOCALAPPDATA.
DriveMap WindowsDriveMap(const std::map<std::string, std::string>& variables,
                         unsigned long system_drives);

// A folder as the file layer keeps a drive's root: '/' between the names,
// none at the end but after a drive's colon. "D:\astro\" -> "D:/astro",
// "E:\" -> "E:/", "\\server\share\" -> "//server/share", "/srv/c/" -> "/srv/c".
std::string DriveRoot(std::string folder);

// The arguments of `command_line` as Windows splits it (CommandLineToArgvW),
// in code page 850: the first, the program's own name, is `program`
// instead; an argument with a character outside the code page is taken by
// its short (8.3) name where it names a file that has one. nullopt when
// one cannot be written in the code page at all.
//   vantrel.exe convert --output "C:\café" -> {program, "convert", "--output",
//   "C:\caf\x82"}
std::optional<std::vector<std::string>> ArgumentsOf(const wchar_t* command_line,
                                                    const char* program);
