#include "conversion/main_menu.h"

#include "shell/console.h"
#include "shell/program_end.h"

// Placeholder until the menu exists: say so plainly and end.
void MainMenu(Program& program) {
  program.console.PrintLine("The main menu is not built yet.");
  throw ProgramEnd{1};
}
