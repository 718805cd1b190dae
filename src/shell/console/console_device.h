// The console seam: where keys come from and where the screen goes. Output
// rules, LineInput editing and the item rule sit above it in Console, once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Screen;

// A character key (one byte, letters in the case typed) or an extended key
// identified by its PC keyboard scan code.
struct Key {
  bool extended = false;
  std::uint8_t code = 0;
  bool operator==(const Key&) const = default;
};

constexpr Key CharKey(std::uint8_t c) { return Key{false, c}; }
constexpr Key ExtendedKey(std::uint8_t scan) { return Key{true, scan}; }

// PC scan codes of the extended keys the program tells apart.
enum ScanCode : std::uint8_t {
  kScanCtrl2 = 3,
  kScanF1 = 59,  // F1..F10 are 59..68
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlEnd = 117,
  kScanCtrlPgDn = 118,
  kScanCtrlHome = 119,
  kScanF11 = 133,
  kScanF12 = 134,
};

// Character codes with a meaning of their own on a PC keyboard.
constexpr std::uint8_t kCharBreak = 3;           // Ctrl+C
constexpr std::uint8_t kCharBackspace = 8;       // Backspace, Ctrl+H
constexpr std::uint8_t kCharTab = 9;
constexpr std::uint8_t kCharEnter = 13;
constexpr std::uint8_t kCharEsc = 27;
constexpr std::uint8_t kCharCtrlBackspace = 127;

// "" never; one character for a character key; NUL and the scan code for an
// extended key.
std::string KeyText(Key key);

struct ScreenSize {
  int rows = 25;
  int columns = 80;
  bool operator==(const ScreenSize&) const = default;
};

enum class KeyStatus { kKey, kNone, kEnd };

struct KeyRead {
  KeyStatus status = KeyStatus::kNone;
  Key key;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // The screen's size now (a terminal may have been resized).
  virtual ScreenSize Size() = 0;
  // The next typed key in arrival order. With `wait` it blocks until one
  // comes; without, kNone when nothing waits. kEnd: the input has ended.
  virtual KeyRead NextKey(bool wait) = 0;
  virtual void DiscardTypedAhead() = 0;
  // Redirected input: LineInput takes whole lines of bytes (no editing keys).
  virtual bool InputIsLines() const = 0;
  // The next line without its end (CR, LF or CR LF); nullopt at the end.
  virtual std::optional<std::string> NextLine() = 0;

  // The screen model changed. `waiting`: the program is about to wait, so
  // it must be visible now; otherwise the device may defer the drawing.
  virtual void Show(const Screen& screen, bool waiting) = 0;
  virtual void Beep() = 0;
  // Insert mode's cursor shape (true) or the normal one.
  virtual void SetInsertCursor(bool insert) = 0;
  // The printed text stream, for redirected output; line breaks separately.
  virtual void Emit(std::string_view text) = 0;
  virtual void EmitLineBreak() = 0;

  virtual bool BothStreamsAreConsole() const = 0;
  // The screen is drawn on a terminal (standard output is one), whatever
  // standard input is: what only a person looking at it needs, such as a
  // progress figure redrawn in place, is shown only then.
  virtual bool ShowsScreen() const { return BothStreamsAreConsole(); }
};

// The pacing of the system consoles (the terminal's and Windows').
// Between two frames that nobody waits for: fast enough for a person to
// follow a progress line, slow enough that the console never holds up work.
constexpr int kFrameIntervalMilliseconds = 30;
// A non-waiting key read looks at the console at most this often.
constexpr int kKeyReadIntervalMicroseconds = 1000;
// Microseconds of the monotonic clock: frame and key-read pacing only.
std::int64_t MonotonicMicroseconds();

// Standard error goes to the same terminal as standard output, on which
// the screen is drawn: a line written there would only disturb the screen,
// which shows the failure already. main() decides it once, at start.
bool StandardErrorIsTheScreen();

// For main(): standard input and output as the platform gives them (the
// terminal or the Windows console, or redirected streams, chosen per
// stream); main() installs the signal handlers before. The Console made on
// it must be destroyed first (it shows the last screen).
std::unique_ptr<ConsoleDevice> MakeSystemConsoleDevice();
