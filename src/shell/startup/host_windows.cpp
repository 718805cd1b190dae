// The Windows host: the system's drives, the settings file in the user's
// application data, the help for both.
#include "shell/startup/host_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// CommandLineToArgvW; it needs <windows.h> first.
#include <shellapi.h>

#include <cstdio>

#include <algorithm>
#include <optional>
#include <string_view>

#include "shell/base/code_page_windows.h"
#include "shell/startup/host.h"

namespace {

constexpr std::string_view kDrivePrefix = "VANTREL_DRIVE_";
constexpr std::string_view kSettingsFolder = "\\Vantrel";
// HostDrives cuts this many characters off the settings path to get its folder, so the leading
// backslash has to stay part of the name.
constexpr std::string_view kSettingsName = "\\Quimbel.ini";

// A value in the program's code page; a folder with a character outside it
// by its short (8.3) name, which has none, where the volume keeps one.
std::optional<std::string> ProgramText(const std::wstring& value) {
  if (std::optional<std::string> text = Cp850FromUtf16(value)) return text;
  // Without a buffer the call returns the size needed, the terminating null included; 0 means
  // failure, as for a path that does not exist.
  const DWORD needed = GetShortPathNameW(value.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring short_name(needed, L'\0');
  // On success the length leaves out the null and so is below `needed`. A value that is not below
  // it means the name grew between the two calls and did not fit.
  const DWORD length = GetShortPathNameW(value.c_str(), short_name.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  short_name.resize(length);
  return Cp850FromUtf16(short_name);
}

std::map<std::string, std::string> HostVariables() {
  std::map<std::string, std::string> variables;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return variables;
  // The block is a run of null-terminated strings closed by an empty one, so each step passes over
  // the text and its terminator.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring_view text = entry;
    const size_t equals = text.find(L'=', 1);  // "=C:=C:\..." names start with '='
    if (equals == std::wstring_view::npos) continue;
    const std::optional<std::string> name = Cp850FromUtf16(text.substr(0, equals));
    if (!name || (*name != "LOCALAPPDATA" && !name->starts_with(kDrivePrefix))) continue;
    // A value that cannot be written in the code page is left out, and WindowsDriveMap then treats
    // the variable as unset.
    if (std::optional<std::string> value = ProgramText(std::wstring(text.substr(equals + 1)))) {
      variables.emplace(*name, std::move(*value));
    }
  }
  FreeEnvironmentStringsW(block);
  return variables;
}

}  // namespace

std::string DriveRoot(std::string folder) {
  std::replace(folder.begin(), folder.end(), '\\', '/');
  const size_t keep = folder.size() >= 2 && folder[1] == ':' ? 3 : 1;
  while (folder.size() > keep && folder.back() == '/') folder.pop_back();
  if (folder.size() == 2 && folder[1] == ':') folder += '/';  // "C:" alone is C's working folder
  return folder;
}

DriveMap WindowsDriveMap(const std::map<std::string, std::string>& variables,
                         unsigned long system_drives) {
  std::array<std::string, 26> roots;
  // Bit i belongs to the letter 'A' + i: a mask of 0xC gives "C:/" and "D:/". A root left empty
  // means no such drive.
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + i);
    const auto variable = variables.find(std::string(kDrivePrefix) + letter);
    // A variable that is set decides alone: even an empty one keeps the system's drive of that
    // letter out, because the mask is looked at only when there is no variable.
    if (variable != variables.end()) {
      if (!variable->second.empty()) roots[static_cast<size_t>(i)] = DriveRoot(variable->second);
    } else if (system_drives & (1ul << i)) {
      roots[static_cast<size_t>(i)] = std::string(1, letter) + ":/";
    }
  }
  std::string settings(kSettingsAtDriveC);
  const auto local = variables.find("LOCALAPPDATA");
  // Presence counts here, not the value: VANTREL_DRIVE_C set but empty also leaves the settings
  // file at kSettingsAtDriveC.
  if (!variables.contains(std::string(kDrivePrefix) + 'C') && local != variables.end() &&
      !local->second.empty()) {
    // Separators at the end are dropped because kSettingsFolder brings its own: "C:\Data\" becomes
    // "C:\Data\Vantrel\Quimbel.ini".
    std::string folder = local->second;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    settings = folder + std::string(kSettingsFolder) + std::string(kSettingsName);
  }
  return DriveMap::FromRoots(roots, settings);
}

