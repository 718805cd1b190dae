// The convert run end to end below main(): the files it writes (the same
// bytes as block mode's), each option's effect, the statuses and one-line
// messages of its failures, the rejects file, --prune, a signal, progress
// and the summary on their streams.
#include "conversion/convert.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "conversion/block_mode.h"
#include "conversion/conversion_harness.h"
#include "conversion/elm_folder.h"
#include "conversion/record_pipeline.h"
#include "shell/base/signals.h"
#include "shell/files/folder_lock.h"
#include "support/convert_seams.h"
#include "support/piped_standard_input.h"
#include "support/parsed_command_line.h"

namespace {

using conversion_fixtures::ConversionRun;
using conversion_fixtures::CurrentLayout;
using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::FiveRecords;
using conversion_fixtures::ReadBytes;
using conversion_fixtures::RealLines;
using conversion_fixtures::RunResult;
using conversion_fixtures::SetNumber;
using conversion_fixtures::StampTime;
using conversion_fixtures::TempDir;
using conversion_fixtures::WorkedCeresFile;
using conversion_fixtures::WriteBytes;
using conversion_fixtures::ZeroAxisLine;

// A clock that raises a termination signal at a chosen reading: the stamp
// of the nth file. Each reading of its steady count is `step_` (a
// millisecond unless set) later: rates and redraws are fixed.
class SignallingClock final : public Clock {
 public:
  CivilTime Now() override {
    if (++readings_ == signal_at_) SimulateTerminationSignal(signal_);
    return inner_.Now();
  }
  void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }
  std::int64_t Microseconds() override { return microseconds_ += step_; }
  int signal_at_ = 0;
  int signal_ = 0;
  std::int64_t step_ = 1000;
  std::int64_t microseconds_ = 0;

 private:
  int readings_ = 0;
  // Starts at the fixtures' stamp time. The tests compare whole files byte for byte, stamps
  // included, so a real clock here would make those comparisons fail.
  FakeClock inner_{StampTime()};
};

// What one run left behind. The status stays -1 when the arguments did not parse as a convert
// command, a value that no test expects.
struct Result {
  int status = -1;
  std::string err;
  std::string out;
};

class ConvertRunTest : public ::testing::Test {
 protected:
  ConvertRunTest() {
    std::filesystem::create_directories(C());
    std::filesystem::create_directories(Elm());
  }
  // The simulated signal is set through a free function and not held by the fixture, so it is put
  // back to 0 here, even after a test that ended early on a failed assertion.
  ~ConvertRunTest() override { SimulateTerminationSignal(0); }

  double seconds_per_reading_ = 0.001;

  // The host folder that stands for drive c:, by way of the VANTREL_DRIVE_C variable given to the
  // run. A settings file in it is what the program sees as c:\Quimbel.ini.
  std::string C() const { return dir_.path() + "/c"; }
  std::string Elm() const { return dir_.path() + "/elm"; }
  std::string Data() const { return dir_.path() + "/astorb.dat"; }
  void PutDatabase(const std::string& bytes) { WriteBytes(Data(), bytes); }

  // Names of the direct entries of `dir`, subfolders included. A directory iterator gives no fixed
  // order, so they are sorted as strings: expected lists must put 153.elm before 3.elm, and 12.ELM
  // before 12.elm.bak, since capitals sort first.
  std::vector<std::string> Files(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // `vantrel convert` with `args`; the database and the output folder are
  // the fixture's unless `own_folders`.
  Result Convert(std::vector<std::string> args, bool own_folders = false) {
    if (!own_folders) {
      args.insert(args.begin(), {"--database", Data(), "--output", Elm()});
    }
    args.insert(args.begin(), {"vantrel", "convert"});
    const CommandLine line = Parsed(args);
    Result result;
    if (line.action != CommandLine::Action::kConvert) {
      ADD_FAILURE() << "not a convert command: " << line.err;
      return result;
    }
    clock_.step_ = std::llround(seconds_per_reading_ * 1e6);
    clock_.microseconds_ = 0;
    ConvertSeams seams =
        TestConvertSeams(faulty_, clock_, country_, result.out, result.err, dir_.path(),
                         DriveMap::FromVariables({{"VANTREL_DRIVE_C", C()}}));
    seams.error_is_smart_terminal = smart_;
    seams.error_columns = 60;
    std::optional<PipedStandardInput> input;
    if (!standard_input_.empty()) input.emplace(standard_input_);
    result.status = ConvertCommand(line.convert, seams);
    return result;
  }

  // The ELM folder holds the files block mode writes from `database`, each
  // with the same bytes: block mode as a person runs it, from record 1 to
  // an end past the last record, so that the file's end stops it.
  void ExpectTheFilesBlockModeWrites(const std::string& database) {
    ConversionRun block;
    block.PutDatabase(database);
    const RunResult run = block.Start(BlockMode, "1\r999999\r");
    ASSERT_FALSE(run.status);
    ASSERT_FALSE(block.ElmFiles().empty());
    ASSERT_EQ(Files(Elm()), block.ElmFiles());
    for (const std::string& name : block.ElmFiles()) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadBytes(Elm() + "/" + name), block.ElmFile(name));
    }
  }

  TempDir dir_;
  HostFileSystem host_;
  // Holds a reference to host_, which must therefore be declared before it. Faults set on it stay
  // across Convert calls until they are cleared or used up by the test.
  FaultyFileSystem faulty_{host_};
  SignallingClock clock_;
  CountrySettings country_;
  // Whether standard error passes for a terminal that can redraw a line. Off by default, so the
  // other tests see no progress text in `err`.
  bool smart_ = false;
  std::string standard_input_;
};

