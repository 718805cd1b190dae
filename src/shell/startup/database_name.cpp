/*
 * Joins the folder and the two candidate names, then tests them through Files, the plain one
 * first. An empty result means that neither was found, and DatabaseToOpen turns it back into the
 * plain name.
 */
#include "shell/startup/database_name.h"

#include "shell/files/files.h"
#include "textconv/text_ops.h"

std::string DatabaseName(std::string_view astorb_dir) {
  return Concatenate(Concatenate(astorb_dir, "\\"), "astorb.dat");
}

std::string CompressedDatabaseName(std::string_view astorb_dir) {
  return Concatenate(DatabaseName(astorb_dir), ".gz");
}

std::string FindDatabase(Files& files, std::string_view astorb_dir) {
  std::string name = DatabaseName(astorb_dir);
  // The lookup only tests presence: the joined name is returned, not the one found.
  if (!files.LookUpFile(name).empty()) return name;
  name = CompressedDatabaseName(astorb_dir);
  if (!files.LookUpFile(name).empty()) return name;
  return "";
}

std::string DatabaseToOpen(Files& files, std::string_view astorb_dir) {
  std::string name = FindDatabase(files, astorb_dir);
  return name.empty() ? DatabaseName(astorb_dir) : name;
}
