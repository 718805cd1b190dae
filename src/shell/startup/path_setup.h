// Directory set-up: confirm or change AstorbDir and ElmDir, prove each usable
// (the database's folder there and readable, the ELM folder taking a probe
// file), and keep both in the two-line settings file on drive C.
#pragma once

#include <string_view>

#include "shell/startup/program.h"

// The settings file, AstorbDir and ElmDir one per line (CR LF) as typed,
// lies where the drive map says (DriveMap::SettingsFile); it is read and
// written in kSetUpSlot (program.h).

// Makes the DirectoryHandler active and returns only when both directories
// have passed their probes and the settings file is written; the current
// drive is then ElmDir's. Failed probes come back through the handler
// ("NO SUCH DRIVE", "NO SUCH PATH") and ask again; other failures stop.
void PathSetup(Program& program);
