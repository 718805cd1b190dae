// A count shown once per record: its console text carried on digit by
// digit, so that a scan of a million records formats no number for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What Console::PrintNumber prints for the count as a single: its console
// number text and one blank (" 7 ", " 1500000 ", " 1E+07 "). Starts at 0.
//   0 -> " 0 "; Next -> " 1 "; ... " 9 " -> " 10 "; " 9999999 " -> " 1E+07 ".
class ConsoleCountText {
 public:
  ConsoleCountText();

  // The count plus one, and its text.
  void Next();
  std::int32_t Count() const { return count_; }
  std::string_view Text() const { return text_; }

 private:
  std::int32_t count_ = 0;
  std::string text_;
};
