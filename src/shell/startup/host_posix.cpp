// The POSIX host: drives from the environment, the manual page.
#include "shell/startup/host.h"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

DriveMap HostDrives() { return DriveMap::FromEnvironment(environ); }

std::optional<std::vector<std::string>> ProgramArguments(int argc, char** argv) {
  // argv[argc] is the null pointer, so the range stops just before it; with argc 0 the vector is
  // empty. Each string is copied byte for byte, and nullopt is never returned here.
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {}

// HostHelp spells this path out again under "Files:", so the two have to change together.
std::string_view HostSettingsFileName() { return "C:\\Quimbel.ini"; }

std::string_view HostConvertLocaleNote() {
  return "The ELM numbers take the locale's decimal separator, as the interactive\n"
         "program writes them: under de_DE.UTF-8 an epoch reads 2451214,5. For points\n"
         "whatever the locale (cron runs a job in the system's), start it as\n"
         "LC_ALL=C vantrel convert ...\n";
}

// Adjacent literals join into one string, so each line needs its own "\n". The view stays valid
// for the whole run, as literals have static storage.
std::string_view HostHelp() {
  return "Environment:\n"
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
         "ASTORB.DAT: https://asteroid.lowell.edu/astorb\n"
         "Full documentation: man vantrel\n";
}
