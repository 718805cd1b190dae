// Greedy filling: each word goes on the current line while it fits.
#include "textconv/word_wrap.h"

#include <algorithm>

namespace {

bool EveryLineFits(std::string_view text, std::size_t width) {
  for (std::size_t start = 0; start < text.size();) {
    // On the last line find gives npos, which min turns into the text's size.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > width) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string FillParagraph(std::string_view text, std::size_t width) {
  if (EveryLineFits(text, width)) return std::string(text);
  std::string filled, line;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    // The 1 is the blank before the word: at width 5, "ab" takes "cd" (2 + 1 + 2 = 5), and "ef"
    // would make 8. An empty line is not flushed, so an overlong word brings no blank line.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      filled += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  return filled + line;
}
