// A whole session on arbitrary input: a settings file, a database and the
// typed answers (redirected) through the program's own start-up, set-up,
// menu, search and block mode, on real files in a sandbox. The run ends
// with status 0, 1 or 255 and nothing else escapes; afterwards the database is
// unchanged, no probe or temporary file is left, every ELM file is whole
// (163 bytes, CR LF) and the settings file is as it was, gone, or two lines.
// Every path the program touches must lie in the sandbox: the file system
// seam refuses any other (a typed "/etc" gets "access refused").

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "conversion/main_menu.h"
#include "fuzz_check.h"
#include "scratch_dir.h"
#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/drive_map.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "shell/startup/program.h"
#include "shell/startup/start_up.h"
#include "support/fake_clock.h"
#include "support/scripted_console.h"
#include "textconv/error_code.h"
#include "textconv/number_format.h"

namespace {

namespace fs = std::filesystem;

const std::string& SandboxRoot() { return fuzz::ScratchDirectory("session-fuzz"); }

std::string_view input;  // for the reports

// Inside the sandbox, with no ".." that could climb out of it.
bool InSandbox(const char* path) {
  const std::string_view p(path);
  const std::string& root = SandboxRoot();
  if (!(p == root || (p.starts_with(root) && p[root.size()] == '/'))) return false;
  return p.find("/..") == std::string_view::npos;
}

// The host file system for paths in the sandbox; any other path is refused
// as a permission would be.
class SandboxFileSystem final : public FileSystem {
 public:
  int OpenToRead(const char* path, FileHandle* handle, FileInfo* info) override {
    return InSandbox(path) ? host_.OpenToRead(path, handle, info) : -EACCES;
  }
  int OpenToCompare(const char* path, FileHandle* handle, FileInfo* info) override {
    return InSandbox(path) ? host_.OpenToCompare(path, handle, info) : -EACCES;
  }
  std::int64_t Read(FileHandle handle, void* buffer, std::size_t size) override {
    return host_.Read(handle, buffer, size);
  }
  std::int64_t ReadAt(FileHandle handle, void* buffer, std::size_t size,
                      FileSize offset) override {
    return host_.ReadAt(handle, buffer, size, offset);
  }
  int CreateNew(const char* path, Permissions permissions, FileHandle* handle) override {
    return InSandbox(path) ? host_.CreateNew(path, permissions, handle) : -EACCES;
  }
  int OpenToRewrite(const char* path, FileHandle* handle, FileInfo* info) override {
    return InSandbox(path) ? host_.OpenToRewrite(path, handle, info) : -EACCES;
  }
  int OpenToReport(const char* path, FileHandle* handle, FileInfo* info) override {
    return InSandbox(path) ? host_.OpenToReport(path, handle, info) : -EACCES;
  }
  std::int64_t Write(FileHandle handle, const void* data, std::size_t size) override {
    return host_.Write(handle, data, size);
  }
  std::int64_t WriteAt(FileHandle handle, const void* data, std::size_t size,
                       FileSize offset) override {
    return host_.WriteAt(handle, data, size, offset);
  }
  int Truncate(FileHandle handle, FileSize size) override { return host_.Truncate(handle, size); }
  int SetPermissions(FileHandle handle, Permissions permissions) override {
    return host_.SetPermissions(handle, permissions);
  }
  int Close(FileHandle handle) override { return host_.Close(handle); }
  int Info(const char* path, FileInfo* info) override {
    return InSandbox(path) ? host_.Info(path, info) : -EACCES;
  }
  int LinkInfo(const char* path, FileInfo* info) override {
    return InSandbox(path) ? host_.LinkInfo(path, info) : -EACCES;
  }
  int ReadLink(const char* path, std::string* target) override {
    return InSandbox(path) ? host_.ReadLink(path, target) : -EACCES;
  }
  int Rename(const char* from, const char* to) override {
    return InSandbox(from) && InSandbox(to) ? host_.Rename(from, to) : -EACCES;
  }
  int Remove(const char* path) override {
    return InSandbox(path) ? host_.Remove(path) : -EACCES;
  }
  int MakeDirectory(const char* path) override {
    return InSandbox(path) ? host_.MakeDirectory(path) : -EACCES;
  }
  int ListDirectory(const char* path,
                    const std::function<void(std::string_view, EntryKind)>& each) override {
    return InSandbox(path) ? host_.ListDirectory(path, each) : -EACCES;
  }
  int FreeSpace(const char* path, SpaceInfo* info) override {
    return InSandbox(path) ? host_.FreeSpace(path, info) : -EACCES;
  }
  int SyncFileSystem(const char* path) override {
    return InSandbox(path) ? 0 : -EACCES;  // nothing to make lasting in a sandbox
  }
  int LockOpenFile(FileHandle handle, ProcessNumber* holder) override {
    return host_.LockOpenFile(handle, holder);
  }
  int LockFolder(const char* path, FileHandle* handle, ProcessNumber* holder) override {
    return InSandbox(path) ? host_.LockFolder(path, handle, holder) : -EACCES;
  }
  int UnlockFolder(FileHandle handle) override { return host_.UnlockFolder(handle); }
  ProcessNumber ProcessId() override { return host_.ProcessId(); }
  bool ProcessIsRunning(ProcessNumber process) override {
    return host_.ProcessIsRunning(process);
  }

