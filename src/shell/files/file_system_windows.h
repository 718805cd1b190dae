// The FileSystem of Windows, beside the HostFileSystem it implements
// (file_system.h): what its tests look at on their own.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The POSIX errno a Win32 error stands for in the file layer: a full disk
// ENOSPC, access refused EACCES, a write-protected disk EROFS, a missing
// file or folder ENOENT, a drive without its medium ENOMEDIUM, a file that
// another program holds open (a sharing or lock violation) ETXTBSY, a name
// Windows cannot hold EILSEQ; EIO for anything it does not know.
int ErrnoFromWin32(DWORD error);

// The name Windows is given for one of the program's host paths (code page
// 850, '/' or '\' between the names): UTF-16 with '\', and the long-path
// prefix "\\?\" for a full path that would be too long without it.
// "C:/elm/433.elm" -> L"C:\elm\433.elm"; "//?/C:/x" -> L"\\?\C:\x".
std::wstring WindowsPath(std::string_view path);

// The program's host path for a name Windows gives back: code page 850,
// '/' between the names, a full path starting with '/' (the long-path form,
// "//?/C:/..."), so that the file layer takes it as absolute. nullopt when
// a character is not in the code page.
std::optional<std::string> ProgramPath(std::wstring_view windows_path);