// Splits at line feeds and drops them; a carriage return would stay. Empty lines in the middle
// count, and so does a last piece without a line feed: "a\n\nb" gives "a", "" and "b". Empty text
// gives no lines, so indexing [0] needs some output to exist.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // After text that ends in a line feed, `start` equals the size, and no empty last line is added.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST_F(ConvertRunTest, WritesTheFilesBlockModeWritesByteForByte) {
  for (const auto& records : {FiveRecords(), CurrentLayout(FiveRecords())}) {
    SCOPED_TRACE(records[0].size());
    std::filesystem::remove_all(Elm());
    std::filesystem::create_directories(Elm());
    PutDatabase(DatabaseBytes(records));
    const Result result = Convert({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "vantrel: 5 written, 0 skipped by filter, 0 rejected, 0 pruned; 5 records in 0.0 s\n");
    ASSERT_NO_FATAL_FAILURE(ExpectTheFilesBlockModeWrites(DatabaseBytes(records)));
    EXPECT_EQ(ReadBytes(Elm() + "/1.elm"), WorkedCeresFile());
  }
}

TEST_F(ConvertRunTest, EveryRealRecordAsBlockModeWritesIt) {
  std::vector<std::string> records;
  for (const std::string& line : RealLines()) {
    // Lines of any other length are left out, so that the database holds records of one length.
    if (line.size() == 267) records.push_back(line);
  }
  // Guards the test itself: if the sample lines changed length, the filter could leave next to
  // nothing and the comparison would prove little.
  ASSERT_GT(records.size(), 5u);
  PutDatabase(DatabaseBytes(records, "\r\n"));
  const Result result = Convert({});
  ASSERT_EQ(result.status, 0) << result.err;
  ExpectTheFilesBlockModeWrites(DatabaseBytes(records, "\r\n"));
}

