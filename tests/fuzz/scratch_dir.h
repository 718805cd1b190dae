// A scratch folder for the harnesses that need real files: made once per
// fuzzing process (in /dev/shm when there is one, so the writes stay in
// memory) and removed when the process ends normally. After a crash it
// stays, beside the saved input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& ScratchDirectory(const char* name) {
  // Never destroyed: the exit handler below still needs it.
  static const std::string* const path = [name] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/vantrel-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*path, ignored);
    });
    return made;
  }();
  return *path;
}

}  // namespace fuzz
