// The banner: the program's title and credit lines, printed by the intro,
// set-up, the main menu and block mode alike.
#pragma once

#include <string_view>

#include "shell/startup/program.h"

// The banner's two lines, kept here only.
inline constexpr std::string_view kTitleLine = "Vantrel Version 3d";
inline constexpr std::string_view kCreditLine =
    "Asteroid elements for planetarium programs - Vantrel project, December 2026";

// Title, empty line, credit, empty line, each a printed line, at the cursor
// (no clearing, no cursor move).
void Banner(Program& program);