TEST_F(ConvertRunTest, SelectionsAndFiltersChooseTheFiles) {
  PutDatabase(DatabaseBytes(FiveRecords()));  // 1, 4, unnumbered on record 3, 153, 434
  standard_input_ = "vesta\n";
  WriteBytes(dir_.path() + "/names.txt", "  1927 la\r\n\r\nHungaria\n");
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> files;
    const char* counts;
    const char* not_found = "";  // the entries named as matching no record (status 1)
  };
  const std::vector<Row> rows = {
      {{"--records", "2-3"}, {"3.elm", "4.elm"}, "2 written, 0 skipped by filter"},
      {{"--records", "4-"}, {"153.elm", "434.elm"}, "2 written, 0 skipped by filter"},
      {{"--records", "5"}, {"434.elm"}, "1 written, 0 skipped by filter"},
      {{"--numbers", "1-4"}, {"1.elm", "4.elm"}, "2 written, 3 skipped by filter"},
      // 434 is record 5: no record of those read matched it.
      {{"--numbers", "434,153", "--records", "1-4"}, {"153.elm"}, "1 written, 3 skipped", "434"},
      {{"--names", "CERES,abcdefghijklmnopqr"}, {"1.elm", "153.elm"}, "2 written, 3 skipped"},
      {{"--names-from", "names.txt"}, {"3.elm", "434.elm"}, "2 written, 3 skipped"},
      {{"--names-from", "-"}, {"4.elm"}, "1 written, 4 skipped"},
      {{"--names", "Ceres", "--numbers", "4"}, {"1.elm", "4.elm"}, "2 written, 3 skipped"},
      {{"--numbered-only"}, {"1.elm", "153.elm", "4.elm", "434.elm"}, "4 written, 1 skipped"},
      {{"--brighter-than", "4.0"}, {"1.elm", "4.elm"}, "2 written, 3 skipped"},
      {{"--numbered-only", "--brighter-than", "3.0"}, {}, "0 written, 5 skipped"},
      // Asked for and not there: named, whatever else was found.
      {{"--names", "Plutoxx"}, {}, "0 written, 5 skipped", "Plutoxx"},
      {{"--numbers", "99999"}, {}, "0 written, 5 skipped", "99999"},
      {{"--names", "ceres,Plutoxx,Vesta", "--numbers", "4,400-500,600-900"},
       {"1.elm", "4.elm", "434.elm"}, "3 written, 2 skipped", "Plutoxx, 600-900"},
      // Found, though a filter then passed it over: nothing to name.
      {{"--names", "Ceres", "--brighter-than", "1"}, {}, "0 written, 5 skipped"},
  };
  for (const Row& row : rows) {
    std::string trace;
    for (const std::string& arg : row.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    std::filesystem::remove_all(Elm());
    std::filesystem::create_directories(Elm());
    const Result result = Convert(row.args);
    const std::string not_found = row.not_found;
    EXPECT_EQ(result.status, not_found.empty() ? 0 : 1) << result.err;
    EXPECT_EQ(Files(Elm()), row.files);
    EXPECT_NE(result.err.find(row.counts), std::string::npos) << result.err;
    const std::vector<std::string> lines = Lines(result.err);
    if (not_found.empty()) {
      EXPECT_EQ(result.err.find("no record matched"), std::string::npos) << result.err;
    } else {
      ASSERT_EQ(lines.size(), 2u) << result.err;  // before the summary
      EXPECT_EQ(lines[0], "vantrel: no record matched: " + not_found);
    }
  }
  // `grep ... | vantrel convert --names-from -` after a grep that matched nothing.
  standard_input_ = " \n";
  const Result none = Convert({"--names-from", "-"});
  EXPECT_EQ(none.status, 64);
  EXPECT_EQ(Lines(none.err).at(0),
            "vantrel: standard input: no name to convert (--names-from takes one name per line)");
  EXPECT_EQ(Files(Elm()), std::vector<std::string>{});
  // Said to --quiet too, and in the JSON.
  const Result quiet = Convert({"--names", "Plutoxx,Ceres", "--numbers", "99999", "--quiet",
                                "--json"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(Lines(quiet.err).at(0), "vantrel: no record matched: Plutoxx, 99999");
  EXPECT_NE(quiet.out.find("\"status\":1,"), std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find(",\"not_found\":[\"Plutoxx\",\"99999\"]"), std::string::npos)
      << quiet.out;
}

TEST_F(ConvertRunTest, FoldersComeFromTheSettingsFileWhenNotGiven) {
  std::filesystem::create_directories(C() + "/Data");
  std::filesystem::create_directories(C() + "/elm");
  WriteBytes(C() + "/Data/ASTORB.DAT", DatabaseBytes(FiveRecords()));
  WriteBytes(C() + "/Quimbel.ini", "c:\\data\r\nc:\\elm\r\n");
  Result result = Convert({}, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Files(C() + "/elm"),
            (std::vector<std::string>{"1.elm", "153.elm", "3.elm", "4.elm", "434.elm"}));
  // One of the two given: the other from the settings.
  result = Convert({"--output", Elm(), "--records", "1"}, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm"}));
  // Host paths, as the set-up takes them too; a folder named in another
  // case is found.
  std::filesystem::remove_all(Elm());
  std::filesystem::create_directories(Elm());
  WriteBytes(C() + "/Quimbel.ini", C() + "/data\r\n" + Elm() + "\r\n");
  result = Convert({"--records", "2"}, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"4.elm"}));
  // An ELM folder that has gone.
  WriteBytes(C() + "/Quimbel.ini", "c:\\data\r\nc:\\gone\r\n");
  result = Convert({}, true);
  EXPECT_EQ(result.status, 73);
  EXPECT_EQ(Lines(result.err)[0],
            "vantrel: " + C() + "/gone: no such folder (the ELM folder of the settings file)");
  // A drive that is no longer there.
  WriteBytes(C() + "/Quimbel.ini", "d:\\data\r\nc:\\elm\r\n");
  result = Convert({}, true);
  EXPECT_EQ(result.status, 66);
  EXPECT_EQ(Lines(result.err)[0], "vantrel: the settings file's folders d:\\data and c:\\elm: "
                                  "Device unavailable (error 68)");
  // A damaged settings file's control bytes are shown, not sent to the terminal.
  WriteBytes(C() + "/Quimbel.ini", "d:\\da\x1b[2Jta\r\nc:\\elm\r\n");
  result = Convert({}, true);
  EXPECT_EQ(result.status, 66);
  EXPECT_EQ(Lines(result.err)[0], "vantrel: the settings file's folders d:\\da\\x1B[2Jta and "
                                  "c:\\elm: Device unavailable (error 68)");

  std::filesystem::remove(C() + "/Quimbel.ini");
  result = Convert({"--database", Data()}, true);
  EXPECT_EQ(result.status, 64);
  EXPECT_EQ(Lines(result.err)[0],
            "vantrel: no --output given, and no settings file c:\\Quimbel.ini (" + C() +
                "/Quimbel.ini) to take the folders from (see vantrel convert --help)");
}

TEST_F(ConvertRunTest, FailuresBeforeTheRunAreOneLineWithTheirStatus) {
  PutDatabase(DatabaseBytes(FiveRecords()));
  WriteBytes(dir_.path() + "/a-file", "x");
  WriteBytes(dir_.path() + "/hello.dat", "hello\n");
  ASSERT_EQ(::link(Data().c_str(), (dir_.path() + "/hard.dat").c_str()), 0);
  ASSERT_EQ(::symlink("astorb.dat", (dir_.path() + "/link.dat").c_str()), 0);
  ASSERT_EQ(::symlink("a-file", (dir_.path() + "/names-link").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
  WriteBytes(dir_.path() + "/empty.txt", "");
  WriteBytes(dir_.path() + "/blank.txt", "\n  \r\n\t\n");
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string d = dir_.path();
  const std::vector<Row> rows = {
      {{"--database", d + "/missing.dat", "--output", Elm()}, 66,
       "vantrel: " + d + "/missing.dat: File not found (error 53)"},
      {{"--database", d + "/no/astorb.dat", "--output", Elm()}, 66,
       // The file layer names the folder that is missing.
       "vantrel: " + d + "/no: Path not found (error 76)"},
      {{"--database", d + "/hello.dat", "--output", Elm()}, 65,
       "vantrel: " + d + "/hello.dat: first line has 5 characters; 266 or 267 expected (error 5)"},
      {{"--database", d, "--output", Elm()}, 66,
       "vantrel: " + d + ": is a folder (error 75)"},
      {{"--database", "/dev/null", "--output", Elm()}, 66,
       "vantrel: /dev/null: is not a regular file (error 75)"},
      {{"--database", Data(), "--output", d + "/none"}, 73,
       "vantrel: " + d + "/none: no such folder (--mkdir creates it)"},
      {{"--database", Data(), "--output", d + "/a-file"}, 73, "vantrel: " + d + "/a-file: not a folder"},
      {{"--database", Data(), "--output", d + "/a-file/x", "--mkdir"}, 73,
       "vantrel: " + d + "/a-file/x: the ELM folder cannot be used: Not a directory"},
      {{"--database", Data(), "--output", Elm(), "--rejects", d + "/none/r.txt"}, 73,
       "vantrel: " + d + "/none/r.txt: cannot create the rejects file: No such file or directory"},
      {{"--database", Data(), "--output", Elm(), "--rejects", "./astorb.dat"}, 64,
       "vantrel: " + d + "/./astorb.dat: the rejects file would overwrite the database"},
      {{"--database", Data(), "--output", Elm(), "--rejects", "hard.dat"}, 64,
       "vantrel: " + d + "/hard.dat: the rejects file would overwrite the database"},
      {{"--database", Data(), "--output", Elm(), "--rejects", "link.dat"}, 64,
       "vantrel: " + d + "/link.dat: the rejects file would overwrite the database"},
      {{"--database", Data(), "--output", Elm(), "--names-from", "a-file", "--rejects", "a-file"},
       64, "vantrel: " + d + "/a-file: the rejects file would overwrite the names file"},
      {{"--database", Data(), "--output", Elm(), "--names-from", "a-file", "--rejects",
        "names-link"},
       64, "vantrel: " + d + "/names-link: the rejects file would overwrite the names file"},
      // Read as the database is read: a FIFO never holds the run.
      {{"--database", Data(), "--output", Elm(), "--names-from", "fifo"}, 66,
       "vantrel: " + d + "/fifo: cannot read the names: not a regular file (- reads standard "
       "input)"},
      {{"--database", Data(), "--output", Elm(), "--names-from", "none.txt"}, 66,
       "vantrel: " + d + "/none.txt: cannot read the names: No such file or directory"},
      // A grep that matched nothing: no list, not every record.
      {{"--database", Data(), "--output", Elm(), "--names-from", "empty.txt"}, 64,
       "vantrel: " + d + "/empty.txt: no name to convert (--names-from takes one name per line)"},
      {{"--database", Data(), "--output", Elm(), "--names-from", "blank.txt"}, 64,
       "vantrel: " + d + "/blank.txt: no name to convert (--names-from takes one name per line)"},
      // A FIFO nobody reads would hold the run; a device keeps nothing.
      {{"--database", Data(), "--output", Elm(), "--rejects", "fifo"}, 73,
       "vantrel: " + d + "/fifo: cannot create the rejects file: not a regular file"},
      {{"--database", Data(), "--output", Elm(), "--rejects", "/dev/null"}, 73,
       "vantrel: /dev/null: cannot create the rejects file: not a regular file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const Result result = Convert(row.args, true);
    EXPECT_EQ(result.status, row.status);
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0], row.message);
    EXPECT_EQ(lines[1].rfind("vantrel: 0 written", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("stopped by the error above"), std::string::npos);
    EXPECT_EQ(Files(Elm()), std::vector<std::string>{});
  }
  EXPECT_EQ(ReadBytes(Data()), DatabaseBytes(FiveRecords()));
  EXPECT_EQ(ReadBytes(dir_.path() + "/a-file"), "x");
}

TEST_F(ConvertRunTest, FileSystemFailuresBeforeTheRunAreOneLineWithTheirStatus) {
  PutDatabase(DatabaseBytes(FiveRecords()));
  WriteBytes(dir_.path() + "/names.txt", "Ceres\n");
  const std::string d = dir_.path();
  struct Row {
    FsCall call;
    int nth;
    int err;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Row> rows = {
      {FsCall::kMakeDirectory, 1, EACCES, {"--output", "new/elm", "--mkdir"}, 73,
       "vantrel: " + d + "/new/elm: cannot create the ELM folder: Permission denied"},
      // The first call finds the parent missing; making the parent fails.
      {FsCall::kMakeDirectory, 2, ENOSPC, {"--output", "new/elm", "--mkdir"}, 73,
       "vantrel: " + d + "/new/elm: cannot create the ELM folder: No space left on device"},
      {FsCall::kOpenToReport, 1, EROFS, {"--output", Elm(), "--rejects", "r.txt"}, 73,
       "vantrel: " + d + "/r.txt: cannot create the rejects file: Read-only file system"},
      {FsCall::kRead, 1, EIO, {"--output", Elm(), "--names-from", "names.txt"}, 66,
       "vantrel: " + d + "/names.txt: cannot read the names: Input/output error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    faulty_.ClearFaults();
    faulty_.FailNth(row.call, row.nth, row.err);
    std::vector<std::string> args = {"--database", Data()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Result result = Convert(args, true);
    EXPECT_EQ(result.status, row.status);
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0], row.message);
    EXPECT_NE(lines[1].find("stopped by the error above"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(d + "/new"));
    EXPECT_FALSE(std::filesystem::exists(d + "/r.txt"));
    EXPECT_EQ(Files(Elm()), std::vector<std::string>{});
  }
}

TEST_F(ConvertRunTest, AFailingRejectsWriteIsStatus74AndKeepsTheLinesBeforeIt) {
  std::vector<std::string> records = FiveRecords();
  records[2] = ZeroAxisLine();         // record 3
  records[3].replace(0, 5, " 9E99");  // record 4
  PutDatabase(DatabaseBytes(records));
  const std::string rejects = dir_.path() + "/rejects.txt";
  // One reject is one line of four fields parted by tabs: the record's position, the asteroid
  // number, the reason and the record as it was read.
  const std::string first =
      "3\t433\tsemimajor axis: 0, which divides by zero (error 11)\t" + records[2] + "\n";
  const std::string full_disk =
      "vantrel: " + rejects + ": writing the rejects failed: No space left on device";
  struct Row {
    const char* what;
    std::function<void(FaultyFileSystem&)> fault;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> messages;  // before the summary
    // What the rejects file must hold afterwards: the text that reached it before the failure.
    std::string kept;
    int writes;  // the failing one included: none after it
  };
  // A dry run writes no ELM file: the rejects are the only writes.
  const std::vector<Row> rows = {
      {"the second line",
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWrite, 2, ENOSPC); },
       {"--keep-going"}, 74, {full_disk}, first, 2},
      {"a short write, then a full disk",
       [](FaultyFileSystem& fs) { fs.ShortWriteNth(FsCall::kWrite, 1, 10, ENOSPC); },
       {"--keep-going"}, 74, {full_disk}, first.substr(0, 10), 2},
      // The record that stopped the run is what it reports first, with
      // its status; the rejects file's failure follows.
      {"the line of the record that stops the run",
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWrite, 1, ENOSPC); },
       {}, 65,
       {"vantrel: record 3 (433 Eros): semimajor axis: 0, which divides by zero (error 11) "
        "(--keep-going skips such records)",
        full_disk},
       "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    faulty_.ClearFaults();
    row.fault(faulty_);
    // The call count runs on from row to row, so only the difference belongs to this run.
    const int writes_before = faulty_.Calls(FsCall::kWrite);
    std::vector<std::string> args = {"--dry-run", "--rejects", rejects};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Result result = Convert(args);
    EXPECT_EQ(result.status, row.status) << result.err;
    std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), row.messages.size() + 1) << result.err;
    // The summary is dropped, leaving the messages to be compared in their order.
    lines.pop_back();
    EXPECT_EQ(lines, row.messages);
    EXPECT_EQ(ReadBytes(rejects), row.kept);
    EXPECT_EQ(faulty_.Calls(FsCall::kWrite) - writes_before, row.writes);
  }
}

