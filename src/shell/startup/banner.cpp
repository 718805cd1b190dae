/*
 * Prints four lines through the program's console, each text followed by an empty one.
 */
#include "shell/startup/banner.h"

#include "shell/console/console.h"

void Banner(Program& program) {
  Console& console = program.console;
  console.PrintLine(kTitleLine);
  console.PrintLine();
  console.PrintLine(kCreditLine);
  console.PrintLine();
}
