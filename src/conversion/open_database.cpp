#include "conversion/open_database.h"

#include "shell/startup/database_name.h"

std::unique_ptr<Database> OpenDatabase(Program& program) {
  // Gone since the start-up check: opening the plain name says how.
  return OpenDatabaseAt(program.files, DatabaseToOpen(program.files, program.AstorbDir));
}