TEST_F(ConvertRunTest, MkdirMakesTheFolderAndItsParents) {
  PutDatabase(DatabaseBytes(FiveRecords()));
  const std::string nested = dir_.path() + "/new/elm";
  // The missing folder is no error for a dry run with --mkdir, although it is not created.
  Result result = Convert({"--database", Data(), "--output", nested, "--mkdir", "--dry-run"}, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/new"));  // a dry run makes nothing
  // A relative output folder is taken from the run's current_directory, not from that of the test
  // process, so it must turn up inside the temporary folder.
  result = Convert({"--database", Data(), "--output", "new/elm", "--mkdir", "--records", "1"}, true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Files(nested), (std::vector<std::string>{"1.elm"}));
  // Deeper, with a trailing slash, beside a folder that is there already.
  result = Convert({"--database", Data(), "--output", "new/a/b/c/", "--mkdir", "--records", "2"},
                   true);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Files(dir_.path() + "/new/a/b/c"), (std::vector<std::string>{"4.elm"}));
  // The elm folder made earlier is still there: parents that exist already are used as they are.
  EXPECT_EQ(Files(dir_.path() + "/new"), (std::vector<std::string>{"a", "elm"}));
}

// A database of more records than --max-records is refused after the
// whole-file check, before anything is written; from standard input,
// where nothing says how many records follow, the run stops at the first
// record beyond the bound.
TEST_F(ConvertRunTest, MaxRecordsRefusesABiggerDatabaseBeforeItWrites) {
  const std::string database = DatabaseBytes(conversion_fixtures::NumberedRecords(150));
  PutDatabase(database);
  Result result = Convert({"--max-records", "100"});
  EXPECT_EQ(result.status, 65);
  EXPECT_EQ(Lines(result.err)[0],
            "vantrel: " + Data() + ": 150 records, more than --max-records allows (100)");
  EXPECT_TRUE(Files(Elm()).empty());
  EXPECT_EQ(Convert({"--max-records", "150", "--quiet"}).status, 0);
  EXPECT_EQ(Files(Elm()).size(), 150u);

  std::filesystem::remove_all(Elm());
  std::filesystem::create_directories(Elm());
  standard_input_ = database;
  result = Convert({"--database", "-", "--output", Elm(), "--max-records", "100"}, true);
  EXPECT_EQ(result.status, 65);
  EXPECT_EQ(Lines(result.err)[0],
            "vantrel: standard input (record 101): more records than --max-records allows "
            "(100) (error 5)");
  EXPECT_EQ(Files(Elm()).size(), 100u);
  result = Convert({"--database", "-", "--output", Elm(), "--max-records", "150"}, true);
  EXPECT_EQ(result.status, 0) << result.err;
}

