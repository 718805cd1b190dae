// Standard error as a progress line sees it: a terminal or not, redrawn in
// place or not, how wide. One implementation per platform
// (stream_terminal_posix.cpp, stream_terminal_windows.cpp); main() asks.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

// Standard error's terminal, for as long as it lives. A Windows console
// counts as a terminal only where it takes the sequences that redraw a line
// in place: its mode is changed for that when opened and put back when this
// ends (the console is the user's, shared with the shell that started the
// program).
class StreamTerminal {
 public:
  ~StreamTerminal() {
    if (close_) close_();
  }
  StreamTerminal(StreamTerminal&& other) noexcept
      : is_tty(other.is_tty),
        redraws_in_place(other.redraws_in_place),
        columns(other.columns),
        close_(std::exchange(other.close_, nullptr)) {}
  StreamTerminal& operator=(StreamTerminal&&) = delete;

  bool is_tty = false;
  // A progress line can be redrawn in place: a POSIX terminal whose TERM
  // says it can (IsSmartTerminal), a Windows console that took the
  // virtual-terminal mode (no TERM there, as a rule).
  bool redraws_in_place = false;
  int columns = 80;  // when the terminal does not say

 private:
  friend StreamTerminal StandardErrorTerminal();
  StreamTerminal() = default;

  std::function<void()> close_;  // what puts the stream back as it was
};

// A tty whose TERM is set and not "dumb", as ninja decides it.
inline bool IsSmartTerminal(bool is_tty, const char* term) {
  return is_tty && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// Opens standard error's terminal.
StreamTerminal StandardErrorTerminal();
