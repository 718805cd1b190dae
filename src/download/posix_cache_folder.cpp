// The user's cache folder as the XDG base directory rules name it: a
// relative $XDG_CACHE_HOME is to be ignored.
#include <cstdlib>
#include <string_view>

#include "download/cache_folder.h"

std::optional<std::string> HostCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/vantrel";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/vantrel";
  return std::nullopt;
}
