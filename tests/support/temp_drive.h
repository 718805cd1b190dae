// Test fixtures for file operations: a temporary directory removed
// afterwards, and drives mapped into it through a DriveMap built from a
// given environment. Never touches the real home directory.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/files/drive_map.h"

class ScopedTempDir {
 public:
  ScopedTempDir();   // a fresh directory under $TMPDIR (or /tmp)
  ~ScopedTempDir();  // removes it with everything in it
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Host path of `relative` inside the directory ("" is the directory).
  std::string HostPath(std::string_view relative) const;
  // Creates the directory `relative` with its parents; returns its host path.
  std::string MakeDirectory(std::string_view relative) const;
  void RemoveTree(std::string_view relative) const;
  // Writes `content` to the file `relative` (parents created).
  void WriteFile(std::string_view relative, std::string_view content) const;
  // The file's bytes; "<missing>" when there is no such file.
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // Names in the directory `relative`, sorted, dot files included.
  std::vector<std::string> List(std::string_view relative = "") const;

 private:
  std::string path_;
};

// A ScopedTempDir with drives in it. The environment's values that are
// relative paths ("c", "d/media") are taken inside the temporary directory
// and created there; empty values stay empty (no such drive); absolute
// values stay as they are. HOME is treated alike. Example:
//   TempDrive drives({{"VANTREL_DRIVE_C", "c"}, {"VANTREL_DRIVE_E", ""}});
class TempDrive {
 public:
  // Drive C only, at <temp>/c.
  TempDrive();
  explicit TempDrive(const std::map<std::string, std::string>& environment);

  ScopedTempDir& Dir() { return dir_; }
  const DriveMap& Drives() const { return drives_; }
  // The host directory of drive `letter` ("" when it names no drive).
  std::string Root(char letter) const { return drives_.Root(letter); }
  // Host path of `relative` on drive `letter` ("x/y.txt").
  std::string OnDrive(char letter, std::string_view relative) const;

 private:
  ScopedTempDir dir_;
  DriveMap drives_;
};
