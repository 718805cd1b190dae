// The database's name in AstorbDir: ASTORB.DAT as the converter reads it, or
// the gzip file that the publisher ships, used when the plain one is not
// there.
#pragma once

#include <string>
#include <string_view>

class Files;

// AstorbDir + "\" + "astorb.dat", joined as it stands: a trailing backslash
// in AstorbDir is kept. Raises 5 when the name would pass the 32767
// characters of a text, as every joined text does.
std::string DatabaseName(std::string_view astorb_dir);

// The same name with ".gz".
std::string CompressedDatabaseName(std::string_view astorb_dir);

// The name of the database in AstorbDir: the plain file when it is there
// (any case), else the gzip file (any case), else "". Raises what
// LookUpFile raises (68, 71, 64) and 5 as above.
std::string FindDatabase(Files& files, std::string_view astorb_dir);

// The name to open the database by: FindDatabase's, or the plain name when
// neither file is there, so that opening it says how it is missing.
std::string DatabaseToOpen(Files& files, std::string_view astorb_dir);
