// A command line parsed as main() hands it over, from its words.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

// `args` as argv, the program's name first and a null pointer after the
// last, as main() gets them: Parsed({"vantrel", "convert", "--output", "e"}).
inline CommandLine Parsed(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}
