// The folders of a convert run, from the options or the settings file.
#include "conversion/convert_folders.h"

#include "conversion/convert_messages.h"
#include "conversion/exit_status.h"
#include "shell/files/files.h"
#include "shell/startup/database_name.h"
#include "shell/startup/process_host.h"
#include "shell/startup/program.h"
#include "textconv/error_code.h"

namespace {

// Where the interactive set-up keeps its folders on this host.
const std::string& SettingsFile(Files& files) { return files.Drives().SettingsFile(); }

std::string SettingsHostPath(Files& files) {
  try {
    return files.HostPath(SettingsFile(files));
  } catch (const RaisedError&) {
    return "";
  }
}

}  // namespace

std::string CommandLineHostPath(const std::string& path, const ConvertSeams& seams) {
  return CommandLinePath(path, seams.current_directory, seams.drives);
}

ConvertFolders ResolveConvertFolders(const ConvertOptions& options, const ConvertSeams& seams,
                                     Files& files) {
  ConvertFolders folders;
  if (options.database) {
    folders.database =
        *options.database == "-" ? "-" : CommandLineHostPath(*options.database, seams);
  }
  if (options.output) {
    folders.elm_host = CommandLineHostPath(*options.output, seams);
    folders.elm_dir = folders.elm_host;
  }
  if (options.database && options.output) return folders;

  // What the interactive set-up kept; its folders passed their probes
  // when they were written.
  std::string astorb_dir, elm_dir;
  const std::string settings_host = SettingsHostPath(files);
  try {
    if (files.LookUpFile(SettingsFile(files)).empty()) Raise(ErrorCode::kFileNotFound);
  } catch (const RaisedError&) {
    const char* missing = options.database ? "--output"
                          : options.output ? "--database"
                                           : "--database and --output";
    throw CommandStop{"no " + std::string(missing) + " given, and no settings file " +
                          SettingsFile(files) +
                          (settings_host.empty() ? "" : " (" + settings_host + ")") +
                          " to take the folders from (see vantrel convert --help)",
                      kExitUsage};
  }
  try {
    files.OpenForReading(SettingsFile(files), kSetUpSlot);
    astorb_dir = files.ReadValue(kSetUpSlot);
    elm_dir = files.ReadValue(kSetUpSlot);
    files.CloseSlot(kSetUpSlot);
  } catch (const RaisedError& failure) {
    throw CommandStop{FailureText(settings_host + ": the settings file", failure), kExitNoInput};
  }
  // The interactive program selects each folder's drive in this order,
  // so a folder without a letter lies on ElmDir's drive.
  try {
    files.SelectDrive(astorb_dir);
    files.SelectDrive(elm_dir);
  } catch (const RaisedError& failure) {
    throw CommandStop{
        FailureText("the settings file's folders " + astorb_dir + " and " + elm_dir, failure),
        kExitNoInput};
  }
  if (!options.database) {
    // ASTORB.DAT, else ASTORB.DAT.GZ, in any case, as the menu finds it.
    try {
      folders.database = files.HostPath(DatabaseToOpen(files, astorb_dir));
    } catch (const RaisedError& failure) {
      // A folder too long to join names itself.
      std::string name = astorb_dir;
      try {
        name = DatabaseName(astorb_dir);
      } catch (const RaisedError&) {
      }
      throw CommandStop{FailureText(name, failure), kExitNoInput};
    }
  }
  if (!options.output) {
    try {
      folders.elm_dir = elm_dir;
      folders.elm_host = files.HostPath(elm_dir);
    } catch (const RaisedError& failure) {
      throw CommandStop{FailureText(elm_dir, failure), kExitCannotCreate};
    }
  }
  return folders;
}
