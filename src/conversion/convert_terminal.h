// What the convert command needs to know of its process: whether standard
// error is a terminal and how wide, the working folder, standard input.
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

// All of standard input; false, errno set, on a read error.
bool ReadAllStandardInput(std::string& text);

// A path given on the command line as the file layer's host path, a
// relative one taken from `current_directory` ("" leaves it as it is).
// POSIX: "elm" in /home/me -> "/home/me/elm"; "/srv/elm" stays. Windows:
// a path on the current drive is rooted there, with '/', so that no
// VANTREL_DRIVE_<L> reaches it ("elm" in C:\Users\me -> "/Users/me/elm",
// "C:\elm" -> "/elm"); one on another drive is the folder of that drive
// letter in `drives`, as the interactive program takes it ("D:\elm" ->
// "D:/elm", or "/srv/d/elm" where VANTREL_DRIVE_D maps D to /srv/d).
std::string CommandLinePath(const std::string& path, const std::string& current_directory,
                            const DriveMap& drives);
