// The standard streams through stdio, flushed after each text so that a
// line stands whole between the writes of other processes.
#include "shell/console/standard_output.h"

bool WriteWholeText(std::FILE* stream, std::string_view text) {
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream);
  return std::fflush(stream) == 0 && written == text.size() && !std::ferror(stream);
}

bool WriteStandardOutput(std::string_view text) { return WriteWholeText(stdout, text); }

void WriteStandardError(std::string_view text) { (void)WriteWholeText(stderr, text); }
