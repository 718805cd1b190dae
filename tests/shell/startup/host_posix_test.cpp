// The POSIX host: the drives from the environment, the help about them.
#include "shell/startup/host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PosixHost, HelpNamesHomeTheSettingsFileAndTheManualPage) {
  const std::string help(HostHelp());
  for (const char* part : {"Environment:\n", "Drive C is $HOME when", "A path\n",
                           "C:\\Quimbel.ini  the two remembered folders, at the root of drive C",
                           "Full documentation: man vantrel\n"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(help.find(part), std::string::npos);
  }
  EXPECT_EQ(HostSettingsFileName(), "C:\\Quimbel.ini");
}

}  // namespace
