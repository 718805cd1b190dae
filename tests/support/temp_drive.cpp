#include "temp_drive.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

// Where the temporary directories go: VANTREL_TEST_TMPDIR when set, else
// the system's folder for them. The Windows tests under Wine set "/tmp",
// whose paths start with '/' as the file layer's host paths do (a Windows
// path starts with a drive letter, which the tests' drives give a meaning
// of their own).
namespace {

fs::path TemporaryBase() {
  const char* chosen = std::getenv("VANTREL_TEST_TMPDIR");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  return fs::temp_directory_path();
}

}  // namespace

// What mkdtemp does, where the C library has none (Windows): a random name,
// made by create_directory, which fails rather than take a name that is
// there; readable by the owner alone.
ScopedTempDir::ScopedTempDir() {
  std::random_device random;
  const fs::path base = TemporaryBase();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "vantrel-test-%08x", static_cast<unsigned>(random()));
    const fs::path candidate = base / name;
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
      path_ = candidate.string();
      return;
    }
    if (error) {
      throw std::runtime_error("cannot create " + candidate.string() + ": " + error.message());
    }
  }
  throw std::runtime_error("no free name for a temporary directory in " + base.string());
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; give them back first.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string ScopedTempDir::HostPath(std::string_view relative) const {
  if (relative.empty()) return path_;
  return path_ + "/" + std::string(relative);
}

std::string ScopedTempDir::MakeDirectory(std::string_view relative) const {
  std::string path = HostPath(relative);
  fs::create_directories(path);
  return path;
}

void ScopedTempDir::RemoveTree(std::string_view relative) const {
  fs::remove_all(HostPath(relative));
}

void ScopedTempDir::WriteFile(std::string_view relative, std::string_view content) const {
  fs::path path = HostPath(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ScopedTempDir::ReadFile(std::string_view relative) const {
  std::ifstream in(HostPath(relative), std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScopedTempDir::Exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(HostPath(relative), ignored));
}

std::vector<std::string> ScopedTempDir::List(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(HostPath(relative))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TempDrive::TempDrive() : TempDrive(std::map<std::string, std::string>{{"VANTREL_DRIVE_C", "c"}}) {}

TempDrive::TempDrive(const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> inside;
  for (const auto& [name, value] : environment) {
    if (value.empty() || value.front() == '/') {
      inside[name] = value;
    } else {
      inside[name] = dir_.MakeDirectory(value);
    }
  }
  // A test never falls back on the real home directory for drive C.
  if (inside.find("HOME") == inside.end()) inside["HOME"] = "";
  drives_ = DriveMap::FromVariables(inside);
}

std::string TempDrive::OnDrive(char letter, std::string_view relative) const {
  return drives_.Root(letter) + "/" + std::string(relative);
}
