// Room for a run's new files, looked at before the first write: a database
// whose files would fill the disk is refused, not converted until the disk
// is full. A file that is there already is rewritten in place and takes no
// new room.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/convert_plan.h"
#include "conversion/convert_selection.h"

// What a file system has for the new files, and what they need: a block
// of the file system and an entry of the folder each.
struct RoomFigures {
  std::uint64_t new_files = 0;
  std::uint64_t bytes_needed = 0;
  std::uint64_t bytes_free = 0;
  std::uint64_t inodes_free = 0;
  bool inodes_known = false;
  bool Fits() const {
    return bytes_needed <= bytes_free && (!inodes_known || new_files <= inodes_free);
  }
};

// `files` new files on a file system with `space`.
//   4096-byte blocks, 10 files -> 10 x (4096 + 64) bytes needed
RoomFigures RoomFor(std::uint64_t files, const SpaceInfo& space);

// "/srv/elm: 300000 new files need 1.2 GB and 300000 inodes; its file
// system has 256 kB and 10000 inodes free".
std::string NoRoomText(const std::string& folder, const RoomFigures& figures);

// Throws CommandStop (73) when the new files of the run do not fit the
// free space and free inodes of the folder's file system (of the nearest
// folder above it that is there, for one --mkdir makes), naming what they
// need and what there is. Only where the database says how many records
// it holds (a file, not a stream) and the run writes (not a dry run).
// First every record the run reads is taken for a new file; only when
// that does not fit is the folder listed once and the database read once
// more, so that only the files of selected records that are not there yet
// count, each name once. A folder whose file system cannot be looked at is
// left to the writes, which report what fails.
void CheckRoomForNewFiles(const ConvertPlan& plan, const ConvertOptions& options,
                          FileSystem& fs, const RecordSelection& selection);
