// The database of the interactive screens: the one in AstorbDir, found by
// the rule that start-up checked. The reader itself (database.h) takes only
// the files and a name, so that the command line opens it without a
// Program.
#pragma once

#include <memory>

#include "conversion/database.h"
#include "shell/startup/program.h"

// The database in AstorbDir (FindDatabase: ASTORB.DAT, else ASTORB.DAT.GZ),
// opened for reading only (never created): when neither is there, raises
// 53 naming the plain file (76 for a missing directory), other failures
// their errno's code.
std::unique_ptr<Database> OpenDatabase(Program& program);