// New files that would not fit the free space or the free inodes of the
// folder's file system are refused before the first write (73), naming
// what they need and what there is. Files that are there already are
// rewritten in place and need no new room, and a selection needs room for
// its own files only.
TEST_F(ConvertRunTest, NewFilesThatCannotFitAreRefusedBeforeTheFirstWrite) {
  PutDatabase(DatabaseBytes(conversion_fixtures::NumberedRecords(300)));
  // Room for 98 new files of one 4096-byte block and a folder entry each.
  const SpaceInfo space{.free_blocks = 100, .free_inodes = 1000, .block_size = 4096,
                        .inodes_known = true};
  faulty_.PretendSpace(space);
  Result result = Convert({"--json"});
  EXPECT_EQ(result.status, 73);
  EXPECT_EQ(Lines(result.err)[0], "vantrel: " + Elm() +
                                      ": 300 new files need 1.2 MB and 300 inodes; its file "
                                      "system has 410 kB and 1000 inodes free");
  EXPECT_NE(result.out.find("\"status\":73"), std::string::npos) << result.out;
  EXPECT_TRUE(Files(Elm()).empty());
  EXPECT_EQ(Convert({"--numbers", "1-90", "--quiet"}).status, 0);
  EXPECT_EQ(Convert({"--records", "91-180", "--quiet"}).status, 0);
  EXPECT_EQ(Convert({"--records", "181-260", "--quiet"}).status, 0);
  // 260 there: 40 new files fit, and the whole database is converted.
  result = Convert({"--quiet", "--jobs", "4"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Files(Elm()).size(), 300u);
  // Inodes run out before the blocks do.
  std::filesystem::remove(Elm() + "/300.elm");
  std::filesystem::remove(Elm() + "/299.elm");
  faulty_.PretendSpace(SpaceInfo{.free_blocks = 1000, .free_inodes = 1, .block_size = 4096,
                                 .inodes_known = true});
  result = Convert({});
  EXPECT_EQ(result.status, 73);
  EXPECT_EQ(Lines(result.err)[0], "vantrel: " + Elm() +
                                      ": 2 new files need 8 kB and 2 inodes; its file system "
                                      "has 4.1 MB and 1 inodes free");
  // Where no count of files is kept (Windows, Btrfs) only the bytes count;
  // a dry run writes nothing and needs no room.
  faulty_.PretendSpace(SpaceInfo{.free_blocks = 1, .block_size = 4096});
  result = Convert({"--dry-run", "--quiet"});
  EXPECT_EQ(result.status, 0) << result.err;
  result = Convert({});
  EXPECT_EQ(Lines(result.err)[0], "vantrel: " + Elm() +
                                      ": 2 new files need 8 kB; its file system has 4 kB free");
}

// A run that writes holds the folder's lock: a second run waits (here on
// the test's clock), then ends with 75 naming the first, before anything
// is written. A dry run takes none. A lock handed to the run is taken once
// and left held after it, for the caller.
TEST_F(ConvertRunTest, AFolderAnotherRunWritesIsLeftToItWith75) {
  PutDatabase(DatabaseBytes(FiveRecords()));
  FolderLock other;
  ProcessNumber holder = 0;
  ASSERT_EQ(other.TryTake(host_, Elm(), holder), 0);
  Result result = Convert({"--prune", "--json"});
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(Lines(result.err)[0], "vantrel: " + Elm() +
                                      ": another run is writing this folder (process " +
                                      std::to_string(::getpid()) + "); try again later");
  EXPECT_NE(result.out.find("\"status\":75"), std::string::npos) << result.out;
  EXPECT_TRUE(Files(Elm()).empty());
  // It waited on the clock, and looked again.
  EXPECT_GT(faulty_.Calls(FsCall::kLockFolder), 10);
  EXPECT_EQ(Convert({"--dry-run", "--quiet"}).status, 0);
  other.Release();

  EXPECT_EQ(Convert({"--quiet"}).status, 0);
  EXPECT_EQ(Files(Elm()).size(), 5u);
  // Let go at the end of the run.
  ASSERT_EQ(other.TryTake(host_, Elm(), holder), 0);
  other.Release();

  // A folder that --mkdir makes is locked once it is there.
  const std::string made = dir_.path() + "/new/elm";
  const int before = faulty_.Calls(FsCall::kLockFolder);
  result = Convert({"--database", Data(), "--output", made, "--mkdir", "--quiet"}, true);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(faulty_.Calls(FsCall::kLockFolder) - before, 1);
  FolderLock handed;
  std::string out, err;
  ConvertSeams seams = TestConvertSeams(faulty_, clock_, country_, out, err, dir_.path());
  ConvertOptions options;
  options.database = Data();
  options.output = Elm();
  options.quiet = true;
  EXPECT_EQ(RunConvert(options, seams, &handed).status, 0);
  EXPECT_TRUE(handed.Held());
  EXPECT_EQ(other.TryTake(host_, Elm(), holder), -EWOULDBLOCK);
  // Handed held, it is the run's lock: not taken twice.
  const int takes = faulty_.Calls(FsCall::kLockFolder);
  EXPECT_EQ(RunConvert(options, seams, &handed).status, 0);
  EXPECT_EQ(faulty_.Calls(FsCall::kLockFolder), takes);
}

TEST_F(ConvertRunTest, ABadRecordStopsTheRunOrIsSkippedWithKeepGoing) {
  std::vector<std::string> records = FiveRecords();
  records[2] = ZeroAxisLine();  // record 3: 433 Eros without its semimajor axis
  PutDatabase(DatabaseBytes(records));
  const std::string rejects = dir_.path() + "/rejects.txt";

  Result result = Convert({"--rejects", rejects});
  EXPECT_EQ(result.status, 65);
  std::vector<std::string> lines = Lines(result.err);
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[0],
            "vantrel: record 3 (433 Eros): semimajor axis: 0, which divides by zero (error 11) "
            "(--keep-going skips such records)");
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm", "4.elm"}));  // those before stay
  EXPECT_EQ(ReadBytes(rejects),
            "3\t433\tsemimajor axis: 0, which divides by zero (error 11)\t" + records[2] + "\n");

  std::filesystem::remove_all(Elm());
  std::filesystem::create_directories(Elm());
  records[3].replace(0, 5, " 9E99");  // record 4: a number beyond single precision
  PutDatabase(DatabaseBytes(records));
  result = Convert({"--keep-going", "--rejects", rejects, "--json"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm", "4.elm", "434.elm"}));
  EXPECT_EQ(result.err,
            "vantrel: 3 written, 0 skipped by filter, 2 rejected, 0 pruned; 5 records in 0.0 s\n");
  EXPECT_NE(result.out.find("\"status\":2,\"records\":5,\"converted\":3,\"written\":3,"
                            "\"skipped_by_filter\":0,\"rejected\":2"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(ReadBytes(rejects),
            "3\t433\tsemimajor axis: 0, which divides by zero (error 11)\t" + records[2] + "\n" +
                "4\t\tasteroid number (columns 1-5) ' 9E99': Overflow (error 6)\t" + records[3] +
                "\n");
}

// A value no orbit can have is a bad record naming its field: stopped at,
// or skipped into the rejects with --keep-going.
TEST_F(ConvertRunTest, ValuesNoOrbitCanHaveAreBadRecords) {
  std::vector<std::string> records = FiveRecords();
  SetNumber(records[1], 158, 10, "1.5");  // record 2, 4 Vesta: e 1.5
  records[3].replace(109, 2, "13");       // record 4, 153: epoch month 13
  PutDatabase(DatabaseBytes(records));
  const std::string rejects = dir_.path() + "/rejects.txt";
  Result result = Convert({});
  EXPECT_EQ(result.status, 65);
  EXPECT_EQ(Lines(result.err)[0],
            "vantrel: record 2 (4 Vesta): eccentricity 1.5 is not from 0 to below 1 (error 5) "
            "(--keep-going skips such records)");
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm"}));
  result = Convert({"--keep-going", "--rejects", rejects});
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm", "3.elm", "434.elm"}));
  EXPECT_EQ(ReadBytes(rejects),
            "2\t4\teccentricity 1.5 is not from 0 to below 1 (error 5)\t" + records[1] + "\n" +
                "4\t153\tepoch month 13 does not exist (error 5)\t" + records[3] + "\n");
}

TEST_F(ConvertRunTest, ABlankEpochInsideTheFileIsABadRecordNotTheEnd) {
  std::vector<std::string> records = FiveRecords();
  // Offset 105 with length 8 is columns 106 to 113, the epoch field.
  records[1].replace(105, 8, "        ");
  PutDatabase(DatabaseBytes(records));
  Result result = Convert({});
  EXPECT_EQ(result.status, 65);
  EXPECT_EQ(Lines(result.err)[0],
            "vantrel: record 2 (4 Vesta): epoch '        ': the year is 0, so the orbit has no "
            "date (--keep-going skips such records)");
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm"}));
  result = Convert({"--keep-going"});
  EXPECT_EQ(result.status, 2);
  // The records after the blank epoch were converted, so it did not end the reading; 4.elm is
  // missing because record 2 was rejected.
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm", "153.elm", "3.elm", "434.elm"}));
}

TEST_F(ConvertRunTest, AWriteFailureStopsWithStatus74) {
  PutDatabase(DatabaseBytes(FiveRecords()));
  // An ELM file takes one write here, so the third write belongs to record 3.
  faulty_.FailNth(FsCall::kWrite, 3, ENOSPC);
  const Result result = Convert({"--json"});
  EXPECT_EQ(result.status, 74);
  const std::vector<std::string> lines = Lines(result.err);
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[0].rfind("vantrel: ", 0), 0u);
  EXPECT_EQ(lines[0], "vantrel: " + Elm() + "/3.elm (record 3): Disk full (error 61)");
  // No partial 3.elm stays behind, and the files finished before the failure are kept.
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm", "4.elm"}));
  EXPECT_NE(result.out.find("\"status\":74"), std::string::npos);
  EXPECT_NE(result.out.find("\"error\":\""), std::string::npos);
}

// A name of the folder that is no file: the message says what it is; with
// --changed-only and several workers, the files that workers found
// unchanged beyond the stop are not said to be written after it.
TEST_F(ConvertRunTest, ANameThatIsNoFileSaysWhatItIsAndStopsTheRun) {
  PutDatabase(DatabaseBytes(conversion_fixtures::NumberedRecords(300)));
  struct Row {
    const char* what;
    std::vector<std::string> args;
    bool fifo;
    std::string message;
  } rows[] = {
      {"a folder, one worker", {"--jobs", "1"}, false,
       "Path/File access error (error 75): 5.elm is a folder"},
      {"a FIFO, one worker", {"--jobs", "1"}, true,
       "Device I/O error (error 57): 5.elm is a FIFO"},
      {"a folder, four workers, changed only", {"--jobs", "4", "--changed-only"}, false,
       "Path/File access error (error 75): 5.elm is a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(Elm());
    std::filesystem::create_directories(Elm());
    ASSERT_EQ(Convert({"--quiet"}).status, 0);
    std::filesystem::remove(Elm() + "/5.elm");
    if (row.fifo) {
      ASSERT_EQ(::mkfifo((Elm() + "/5.elm").c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(Elm() + "/5.elm");
    }
    std::vector<std::string> args = row.args;
    args.push_back("--json");
    const Result result = Convert(args);
    EXPECT_EQ(result.status, 74);
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0], "vantrel: " + Elm() + "/5.elm (record 5): " + row.message);
    if (row.args.size() == 2) {
      EXPECT_EQ(lines[1].rfind("vantrel: 4 written, 0 skipped", 0), 0u) << lines[1];
      continue;
    }
    // Nothing was written: the four before it and any the workers got to
    // after it held their lines already.
    EXPECT_EQ(lines[1].rfind("vantrel: 0 written, ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find("written after"), std::string::npos) << lines[1];
    EXPECT_NE(result.out.find("\"written\":0,"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"written_after\":0,"), std::string::npos) << result.out;
  }
}

TEST_F(ConvertRunTest, ASignalStopsBetweenTwoFilesWithStatus128PlusIt) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    std::filesystem::remove_all(Elm());
    std::filesystem::create_directories(Elm());
    PutDatabase(DatabaseBytes(FiveRecords()));
    clock_ = SignallingClock();
    clock_.signal_at_ = 2;  // while the second file is stamped
    clock_.signal_ = signal_number;
    const Result result = Convert({"--prune", "--json"});
    SimulateTerminationSignal(0);
    EXPECT_EQ(result.status, 128 + signal_number);
    EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm", "4.elm"}));
    const std::string name = signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_EQ(result.err, "vantrel: 2 written, 0 skipped by filter, 0 rejected, 0 pruned; 2 "
                          "records in 0.0 s; interrupted by " + name +
                          "; not pruned: the run was interrupted\n");
    EXPECT_NE(result.out.find("\"interrupted\":true,\"signal\":\"" + name + "\""),
              std::string::npos);
  }
}

TEST_F(ConvertRunTest, PruneRemovesStaleFilesAfterAWholeRunOnly) {
  PutDatabase(DatabaseBytes(FiveRecords()));
  // A line as this program writes one: the stamp at column 126.
  const std::string elm_line =
      std::string(125, 'x') + "Astorb.data 31-Dec-2026 12:00:00    ";
  for (const char* stale : {"2.elm", "9.ELM"}) WriteBytes(Elm() + "/" + stale, elm_line + "\r\n");
  WriteBytes(Elm() + "/12.ELM", "other\r\n");
  WriteBytes(Elm() + "/notes.elm", elm_line + "\r\n");
  WriteBytes(Elm() + "/12.elm.bak", elm_line + "\r\n");
  ASSERT_EQ(symlink((dir_.path() + "/astorb.dat").c_str(), (Elm() + "/13.elm").c_str()), 0);
  std::filesystem::create_directories(Elm() + "/14.elm");

  Result result = Convert({"--prune", "--dry-run", "--json"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("2 to prune"), std::string::npos) << result.err;
  EXPECT_TRUE(std::filesystem::exists(Elm() + "/2.elm"));

  result = Convert({"--prune", "--json"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Files(Elm()), (std::vector<std::string>{"1.elm", "12.ELM", "12.elm.bak", "13.elm",
                                                     "14.elm", "153.elm", "3.elm", "4.elm",
                                                     "434.elm", "notes.elm"}));
  EXPECT_EQ(result.err,
            "vantrel: 5 written, 0 skipped by filter, 0 rejected, 2 pruned; 5 records in 0.0 s; "
            "left alone: 12.ELM (7 bytes), 13.elm (not a regular file), 14.elm "
            "(a folder)\n");
  EXPECT_NE(result.out.find("\"pruned\":2,\"left_alone\":[\"12.ELM (7 bytes)\",\"13.elm (not a "
                            "regular file)\",\"14.elm (a folder)\"],\"left_alone_count\":3"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(ReadBytes(dir_.path() + "/astorb.dat"), DatabaseBytes(FiveRecords()));
}

TEST_F(ConvertRunTest, PruneStaysItsHandWhenItCannotKnowWhatIsStale) {
  const std::string elm_line =
      std::string(125, 'x') + "Astorb.data 31-Dec-2026 12:00:00    ";
  struct Row {
    const char* what;
    std::vector<std::string> records;
    std::vector<std::string> args;
    const char* note;
  };
  std::vector<std::string> unreadable = FiveRecords();
  unreadable[1].replace(0, 5, " 9E99");
  std::vector<std::string> readable = FiveRecords();
  readable[1] = ZeroAxisLine();
  const std::vector<Row> rows = {
      {"an empty database", {}, {"--prune"}, "; not pruned: no record was converted"},
      {"a reject without a number", unreadable, {"--prune", "--keep-going"},
       "; not pruned: a rejected record's number did not read, so its file is not known"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteBytes(Elm() + "/7.elm", elm_line + "\r\n");
    PutDatabase(DatabaseBytes(row.records));
    const Result result = Convert(row.args);
    EXPECT_TRUE(std::filesystem::exists(Elm() + "/7.elm"));
    EXPECT_NE(result.err.find(row.note), std::string::npos) << result.err;
  }
  // A rejected record whose number reads keeps its old file.
  WriteBytes(Elm() + "/433.elm", elm_line + "\r\n");
  PutDatabase(DatabaseBytes(readable));
  const Result result = Convert({"--prune", "--keep-going"});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(std::filesystem::exists(Elm() + "/433.elm"));
  EXPECT_FALSE(std::filesystem::exists(Elm() + "/7.elm"));
}

TEST_F(ConvertRunTest, QuietLeavesStandardErrorEmptyJsonGoesToStandardOutputAlone) {
  PutDatabase(DatabaseBytes(FiveRecords()));
  Result result = Convert({"--quiet"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  result = Convert({"--quiet", "--json"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Lines(result.out).size(), 1u);
  EXPECT_EQ(result.out.rfind("{\"status\":0,\"records\":5,", 0), 0u) << result.out;
  // A run that does not end well is never quiet: the message and the
  // summary, rejects included.
  result = Convert({"--quiet", "--records", "1", "--database", dir_.path() + "/x"}, true);
  EXPECT_EQ(result.status, 64);  // no --output and no settings file
  EXPECT_EQ(Lines(result.err).size(), 2u) << result.err;
  std::vector<std::string> records = FiveRecords();
  records[2] = ZeroAxisLine();
  PutDatabase(DatabaseBytes(records));
  result = Convert({"--quiet", "--keep-going"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "vantrel: 4 written, 0 skipped by filter, 1 rejected, 0 pruned; 5 records "
                        "in 0.0 s\n");
}

TEST_F(ConvertRunTest, ProgressOnATerminalIsOneLineRedrawnOnAClock) {
  PutDatabase(DatabaseBytes(conversion_fixtures::NumberedRecords(40)));
  smart_ = true;
  Result result = Convert({});
  EXPECT_EQ(result.status, 0);
  // Every reading of the seconds is 1 ms later, one reading per record:
  // one drawing every 200 records at most, so here the first only, and
  // before a second of work it gives no rate and no time left.
  const std::string first = "\rvantrel: 1 of 40 records (2%)\x1b[K";
  EXPECT_EQ(result.err.rfind(first, 0), 0u) << result.err;
  EXPECT_EQ(result.err.substr(first.size()),
            "\r\x1b[Kvantrel: 40 written, 0 skipped by filter, 0 rejected, 0 pruned; 40 records "
            "in 0.0 s\n");
  result = Convert({"--progress=never"});
  EXPECT_EQ(result.err.find('\r'), std::string::npos);
  smart_ = false;
  result = Convert({"--progress=always"});
  EXPECT_EQ(result.err.rfind("vantrel: 1 of 40 records (2%)\nvantrel: 40 written", 0), 0u)
      << result.err;
  result = Convert({});
  EXPECT_EQ(Lines(result.err).size(), 1u);
}

// After a second of work the progress gives the pace and the time left,
// and so does the summary: here each reading of the clock is a tenth of a
// second later, counted exactly in microseconds, so that a redraw comes
// on the reading that completes a second.
TEST_F(ConvertRunTest, TheRateAndTimeLeftComeAfterASecondOfWork) {
  PutDatabase(DatabaseBytes(conversion_fixtures::NumberedRecords(40)));
  seconds_per_reading_ = 0.1;
  const Result result = Convert({"--progress=always"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "vantrel: 1 of 40 records (2%)\n"
            "vantrel: 11 of 40 records (27%), 10 files/s, 0:03 left\n"
            "vantrel: 22 of 40 records (55%), 10 files/s, 0:02 left\n"
            "vantrel: 32 of 40 records (80%), 10 files/s, 0:01 left\n"
            "vantrel: 40 written, 0 skipped by filter, 0 rejected, 0 pruned; 40 records in 4.2 s "
            "(10 files/s)\n");
}

}  // namespace
