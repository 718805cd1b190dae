// The main menu: single-asteroid mode and the way into block mode.
#pragma once

#include "shell/startup/program.h"

// Makes the ConversionHandler active and runs the menu until "*" or until
// block mode returns.
void MainMenu(Program& program);
