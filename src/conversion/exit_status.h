// Exit statuses of the commands (`vantrel convert`, `vantrel update`, a
// usage error): the BSD sysexits values where one fits, so that cron
// wrappers read them as they read other tools'.
#pragma once

inline constexpr int kExitDone = 0;
// A name or number asked for matched no record, as the interactive search
// that finds nothing.
inline constexpr int kExitNotFound = 1;
// The run went to its end, but --keep-going skipped records that could not
// be converted.
inline constexpr int kExitRejected = 2;
inline constexpr int kExitUsage = 64;         // EX_USAGE
inline constexpr int kExitBadData = 65;       // EX_DATAERR: malformed database, bad record
inline constexpr int kExitNoInput = 66;       // EX_NOINPUT: database missing or unreadable
inline constexpr int kExitSoftware = 70;      // EX_SOFTWARE: a failure nothing explains
inline constexpr int kExitCannotCreate = 73;  // EX_CANTCREAT: the output folder
inline constexpr int kExitIoError = 74;       // EX_IOERR: writing failed
// EX_TEMPFAIL: a later try may work (another run writing the ELM folder;
// for an update also the network).
inline constexpr int kExitTryLater = 75;
// 128 + n after signal n, as a shell reports a command it stopped.
inline constexpr int kExitSignalBase = 128;
