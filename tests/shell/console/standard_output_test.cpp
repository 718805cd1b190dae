// Whole texts to a stream: written and flushed, or reported as failed so
// that a status never takes silence for an answer.
#include "shell/console/standard_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// One per test: CTest runs the tests of a file side by side.
std::filesystem::path TemporaryName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::temp_directory_path() /
         (std::string("standard_output_test_") + test->name() + ".txt");
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(WriteWholeText, WritesAndFlushesTheWholeText) {
  const std::filesystem::path path = TemporaryName();
  std::FILE* stream = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(WriteWholeText(stream, "vantrel 3d\n"));
  EXPECT_TRUE(WriteWholeText(stream, std::string(70000, 'x')));  // beyond any stdio buffer
  EXPECT_TRUE(WriteWholeText(stream, ""));
  // Flushed: on disk before the stream is closed.
  EXPECT_EQ(Contents(path), "vantrel 3d\n" + std::string(70000, 'x'));
  std::fclose(stream);
  std::filesystem::remove(path);
}

TEST(WriteWholeText, AStreamThatTakesNothingIsAFailure) {
  const std::filesystem::path path = TemporaryName();
  std::ofstream(path) << "kept";
  std::FILE* stream = std::fopen(path.string().c_str(), "rb");  // cannot be written
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(WriteWholeText(stream, "vantrel 3d\n"));
  std::fclose(stream);
  EXPECT_EQ(Contents(path), "kept");
  std::filesystem::remove(path);
}

}  // namespace
