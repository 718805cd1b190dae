// --help and --version, the only options; the interactive program itself takes
// no arguments, so anything else is left for it to ignore.
#include "shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef VANTREL_VERSION
#error "VANTREL_VERSION must be defined by the build (the CMake project version)"
#endif

namespace {

// The release name on the title line; the number in brackets is the build's.
constexpr std::string_view kVersionText = "vantrel 3d (" VANTREL_VERSION ")\n";

constexpr std::string_view kHelpText =
    "Usage: vantrel [--help | --version]\n"
    "\n"
    "Converts asteroid orbits from ASTORB.DAT, the asteroid orbit database of\n"
    "Lowell Observatory, into ELM files, one 161-column line per asteroid. Started\n"
    "without options it runs interactively at the console: it asks where\n"
    "ASTORB.DAT lies and where the ELM files go, then converts one asteroid by\n"
    "name or record number, or a block of records.\n"
    "\n"
    "Options:\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "Other arguments are ignored and the program starts as usual.\n"
    "\n"
    "Environment:\n"
    "  VANTREL_DRIVE_A ... VANTREL_DRIVE_Z\n"
    "               host folder of each drive letter. Drive C is $HOME when\n"
    "               VANTREL_DRIVE_C is unset; other letters are no drive unless\n"
    "               set; a set but empty variable means no such drive. A path\n"
    "               typed as /host/folder is used as it stands.\n"
    "  LC_ALL, LC_NUMERIC, LC_TIME, LANG\n"
    "               the locale: its decimal separator is written in the ELM\n"
    "               numbers, its time separator in the conversion stamp.\n"
    "\n"
    "Files:\n"
    "  C:\\Quimbel.ini  the two remembered folders, at the root of drive C\n"
    "\n"
    "ASTORB.DAT: https://asteroid.lowell.edu/astorb (gunzip astorb.dat.gz).\n"
    "Full documentation: man vantrel\n";

// Exit status 1 when the text could not be written (a closed pipe, a full
// disk): a shell script asking for the version must not take silence for it.
int WriteAndReport(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  std::fprintf(stderr, "vantrel: write error: %s\n", std::strerror(error));
  return 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--help") return WriteAndReport(kHelpText);
  if (option == "--version") return WriteAndReport(kVersionText);
  return std::nullopt;
}
