// `vantrel convert` on Windows: the names it gives the rejects file and the
// folders --mkdir makes are the program's code page 850 bytes in Unicode,
// as Windows holds them (not the ANSI code page the C library would take).
#include "conversion/convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "conversion/conversion_harness.h"
#include "support/convert_seams.h"
#include "support/fake_clock.h"
#include "support/parsed_command_line.h"

// After the fixtures: <windows.h> makes `far` a macro, and they use the name.
#include "shell/files/file_system_windows.h"

namespace {

using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::FiveRecords;
using conversion_fixtures::StampTime;
using conversion_fixtures::TempDir;
using conversion_fixtures::WriteBytes;
using conversion_fixtures::ZeroAxisLine;

// The entries of a folder as Windows names them.
std::vector<std::wstring> WideNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

std::string WideFileBytes(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

TEST(WindowsConvert, TheRejectsFileAndMadeFoldersAreNamedInUnicode) {
  TempDir dir;
  std::vector<std::string> records = FiveRecords();
  records[2] = ZeroAxisLine();  // record 3 is rejected
  WriteBytes(dir / "astorb.dat", DatabaseBytes(records));
  // "café/éléments" and "rejetés.txt": 0x82 is é in code page 850.
  const std::string elm = dir / "caf\x82/\x82l\x82ments";
  const std::string rejects = dir / "rejet\x82s.txt";
  const std::vector<std::string> args = {"vantrel",   "convert", "--database", dir / "astorb.dat",
                                         "--output",  elm,       "--mkdir",    "--keep-going",
                                         "--rejects", rejects};
  const CommandLine line = Parsed(args);
  ASSERT_EQ(line.action, CommandLine::Action::kConvert) << line.err;

  HostFileSystem file_system;
  FakeClock clock(StampTime());
  const CountrySettings country;
  std::string out, err;
  ConvertSeams seams = TestConvertSeams(file_system, clock, country, out, err, "");
  EXPECT_EQ(ConvertCommand(line.convert, seams), 2) << err;

  const std::wstring folder = WindowsPath(dir.path());
  EXPECT_THAT(WideNames(folder),
              testing::UnorderedElementsAre(L"astorb.dat", L"caf\u00e9", L"rejet\u00e9s.txt"));
  EXPECT_THAT(WideNames(folder + L"\\caf\u00e9"), testing::ElementsAre(L"\u00e9l\u00e9ments"));
  EXPECT_THAT(WideNames(folder + L"\\caf\u00e9\\\u00e9l\u00e9ments"),
              testing::UnorderedElementsAre(L"1.elm", L"4.elm", L"153.elm", L"434.elm"));
  EXPECT_EQ(WideFileBytes(folder + L"\\rejet\u00e9s.txt"),
            "3\t433\tsemimajor axis: 0, which divides by zero (error 11)\t" + records[2] + "\n");
}

}  // namespace
