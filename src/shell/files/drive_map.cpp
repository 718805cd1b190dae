#include "shell/files/drive_map.h"

#include <cstring>

namespace {

constexpr std::string_view kDrivePrefix = "VANTREL_DRIVE_";

int LetterIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// "/data/" -> "/data"; "/" and "//" -> "/".
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

DriveMap DriveMap::FromEnvironment(char** envp) {
  std::map<std::string, std::string> variables;
  for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = text.substr(0, equals);
    if (name == "HOME" || name.starts_with(kDrivePrefix)) {
      variables.emplace(std::string(name), std::string(text.substr(equals + 1)));
    }
  }
  return FromVariables(variables);
}

DriveMap DriveMap::FromVariables(const std::map<std::string, std::string>& variables) {
  DriveMap map;
  for (int i = 0; i < 26; ++i) {
    std::string name = std::string(kDrivePrefix) + static_cast<char>('A' + i);
    auto found = variables.find(name);
    if (found == variables.end() && i == 'C' - 'A') found = variables.find("HOME");
    if (found == variables.end() || found->second.empty()) continue;
    map.roots_[i] = WithoutTrailingSlash(found->second);
  }
  auto home = variables.find("HOME");
  if (home != variables.end() && !home->second.empty()) {
    map.home_ = WithoutTrailingSlash(home->second);
  }
  return map;
}

DriveMap DriveMap::FromRoots(const std::array<std::string, 26>& roots, std::string settings_file) {
  DriveMap map;
  map.roots_ = roots;
  map.settings_file_ = std::move(settings_file);
  return map;
}

bool DriveMap::HasDrive(char letter) const { return !Root(letter).empty(); }

const std::string& DriveMap::Root(char letter) const {
  static const std::string kNone;
  int index = LetterIndex(letter);
  return index < 0 ? kNone : roots_[index];
}
