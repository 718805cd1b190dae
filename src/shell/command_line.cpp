#include "shell/command_line.h"

std::optional<int> AnswerCommandLine(int, char**) { return std::nullopt; }
