// The ways an ELM file reaches the disk give the same bytes: a block run
// into an empty folder (files created directly), over an earlier run's
// files (same size, rewritten in place) and into a folder of every kind of
// leftover (other sizes, another case, empty, missing) writes exactly what
// the standard form (a temporary name renamed over the old file) writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "conversion/block_mode.h"
#include "conversion/conversion_harness.h"

namespace {

using namespace conversion_fixtures;

const std::vector<std::string> kNames = {"1.elm", "153.elm", "3.elm", "4.elm", "434.elm"};

// Every file already there with another size: each one goes through a
// temporary name and a rename. The other folders are compared with this.
std::vector<std::string> ReferenceFiles() {
  ConversionRun run;
  run.PutDatabase(DatabaseBytes(FiveRecords()));
  for (const std::string& name : kNames) WriteBytes(run.Elm() + "/" + name, "older and shorter");
  run.Start(BlockMode, "1\r5\r");
  EXPECT_EQ(run.ElmFiles(), kNames);
  std::vector<std::string> files;
  for (const std::string& name : kNames) files.push_back(run.ElmFile(name));
  return files;
}

TEST(ElmWritePaths, EveryFolderStateGivesTheBytesOfTheStandardForm) {
  const std::vector<std::string> reference = ReferenceFiles();
  ASSERT_EQ(reference.size(), kNames.size());
  EXPECT_EQ(reference[0], WorkedCeresFile());
  for (const std::string& file : reference) EXPECT_EQ(file.size(), 163u);

  // 163 bytes that are not the new content: what a month-old run left.
  const std::string same_size_old(163, 'o');
  struct Row {
    const char* name;
    std::function<void(const std::string& elm)> prepare;
    std::vector<std::string> names;  // what the folder holds afterwards
  } rows[] = {
      {"fresh: an empty folder", [](const std::string&) {}, kNames},
      {"rerun: every file there with the same size",
       [&](const std::string& elm) {
         for (const std::string& name : kNames) WriteBytes(elm + "/" + name, same_size_old);
       },
       kNames},
      {"mixed: same size, longer, empty, another case, missing, a stranger",
       [&](const std::string& elm) {
         WriteBytes(elm + "/1.elm", same_size_old);
         WriteBytes(elm + "/3.elm", std::string(400, 'L'));
         WriteBytes(elm + "/434.elm", "");
         WriteBytes(elm + "/153.ELM", same_size_old);
         WriteBytes(elm + "/notes.txt", "kept");
         // 4.elm is missing.
       },
       {"1.elm", "153.ELM", "3.elm", "4.elm", "434.elm", "notes.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun run;
    run.PutDatabase(DatabaseBytes(FiveRecords()));
    row.prepare(run.Elm());
    const RunResult result = run.Start(BlockMode, "1\r5\r");
    EXPECT_FALSE(result.status) << result.transcript;  // returned: no stop, no failure
    // No temporary file is left beside them.
    ASSERT_EQ(run.ElmFiles(), row.names);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      // A file found in another case keeps its name and gets the content.
      const std::string on_disk = kNames[i] == "153.elm" && row.names[1] == "153.ELM"
                                      ? "153.ELM"
                                      : kNames[i];
      SCOPED_TRACE(on_disk);
      EXPECT_EQ(run.ElmFile(on_disk), reference[i]);
    }
    if (row.names.back() == "notes.txt") {
      EXPECT_EQ(run.ElmFile("notes.txt"), "kept");
    }
  }
}

// A second run over the first run's files (the monthly update) rewrites
// them in place and ends with the same bytes, file for file.
TEST(ElmWritePaths, RerunOverItsOwnFilesKeepsTheirBytes) {
  ConversionRun run;
  run.PutDatabase(DatabaseBytes(CurrentLayout(FiveRecords())));
  run.Start(BlockMode, "1\r5\r");
  ASSERT_EQ(run.ElmFiles(), kNames);
  std::vector<std::string> first;
  for (const std::string& name : kNames) first.push_back(run.ElmFile(name));
  run.Start(BlockMode, "1\r5\r");
  ASSERT_EQ(run.ElmFiles(), kNames);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(run.ElmFile(kNames[i]), first[i]);
  }
  EXPECT_EQ(first[0], WorkedCeresFile());
}

}  // namespace
