// DriveMap: which host directory each drive letter stands for, built from an
// environment snapshot. VANTREL_DRIVE_A .. VANTREL_DRIVE_Z (upper case) name
// the directories; C defaults to $HOME when its variable is unset; a set but
// empty variable means no such drive.
#pragma once

#include <array>
#include <map>
#include <string>

class DriveMap {
 public:
  // `envp` as main() receives it ("NAME=value", null-terminated); null is an
  // empty environment.
  static DriveMap FromEnvironment(char** envp);
  // Only VANTREL_DRIVE_<L> and HOME are looked at.
  static DriveMap FromVariables(const std::map<std::string, std::string>& variables);

  // `letter` in either case; anything but A-Z names no drive.
  bool HasDrive(char letter) const;
  // The host directory of the drive without a trailing slash ("/" stays
  // "/"); empty text when the letter names no drive.
  const std::string& Root(char letter) const;

 private:
  std::array<std::string, 26> roots_;
};
