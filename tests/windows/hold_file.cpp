// A Windows program that holds a file open as another program would (a
// planetarium program reading an ELM file), for the file-in-use tests.
//   hold_file PATH none|read|readwrite READY RELEASE
// Opens PATH for reading, sharing nothing, reading, or reading and writing
// (never deleting or renaming), creates the file
// READY, then keeps PATH open until the file RELEASE appears (a minute at
// most). Exits 1 when PATH cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: hold_file PATH none|read|readwrite READY RELEASE\n");
    return 2;
  }
  DWORD share = 0;
  if (std::strcmp(argv[2], "read") == 0) share = FILE_SHARE_READ;
  if (std::strcmp(argv[2], "readwrite") == 0) share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE held = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  const HANDLE ready = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(ready);
  for (int waited = 0; waited < 60000; waited += 20) {
    if (GetFileAttributesA(argv[4]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(20);
  }
  CloseHandle(held);
  return 0;
}
