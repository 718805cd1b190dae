// DriveMap: which host directory each drive letter stands for, built from an
// environment snapshot, and where the settings file lies. VANTREL_DRIVE_A ..
// VANTREL_DRIVE_Z (upper case) name the directories; C defaults to $HOME
// when its variable is unset; a set but empty variable means no such drive.
// The host's own map (its real drives on Windows) is host.h's.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

// The settings file where drive C is a folder of the user's: its root.
inline constexpr std::string_view kSettingsAtDriveC = "c:\\Quimbel.ini";

class DriveMap {
 public:
  // `envp` as main() receives it ("NAME=value", null-terminated); null is an
  // empty environment.
  static DriveMap FromEnvironment(char** envp);
  // Only VANTREL_DRIVE_<L> and HOME are looked at.
  static DriveMap FromVariables(const std::map<std::string, std::string>& variables);
  // `roots[0]` is A's directory ("" no such drive), each as given.
  static DriveMap FromRoots(const std::array<std::string, 26>& roots,
                            std::string settings_file = std::string(kSettingsAtDriveC));

  // `letter` in either case; anything but A-Z names no drive.
  bool HasDrive(char letter) const;
  // The host directory of the drive without a trailing slash ("/" stays
  // "/"); empty text when the letter names no drive.
  const std::string& Root(char letter) const;
  // The settings file's name as the file operations take it: kSettingsAtDriveC,
  // or on Windows, whose drive C is closed to users at its root, a file in
  // the user's own application data.
  const std::string& SettingsFile() const { return settings_file_; }
  // HOME without a trailing slash, for names that start with "~"; empty
  // when it is unset or empty (and where the map was not made from it).
  const std::string& Home() const { return home_; }

 private:
  std::array<std::string, 26> roots_;
  std::string home_;
  std::string settings_file_ = std::string(kSettingsAtDriveC);
};
