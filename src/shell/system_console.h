// The program's console device on POSIX: the terminal or redirected
// streams, chosen per stream (input and output are independent).
#pragma once

#include <optional>

#include "shell/console_device.h"
#include "shell/redirected_console.h"
#include "shell/terminal_console_posix.h"

class SystemConsoleDevice final : public ConsoleDevice {
 public:
  // A terminal on `input_fd` gives keys in raw mode, else bytes; a terminal
  // on `output_fd` shows the screen, else the text goes out as a stream.
  SystemConsoleDevice(int input_fd, int output_fd);

  ScreenSize Size() override;
  KeyRead NextKey(bool wait) override;
  void DiscardTypedAhead() override;
  bool InputIsLines() const override { return !keys_.has_value(); }
  std::optional<std::string> NextLine() override;
  void Show(const Screen& screen, bool waiting) override;
  void Beep() override;
  void SetInsertCursor(bool insert) override;
  void Emit(std::string_view text) override;
  void EmitLineBreak() override;
  bool BothStreamsAreConsole() const override { return keys_ && screen_; }
  bool ShowsScreen() const override { return screen_.has_value(); }

 private:
  std::optional<TerminalKeys> keys_;
  std::optional<ByteInput> bytes_;
  std::optional<TerminalScreen> screen_;
  std::optional<StreamOutput> stream_;
};
