// Key decoding: terminal bytes to keys and PC scan codes. Pure; the terminal
// console settles a partial sequence (a lone Esc) by timeout.
#pragma once

#include <string_view>

#include "shell/console/console_device.h"

enum class DecodeStatus {
  kFound,    // `key` from the first `length` bytes
  kNone,     // no bytes
  kPartial,  // the bytes so far begin a sequence: wait briefly for more
};

struct Decoded {
  DecodeStatus status = DecodeStatus::kNone;
  Key key;
  int length = 0;
  bool operator==(const Decoded&) const = default;
};

// The first key in `bytes`. Sequences of xterm, VT220, rxvt, the Linux
// console and tmux map to PC scan codes; an escape sequence not in the
// table is consumed whole as an extended key with scan code 0 (it beeps
// where keys are edited). DEL (127) and Ctrl+H are both Backspace; NUL is
// Ctrl+2. "\x1b[D" -> Left (75), 3 bytes; "\x1b[1;5" -> partial; "\x1b" ->
// partial; "\x1bx" -> Esc, 1 byte; "a" -> 'a', 1 byte.
Decoded DecodeKey(std::string_view bytes);

// A lone Esc, or a partial sequence cut short, after its timeout: the Esc
// key, one byte (the rest is read as typed characters).
Decoded TimedOutEsc();