DriveMap HostDrives() {
  DriveMap drives = WindowsDriveMap(HostVariables(), GetLogicalDrives());
  const std::string& settings = drives.SettingsFile();
  // Any other path was built from LOCALAPPDATA and ends in kSettingsName, which is what makes the
  // cut below leave its folder.
  if (settings != kSettingsAtDriveC) {
    // The program's own folder in the user's application data; the file in
    // it comes at the end of the first set-up.
    const std::string folder = settings.substr(0, settings.size() - kSettingsName.size());
    // The result is ignored, since the call also fails when the folder already exists. Only the
    // last level is made; the LOCALAPPDATA folder itself has to be there.
    CreateDirectoryW(Utf16FromCp850(folder).c_str(), nullptr);
  }
  return drives;
}

std::optional<std::vector<std::string>> ArgumentsOf(const wchar_t* command_line,
                                                    const char* program) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(command_line, &count);
  if (split == nullptr) return std::nullopt;
  // Starts with one element, `program`, which is why the loop begins at 1.
  std::optional<std::vector<std::string>> arguments(std::in_place, 1, program);
  for (int i = 1; i < count && arguments; ++i) {
    if (std::optional<std::string> text = ProgramText(split[i])) {
      arguments->push_back(std::move(*text));
    } else {
      // The empty optional ends the loop through its condition; a return here would skip
      // LocalFree.
      arguments.reset();
    }
  }
  // The pointer array and its strings are one allocation, so a single call frees both. ProgramText
  // has already made copies.
  LocalFree(split);
  return arguments;
}

std::optional<std::vector<std::string>> ProgramArguments(int argc, char** argv) {
  // argv supplies only the program's name, with a fixed one when argc is 0.
  return ArgumentsOf(GetCommandLineW(), argc > 0 ? argv[0] : "vantrel");
}

void PrepareStandardStreams() {
  // The mode belongs to the descriptor, so it covers stdio and direct reads or writes alike,
  // provided it is set before the first transfer.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// Text for display only: the variable is not expanded here, and the path in use comes from
// WindowsDriveMap.
std::string_view HostSettingsFileName() { return "%LOCALAPPDATA%\\Vantrel\\Quimbel.ini"; }

std::string_view HostConvertLocaleNote() {
  return "The ELM numbers take the decimal separator of the regional settings of\n"
         "Windows, as the interactive program writes them: with German settings an\n"
         "epoch reads 2451214,5.\n";
}

// Puts the rules of WindowsDriveMap into words, so a change to the drive letters or the settings
// path there needs one here.
std::string_view HostHelp() {
  return "Environment:\n"
         "  VANTREL_DRIVE_A ... VANTREL_DRIVE_Z\n"
         "               the folder a drive letter stands for instead of its drive;\n"
         "               a set but empty variable means no such drive. Other\n"
         "               letters are the drives Windows has.\n"
         "  The regional settings of Windows give the decimal separator written in\n"
         "  the ELM numbers and the time separator of the conversion stamp.\n"
         "\n"
         "Files:\n"
         "  %LOCALAPPDATA%\\Vantrel\\Quimbel.ini\n"
         "               the two remembered folders (at the root of drive C instead\n"
         "               when VANTREL_DRIVE_C is set)\n"
         "\n"
         "ASTORB.DAT: https://asteroid.lowell.edu/astorb\n"
         "Full documentation: MANUAL.txt beside vantrel.exe\n";
}
