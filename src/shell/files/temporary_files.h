// The names of the temporary files a whole-file replacement writes before
// it renames them over their target: ".vantrel-<process>-<n>.tmp". A dot
// name, so that wildcards never see it; the writer's process number, so
// that a later run can tell the leftovers of a killed run from the files a
// run still writes.
#pragma once

#include <string>
#include <string_view>

#include "shell/files/file_system.h"

std::string TemporaryFileName(ProcessNumber process, unsigned number);

// The process number in a name of exactly that form ("." "vantrel-",
// digits, "-", digits, ".tmp"); 0 for any other name.
ProcessNumber TemporaryFileWriter(std::string_view name);