 private:
  HostFileSystem host_;
};

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A published record of today's layout (Ceres), from the test data.
const std::string& RealRecord() {
  static const std::string record = [] {
    std::ifstream in(std::string(VANTREL_FUZZ_DATA) + "/astorb-real-lines.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() == 267 && line.starts_with("     1 Ceres")) return line;
    }
    std::fputs("no Ceres record in the test data\n", stderr);
    std::abort();
  }();
  return record;
}

struct Session {
  bool has_settings = false;
  std::string settings;
  std::string database;
  std::string answers;
};

// data[0]: settings length (255: no file); data[1]: which database (low 2
// bits: 0 the real record, 1 it twice with CR LF, 2 empty, 3 bytes from the
// input, 8 x data[2] of them); then the settings bytes, the database bytes,
// and the rest is what is typed.
bool Split(std::string_view data, Session& session) {
  if (data.size() < 3) return false;
  const auto settings_length = static_cast<std::uint8_t>(data[0]);
  const auto database_choice = static_cast<std::uint8_t>(data[1]) & 3;
  const std::size_t database_length = 8u * static_cast<std::uint8_t>(data[2]);
  std::size_t at = 3;
  session.has_settings = settings_length != 255;
  if (session.has_settings) {
    if (data.size() < at + settings_length) return false;
    session.settings = std::string(data.substr(at, settings_length));
    at += settings_length;
  }
  const std::string& record = RealRecord();
  switch (database_choice) {
    case 0: session.database = record + "\n"; break;
    case 1: session.database = record + "\r\n" + record + "\r\n"; break;
    case 2: session.database.clear(); break;
    default:
      if (data.size() < at + database_length) return false;
      session.database = std::string(data.substr(at, database_length));
      at += database_length;
      break;
  }
  session.answers = std::string(data.substr(at));
  return true;
}

void ResetSandbox(const Session& session) {
  const std::string& root = SandboxRoot();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root, ignored)) fs::remove_all(entry.path(), ignored);
  fs::create_directories(root + "/c/data");
  fs::create_directories(root + "/c/elm");
  fs::create_directories(root + "/e");
  WriteFile(root + "/c/data/astorb.dat", session.database);
  if (session.has_settings) WriteFile(root + "/c/Quimbel.ini", session.settings);
}

bool IsTwoLineSettings(std::string_view text) {
  const std::size_t first = text.find("\r\n");
  if (first == std::string_view::npos) return false;
  const std::string_view rest = text.substr(first + 2);
  return rest.size() >= 2 && rest.ends_with("\r\n") &&
         rest.find('\n') == rest.size() - 1 && text.substr(0, first).find_first_of("\r\n") ==
                                                   std::string_view::npos;
}

// What may be in the sandbox after a run: the fixtures, whole ELM files,
// the settings file as it was or in its two-line form, and nothing else.
void CheckSandbox(const Session& session) {
  const std::string& root = SandboxRoot();
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) continue;
    const std::string path = entry.path().string();
    const std::string name = entry.path().filename().string();
    if (path == root + "/c/data/astorb.dat") {
      fuzz::Require(ReadFile(path) == session.database, "the database is never written",
                    input);
    } else if (path == root + "/c/Quimbel.ini") {
      const std::string settings = ReadFile(path);
      fuzz::Require((session.has_settings && settings == session.settings) ||
                        IsTwoLineSettings(settings),
                    "the settings file is as it was or two whole lines", input);
    } else if (name.size() > 4 && name.ends_with(".elm")) {
      const std::string elm = ReadFile(path);
      fuzz::Require(elm.size() == 163 && elm.ends_with("\r\n"), "an ELM file is whole", input);
    } else {
      std::fprintf(stderr, "left in the sandbox: %s\n", path.c_str());
      fuzz::Fail("no probe, temporary or other file is left", input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input = fuzz::AsText(data, size);
  Session session;
  if (!Split(input, session)) return 0;
  ResetSandbox(session);

  const std::string& root = SandboxRoot();
  int status = -1;
  {
    ScriptedConsole screen(session.answers,
                           ScriptedOptions{.console = false, .redirected_input = true});
    SandboxFileSystem sandbox;
    // Drive C and E in the sandbox; drive D names a folder that is not
    // there (an unplugged medium).
    Files files(sandbox, DriveMap::FromVariables({{"VANTREL_DRIVE_C", root + "/c"},
                                                  {"VANTREL_DRIVE_D", root + "/d"},
                                                  {"VANTREL_DRIVE_E", root + "/e"}}));
    FakeClock clock;
    const CountrySettings country;
    Program program{.console = screen.console(), .files = files, .clock = clock,
                    .country = country, .AstorbDir = "", .ElmDir = ""};
    try {
      RunProgram(program, MainMenu);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  }
  fuzz::Require(status == 0 || status == 1 || status == 255,
                "the run ends with status 0, 1 or 255", input);
  CheckSandbox(session);
  return 0;
}
