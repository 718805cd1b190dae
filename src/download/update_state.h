// The cache folder's state file, astorb.state: what the server said of the
// kept copy, the folders converted from it whole, and what it said of the
// download the .part file holds. One "name value" line each; a line this
// version cannot read is left out, never an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "download/converted_folder.h"

struct UpdateState {
  std::string url, etag, last_modified;  // the URL without its password
  std::int64_t length = -1;  // of the kept copy; -1 unknown
  std::vector<ConvertedFolder> converted;  // one record per folder
  std::string part_url, part_etag, part_last_modified;
  bool operator==(const UpdateState&) const = default;
};

std::string StateText(const UpdateState& state);
// Whatever `text` holds: a damaged or older state reads as what of it can
// be read ("length x" as -1, a converted folder of the older form as none).
UpdateState ParseState(std::string_view text);
