// The interactive screens' database: the plain file in AstorbDir in any
// letter case, else the gzip file, else 53 naming the plain file.
#include "conversion/open_database.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion_harness.h"
#include "textconv/error_code.h"

namespace {

using conversion_fixtures::ConversionRun;
using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::FiveRecords;
using conversion_fixtures::WriteBytes;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(OpenDatabase, ThePlainFileElseTheGzipFileInAstorbDir) {
  struct Row {
    const char* name;
    std::vector<std::string> files;  // put in AstorbDir
    std::string opened;              // "" when none is
  } rows[] = {
      {"the plain file", {"astorb.dat"}, "astorb.dat"},
      {"in another case", {"Astorb.Dat"}, "Astorb.Dat"},
      {"the plain file before the gzip file", {"ASTORB.DAT.GZ", "astorb.dat"}, "astorb.dat"},
      {"the gzip file alone", {"Astorb.Dat.Gz"}, "Astorb.Dat.Gz"},
      {"neither", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun run;
    const std::string data = run.C() + "/data";
    std::filesystem::create_directories(data);
    // The reader tells gzip from the first bytes: plain records under the
    // gzip name read as what they are, and say which name was opened.
    for (const std::string& name : row.files) {
      WriteBytes(data + "/" + name, DatabaseBytes(FiveRecords()));
    }
    std::string opened;
    RaisedError failure{ErrorCode::kNone, ""};
    run.Start(
        [&](Program& program) {
          try {
            opened = OpenDatabase(program)->Name();
          } catch (const RaisedError& raised) {
            failure = raised;
          }
        },
        "");
    if (row.opened.empty()) {
      EXPECT_EQ(failure.code, ErrorCode::kFileNotFound);
      EXPECT_EQ(ShownDetail(failure), data + "/astorb.dat");
      EXPECT_FALSE(std::filesystem::exists(data + "/astorb.dat")) << "the open created the file";
    } else {
      EXPECT_EQ(failure.code, ErrorCode::kNone) << ShownDetail(failure);
      // In the case of the name typed where the file system ignores case.
      EXPECT_EQ(Lower(opened), Lower(data + "/" + row.opened));
    }
  }
}

}  // namespace
