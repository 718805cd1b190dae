// Frames: the ECMA-48 bytes that turn one screen model into the next on a
// terminal (or a Windows console that takes virtual-terminal sequences).
// Pure; the consoles send them.
#pragma once

#include <string>

#include "shell/console/screen.h"

// How the bytes of the cells from 0x80 up are drawn.
enum class CellBytes {
  // A UTF-8 character keeps one cell per byte (it came typed as several
  // bytes); a byte that starts no UTF-8 character is drawn as '?'.
  kUtf8,
  // Each is one character of the console's 8-bit code page.
  kSingleByte,
};

// Bytes that turn `before` into `after` on a terminal showing `before`
// (everything when `before` is null, as for the first frame or after a
// resize). Rows are compared whole; the cursor ends at the model's cursor.
// Control bytes are drawn as '?', so that typed or read text can never
// move the terminal's cursor or change its modes.
std::string BuildFrame(const Screen* before, const Screen& after,
                       CellBytes cells = CellBytes::kUtf8);
