// What the convert command needs to know of its process: whether standard
// error is a terminal and how wide, the working folder.
// One implementation per platform.
#pragma once

#include <string>

#include "shell/drive_map.h"

struct StreamTerminal {
  bool is_tty = false;
  int columns = 80;  // when the terminal does not say
};

StreamTerminal StandardErrorTerminal();

// The working folder, "" when it cannot be had (removed meanwhile).
std::string CurrentDirectory();

// A path given on the command line as the file layer's host path:
// PosixCommandLinePath or WindowsCommandLinePath (name_resolution.h).
std::string CommandLinePath(const std::string& path, const std::string& current_directory,
                            const DriveMap& drives);
