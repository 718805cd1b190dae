// Fixtures shared by the conversion tests: a temporary directory, small
// databases written byte for byte, the real published records of
// tests/data/astorb-real-lines.txt, and record fields made from text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/database.h"
#include "support/temp_drive.h"

namespace conversion_fixtures {

class TempDir {
 public:
  const std::string& path() const { return dir_.Path(); }
  std::string operator/(const std::string& name) const { return dir_.HostPath(name); }

 private:
  ScopedTempDir dir_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real records, '#' notes skipped, line ends removed.
inline const std::vector<std::string>& RealLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> found;
    const char* dir = std::getenv("VANTREL_TEST_DATA");
    // ctest passes the data folder; run by hand, it lies beside this file.
    const std::string data =
        dir ? std::string(dir)
            : (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string();
    const std::string path = data + "/astorb-real-lines.txt";
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      found.push_back(line);
    }
    return found;
  }();
  return lines;
}

// A record's bytes as the reader leaves them, its layout from its length.
inline RecordBuffer BufferOf(const std::string& line) {
  RecordBuffer buffer;
  buffer.layout = line.size() == 267 ? RecordLayout::kCurrent : RecordLayout::kOriginal;
  std::copy(line.begin(), line.end(), buffer.bytes.begin());
  return buffer;
}

// The first real record of `length` characters whose text holds `key` (the
// name with its column, e.g. "20461 Dioretsa"), or "" with a failure.
inline std::string RealLine(const std::string& key, std::size_t length,
                            const std::string& also = "") {
  for (const std::string& line : RealLines()) {
    if (line.size() == length && line.find(key) != std::string::npos &&
        line.find(also) != std::string::npos) {
      return line;
    }
  }
  ADD_FAILURE() << "no real record " << key << " of length " << length;
  return std::string(length, ' ');
}

// The same record in the original 266-character layout: the current
// layout only added a sixth number column in front (for numbers below
// 100000 and angles and axes that do not abut, the rest matches).
inline std::string OriginalFromCurrent(const std::string& current) {
  return current.substr(1);
}

// Records joined with a line end: the bytes of a database file.
inline std::string DatabaseBytes(const std::vector<std::string>& records,
                            const std::string& line_end = "\n") {
  std::string bytes;
  for (const std::string& record : records) bytes += record + line_end;
  return bytes;
}

// A text field of width N holding `text`, blank-filled (cut when longer).
template <std::size_t N>
FieldText<N> Text(const std::string& text) {
  FieldText<N> field;
  field.chars.fill(' ');
  std::memcpy(field.chars.data(), text.data(), std::min(text.size(), N));
  return field;
}

}  // namespace conversion_fixtures
