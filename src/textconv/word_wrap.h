// Filling one paragraph of words into lines of a given width, for help
// texts that hold a name of the host's whose length varies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` as it stands when every line fits `width` columns; otherwise its
// words (split at blanks and line breaks) filled again into lines of at
// most `width`, a word longer than that alone on its line. No line break
// after the last line.
//   ("ab cd\nef", 5) -> "ab cd\nef"
//   ("ab cd ef", 5) -> "ab cd\nef"
//   ("ab\ncdefgh ij", 5) -> "ab\ncdefgh\nij"
std::string FillParagraph(std::string_view text, std::size_t width);
