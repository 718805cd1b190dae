// The program's console device: each standard stream is either a
// terminal's half (keys from the keyboard, the screen drawn on it) or
// redirected (bytes and lines in, a text stream out), chosen per stream.
// The dispatch is here once; the halves are the platform's
// (terminal_console_posix.h, terminal_console_windows.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/console/console_device.h"
#include "shell/console/redirected_console.h"

// The keyboard of a terminal, for as long as it lives (raw mode, or the
// Windows console's input mode, put back at the end).
class ConsoleKeys {
 public:
  virtual ~ConsoleKeys() = default;
  // As ConsoleDevice::NextKey and DiscardTypedAhead.
  virtual KeyRead NextKey(bool wait) = 0;
  virtual void Discard() = 0;
  // True once after the input reported a new screen size. The Windows
  // console reports it among its input events; a terminal's resize comes
  // as a signal, which its screen takes itself.
  virtual bool TakeResize() { return false; }
};

// The screen of a terminal, drawn from the screen model, for as long as it
// lives; the last frame stays visible after it.
class ConsoleScreen {
 public:
  virtual ~ConsoleScreen() = default;
  virtual ScreenSize Size() = 0;
  // The input reported a resize: the next Size() reads the size again.
  virtual void NoteResize() {}
  virtual void Show(const Screen& screen, bool waiting) = 0;
  virtual void Beep() = 0;
  virtual void SetInsertCursor(bool insert) = 0;
};

// What the platform changes for the console as a whole while the device
// lives, put back after both halves are gone (the Windows console's code
// pages). Nothing on POSIX.
class ConsoleSession {
 public:
  virtual ~ConsoleSession() = default;
};

// The halves of the streams that are terminals; null for a redirected
// stream.
struct TerminalHalves {
  std::unique_ptr<ConsoleSession> session;
  std::unique_ptr<ConsoleKeys> keys;
  std::unique_ptr<ConsoleScreen> screen;
};

// The platform's halves of `input` and `output`, each where it is a
// terminal (a console on Windows), made in this order: session, keys,
// screen.
TerminalHalves OpenTerminalHalves(StreamHandle input, StreamHandle output);

class SystemConsoleDevice final : public ConsoleDevice {
 public:
  // Each stream as it is: OpenTerminalHalves, the rest redirected.
  SystemConsoleDevice(StreamHandle input, StreamHandle output);
  // Null keys: input is redirected and read from `input`; null screen:
  // output is redirected to `output`.
  SystemConsoleDevice(TerminalHalves halves, StreamHandle input, StreamHandle output);

  ScreenSize Size() override;
  KeyRead NextKey(bool wait) override;
  void DiscardTypedAhead() override;
  bool InputIsLines() const override { return keys_ == nullptr; }
  std::optional<std::string> NextLine() override;
  void Show(const Screen& screen, bool waiting) override;
  void Beep() override;
  void SetInsertCursor(bool insert) override;
  void Emit(std::string_view text) override;
  void EmitLineBreak() override;
  bool BothStreamsAreConsole() const override { return keys_ && screen_; }
  bool ShowsScreen() const override { return screen_ != nullptr; }

 private:
  // Declared first, so that it is put back after everything else has been
  // drawn and restored.
  std::unique_ptr<ConsoleSession> session_;
  std::unique_ptr<ConsoleKeys> keys_;
  std::optional<ByteInput> bytes_;
  std::unique_ptr<ConsoleScreen> screen_;
  std::optional<StreamOutput> stream_;
};
