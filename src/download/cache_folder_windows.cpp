// The user's cache folder on Windows: the program's folder in the local
// application data, beside its settings file.
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "download/cache_folder.h"
#include "shell/base/code_page_windows.h"

std::optional<std::string> HostCacheFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') return std::nullopt;
  std::optional<std::string> folder = Cp850FromUtf16(std::wstring_view(local));
  if (!folder) return std::nullopt;
  std::replace(folder->begin(), folder->end(), '\\', '/');
  while (!folder->empty() && folder->back() == '/') folder->pop_back();
  return *folder + "/Vantrel";
}
