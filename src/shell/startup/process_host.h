// What the command line's runs need to know of their process: the working
// folder, and a typed path as a host path. main() asks; one implementation
// per platform. Standard error's terminal is the console's
// (stream_terminal.h).
#pragma once

#include <string>

#include "shell/files/drive_map.h"

// The working folder, "" when it cannot be had (removed meanwhile).
std::string CurrentDirectory();

// A path given on the command line as the file layer's host path:
// PosixCommandLinePath or WindowsCommandLinePath (name_resolution.h).
std::string CommandLinePath(const std::string& path, const std::string& current_directory,
                            const DriveMap& drives);
