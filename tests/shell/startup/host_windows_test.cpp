// The Windows host: the system's drives, the variables over them, where
// the settings file lies, and the help about them.
#include "shell/startup/host_windows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/startup/host.h"

namespace {

// Tables of rows drive most of these tests: each row holds the input and the result expected, and
// SCOPED_TRACE names the row in a failure. The drive tests hand WindowsDriveMap its variables as a
// map and the system's drives as a bit mask, then query the map it returns. The command line and
// help tests call their functions directly. In the mask bit 0 is A:, so 0b1101 sets bits 0, 2 and
// 3.
constexpr unsigned long kDrivesACD = 0b1101;  // A:, C: and D:

// A variable wins over the mask: D: has its bit set, yet an empty VANTREL_DRIVE_D removes it.
// Roots come back with forward slashes and no trailing one, except at a drive's root: "D:\astro\"
// gives "D:/astro", but "E:\" and "E:" both give "E:/".
TEST(WindowsDriveMap, TheSystemsDrivesAndTheVariablesOverThem) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> variables;
    char letter;
    const char* root;  // "" = no such drive
  } rows[] = {
      {"a drive of the system", {}, 'C', "C:/"},
      {"lower-case letter asks the same", {}, 'd', "D:/"},
      {"a letter the system lacks", {}, 'E', ""},
      {"a variable maps a letter to a folder", {{"VANTREL_DRIVE_E", "D:\\astro\\"}}, 'E',
       "D:/astro"},
      {"over a drive of the system", {{"VANTREL_DRIVE_C", "D:\\vantrel\\c"}}, 'C',
       "D:/vantrel/c"},
      {"set but empty: no such drive", {{"VANTREL_DRIVE_D", ""}}, 'D', ""},
      {"a drive's root keeps its slash", {{"VANTREL_DRIVE_F", "E:\\"}}, 'F', "E:/"},
      {"a bare drive is its root", {{"VANTREL_DRIVE_G", "E:"}}, 'G', "E:/"},
      {"a network share", {{"VANTREL_DRIVE_N", "\\\\server\\share\\elm"}}, 'N',
       "//server/share/elm"},
      {"a folder without a drive (Wine's view of the host)", {{"VANTREL_DRIVE_T", "/tmp/t/"}},
       'T', "/tmp/t"},
      {"HOME is no drive C here", {{"HOME", "C:\\Users\\me"}}, 'C', "C:/"},
      {"not a letter", {}, '1', ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const DriveMap map = WindowsDriveMap(row.variables, kDrivesACD);
    EXPECT_EQ(map.Root(row.letter), row.root);
    // An empty root in the row also demands that HasDrive is false, so the two queries must agree.
    EXPECT_EQ(map.HasDrive(row.letter), *row.root != '\0');
  }
}

// The application data folder counts only while VANTREL_DRIVE_C is unset; even an empty value
// moves the file to "c:\Quimbel.ini". Unlike roots, these paths keep their backslashes, and a
// trailing separator is not doubled.
TEST(WindowsDriveMap, SettingsInTheUsersApplicationData) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> variables;
    const char* settings;
  } rows[] = {
      {"local application data", {{"LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local"}},
       "C:\\Users\\Ann\\AppData\\Local\\Vantrel\\Quimbel.ini"},
      {"with a trailing separator", {{"LOCALAPPDATA", "D:\\Profiles\\ann\\"}},
       "D:\\Profiles\\ann\\Vantrel\\Quimbel.ini"},
      {"drive C mapped to a folder: its root",
       {{"LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local"}, {"VANTREL_DRIVE_C", "D:\\c"}},
       "c:\\Quimbel.ini"},
      {"drive C taken away: its root, which then is no drive",
       {{"LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local"}, {"VANTREL_DRIVE_C", ""}},
       "c:\\Quimbel.ini"},
      {"no application data", {}, "c:\\Quimbel.ini"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(WindowsDriveMap(row.variables, kDrivesACD).SettingsFile(), row.settings);
  }
}

// The second parameter replaces the program's path as the first argument, so a Cyrillic folder
// there does no harm. Elsewhere one character that cannot be converted refuses the whole line. The
// last row relies on C:\no-such-folder not existing.
TEST(ArgumentsOf, TheCommandLineInCodePage850) {
  using Arguments = std::optional<std::vector<std::string>>;
  struct Row {
    const char* what;
    const wchar_t* command_line;
    Arguments arguments;
  } rows[] = {
      {"plain", L"vantrel.exe convert --output C:\\elm",
       std::vector<std::string>{"vantrel", "convert", "--output", "C:\\elm"}},
      // e-acute: 0x82 in code page 850, 0xE9 in the ANSI code page.
      {"a code page 850 letter", L"vantrel.exe --output C:\\caf\u00e9 --rejects r\u00e9.txt",
       std::vector<std::string>{"vantrel", "--output", "C:\\caf\x82", "--rejects", "r\x82.txt"}},
      {"quoted, with a space", L"\"C:\\Program Files\\vantrel.exe\" --names \"1999 AB,Ceres\"",
       std::vector<std::string>{"vantrel", "--names", "1999 AB,Ceres"}},
      {"the program's own name is not looked at", L"C:\\\u0418\\vantrel.exe --version",
       std::vector<std::string>{"vantrel", "--version"}},
      {"a character outside the code page", L"vantrel.exe --names \u0418\u0432\u0430\u043d",
       std::nullopt},
      {"a missing file of such a name has no short name",
       L"vantrel.exe --database C:\\no-such-folder\\\u0418.dat", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // nullopt equals only nullopt, so a partly converted list would fail the refusing rows.
    EXPECT_EQ(ArgumentsOf(row.command_line, "vantrel"), row.arguments);
  }
}

TEST(WindowsHost, HelpNamesTheRealDrivesTheApplicationDataAndTheManual) {
  const std::string help(HostHelp());
  for (const char* part : {"Environment:\n", "letters are the drives Windows has.",
                           "set but empty variable means no such drive",
                           "%LOCALAPPDATA%\\Vantrel\\Quimbel.ini",
                           "Full documentation: MANUAL.txt beside vantrel.exe\n"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(help.find(part), std::string::npos);
  }
  // The variable stays unexpanded here, whereas SettingsFile puts its value into the path.
  EXPECT_EQ(HostSettingsFileName(), "%LOCALAPPDATA%\\Vantrel\\Quimbel.ini");
}

}  // namespace
