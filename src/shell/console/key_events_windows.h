// Key events of the Windows console to the program's keys, as a PC's BIOS
// gives them. Pure; the console's keys read the events.
#pragma once

#include <windows.h>

#include <optional>

#include "shell/console/console_device.h"

// The key that one console key event stands for, as a PC's BIOS gives it:
// a character key in code page 850 (Ctrl+letters as their control codes,
// Enter 13, Ctrl+C 3, Ctrl+Backspace 127); a key without a character as an
// extended key with its scan code, changed by Shift, Ctrl or Alt as the
// BIOS changes it (Ctrl+Left 115, Shift+F1 84, F11 133, Alt+Del 163); Alt
// with a character key its scan code (Alt+X 45, Alt+1 120); Shift+Tab 15.
// AltGr (Ctrl and Alt together) keeps its character: it types '\' and '@'
// on many keyboards. nullopt for key releases (but the character that Alt
// and keypad digits make, which comes with Alt's release), lone Shift, Ctrl
// and Alt, keypad digits while Alt is held, Ctrl+Break (the console makes it
// an event; see signals_windows.h) and characters code page 850 lacks.
std::optional<Key> KeyFromEvent(const KEY_EVENT_RECORD& event);
