// Whole texts to the standard streams, for the commands that write plain
// lines there (help, version, messages, summaries) rather than a screen.
#pragma once

#include <cstdio>
#include <string_view>

// Writes `text` to `stream` and flushes it; false (with errno set) when it
// could not be written whole: a closed pipe, a full disk.
bool WriteWholeText(std::FILE* stream, std::string_view text);

// WriteWholeText to standard output, for a status that does not take
// silence for an answer.
bool WriteStandardOutput(std::string_view text);
// WriteWholeText to standard error; a standard error that cannot be written
// changes nothing about the run or its status.
void WriteStandardError(std::string_view text);
