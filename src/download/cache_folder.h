// Where `vantrel update` keeps its copy when --cache does not say: the
// user's cache folder of the platform.
#pragma once

#include <optional>
#include <string>

// POSIX: $XDG_CACHE_HOME/vantrel when that is an absolute path, else
// $HOME/.cache/vantrel. Windows: %LOCALAPPDATA%/Vantrel. Nothing when the
// variables give no folder.
std::optional<std::string> HostCacheFolder();
