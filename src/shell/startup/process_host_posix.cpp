// The working folder and a command line's path on POSIX.
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "shell/startup/process_host.h"
#include "shell/files/name_resolution.h"

std::string CurrentDirectory() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

std::string CommandLinePath(const std::string& path, const std::string& current_directory,
                            const DriveMap&) {
  return PosixCommandLinePath(path, current_directory);
}
