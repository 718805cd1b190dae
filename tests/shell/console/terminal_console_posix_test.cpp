// The terminal console: frames, raw mode on a pseudo-terminal, keys read
// from it, SIGTERM/SIGHUP while waiting, and the whole device in a real
// terminal (tmux) compared with the screen model.
#include "shell/console/terminal_console_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/base/program_end.h"
#include "shell/base/signals.h"
#include "shell/console/console.h"
#include "shell/console/system_console.h"
#include "support/scripted_console.h"

namespace {

// ------------------------------------------------- pseudo-terminal helpers

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads from `fd` until `text` has been seen or a deadline passes.
bool ReadUntil(int fd, std::string_view text, std::string& seen) {
  for (int round = 0; round < 200; ++round) {
    if (seen.find(text) != std::string::npos) return true;
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n <= 0) return seen.find(text) != std::string::npos;
    seen.append(bytes, static_cast<size_t>(n));
  }
  return false;
}

void WriteTo(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits until the pseudo-terminal has passed the bytes on to the slave.
void AwaitInput(int slave) {
  pollfd ready{slave, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
}

// ------------------------------------------------------- raw mode and keys

TEST(TerminalKeys, RawModeWhileAliveAndRestoredAfter) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  {
    TerminalKeys keys(pty.slave);
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT | ISTRIP | INPCK), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameModes(before, after));
}

TEST(TerminalKeys, DecodesTypedBytesInArrivalOrder) {
  Pty pty;
  TerminalKeys keys(pty.slave);
  WriteTo(pty.master, "z\r\x03\x7f\x1b[D\x1b[1;5C\x1bOP\x1b[3~\n");
  AwaitInput(pty.slave);
  const Key expected[] = {CharKey('z'),    CharKey(13),       CharKey(3),
                          CharKey(8),      ExtendedKey(75),   ExtendedKey(116),
                          ExtendedKey(59), ExtendedKey(83),   CharKey(10)};
  for (const Key& key : expected) {
    const KeyRead read = keys.NextKey(true);
    ASSERT_EQ(read.status, KeyStatus::kKey);
    EXPECT_EQ(read.key, key);
  }
  // A lone Esc is settled by its timeout, then the next key follows.
  WriteTo(pty.master, "\x1b");
  AwaitInput(pty.slave);
  EXPECT_EQ(keys.NextKey(true).key, CharKey(27));
  WriteTo(pty.master, "q");
  EXPECT_EQ(keys.NextKey(true).key, CharKey('q'));
}

TEST(TerminalKeys, DiscardDropsTypedAheadAndPollNeverWaits) {
  Pty pty;
  TerminalKeys keys(pty.slave);
  EXPECT_EQ(keys.NextKey(false).status, KeyStatus::kNone);
  WriteTo(pty.master, "abc");
  AwaitInput(pty.slave);
  keys.Discard();
  EXPECT_EQ(keys.NextKey(false).status, KeyStatus::kNone);
  WriteTo(pty.master, "d");
  EXPECT_EQ(keys.NextKey(true).key, CharKey('d'));
}

TEST(TerminalScreen, CursorShapeBeepAndModesOnExit) {
  Pty pty;
  {
    TerminalScreen screen(pty.slave);
    EXPECT_EQ(screen.Size(), (ScreenSize{25, 80}));
    screen.SetInsertCursor(true);
    screen.Beep();
    screen.SetInsertCursor(false);
  }
  std::string seen;
  ASSERT_TRUE(ReadUntil(pty.master, "\x1b[?25h", seen));
  EXPECT_EQ(seen, "\x1b[6 q\a\x1b[0 q\x1b" "7\x1b[r\x1b" "8\x1b[0 q\x1b[?25h");
}

// ------------------------------------------- termination while waiting

// In the forked child on its terminal: the program's console waiting for a
// key. Exits with the status the run ends with, or 99 when the terminal's
// modes differ afterwards.
[[noreturn]] void ChildWaitsForKey() {
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  int status = 0;
  {
    InstallSignalHandlers();  // as main() does before it makes the console
    std::unique_ptr<ConsoleDevice> device = MakeSystemConsoleDevice();
    Console console(*device);
    try {
      console.PrintText("waiting");
      console.WaitForKey();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  }
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  _exit(SameModes(before, after) ? status : 99);
}

TEST(TerminalConsole, TerminationSignalWhileWaitingRestoresTerminal) {
  struct Row {
    int signal_number;
    int status;
  };
  for (const Row row : {Row{SIGTERM, 143}, Row{SIGHUP, 129}}) {
    SCOPED_TRACE(row.signal_number);
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) ChildWaitsForKey();
    std::string seen;
    EXPECT_TRUE(ReadUntil(master, "waiting", seen));
    termios during{};
    ASSERT_EQ(tcgetattr(master, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);  // raw while it waits
    kill(child, row.signal_number);
    int wait_status = 0;
    pid_t ended = 0;
    for (int round = 0; round < 1000 && ended == 0; ++round) {  // up to ~10 s
      ended = waitpid(child, &wait_status, WNOHANG);
      if (ended == 0) usleep(10 * 1000);
    }
    if (ended == 0) {  // never hang the suite on a child that did not end
      kill(child, SIGKILL);
      waitpid(child, &wait_status, 0);
      ADD_FAILURE() << "the child did not end on the signal";
      close(master);
      continue;
    }
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), row.status);
    close(master);
  }
}

TEST(TerminalConsole, StopSignalNeverLeavesTheTerminalCooked) {
  // forkpty's child leads its own session: an orphaned process group, in
  // which the system ignores the stop itself. The terminal must still come
  // back to raw mode, and the run go on.
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) ChildWaitsForKey();
  std::string seen;
  EXPECT_TRUE(ReadUntil(master, "waiting", seen));
  kill(child, SIGTSTP);
  std::string redraw;
  EXPECT_TRUE(ReadUntil(master, "waiting", redraw));  // the whole screen drawn again
  bool raw_again = false;
  for (int round = 0; round < 500 && !raw_again; ++round) {  // up to ~5 s
    termios modes{};
    tcgetattr(master, &modes);
    raw_again = (modes.c_lflag & ICANON) == 0;
    if (!raw_again) usleep(10 * 1000);
  }
  EXPECT_TRUE(raw_again);
  WriteTo(master, "k");
  int wait_status = 0;
  ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 0);  // 99: modes differ after the run
  close(master);
}

// -------------------------------------------------- a real terminal: tmux

// The scenario drawn in tmux and on the scripted console alike.
void DrawScenario(Console& console, std::string& answer) {
  console.ClearScreen();
  console.PrintLine("Console check");
  console.MoveCursor(25, 1);
  console.PrintText("bottom row stays");
  console.MoveCursor(3, 1);
  for (int i = 1; i <= 30; ++i) console.PrintLine("line " + std::to_string(i));
  console.PrintText(std::string(80, 'w'));
  console.PrintLine();
  console.PrintNumber(std::int16_t{-7});
  console.PrintLine();
  answer = console.LineInput("Name", true);
  console.PrintLine("answer [" + answer + "]");
  console.PrintText("Press a key");
}

// Runs instead of the tests when the tmux test starts this executable in
// its pane.
int RunTmuxChildIfAsked() {
  if (std::getenv("VANTREL_TMUX_CHILD") == nullptr) return 0;
  int status = 0;
  {
    InstallSignalHandlers();  // as main() does before it makes the console
    std::unique_ptr<ConsoleDevice> device = MakeSystemConsoleDevice();
    Console console(*device);
    try {
      std::string answer;
      DrawScenario(console, answer);
      console.WaitForKey();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  }
  _exit(status);
}
const int kTmuxChild = RunTmuxChildIfAsked();

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
  }
  return out;
}

class Tmux {
 public:
  Tmux() : socket_("vantrel-console-test-" + std::to_string(getpid())) {}
  ~Tmux() { Shell(Prefix() + "kill-server 2>/dev/null"); }
  std::string Prefix() const { return "tmux -L " + socket_ + " -f /dev/null "; }
  std::string Do(const std::string& args) const { return Shell(Prefix() + args); }
  std::vector<std::string> Capture() const {
    std::vector<std::string> rows;
    std::istringstream in(Do("capture-pane -p -t main"));
    for (std::string line; std::getline(in, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      rows.push_back(line);
    }
    return rows;
  }
  bool WaitFor(const std::string& text) const {
    for (int round = 0; round < 400; ++round) {
      for (const std::string& row : Capture()) {
        if (row.find(text) != std::string::npos) return true;
      }
      usleep(50 * 1000);  // poll interval, not a wait for a result
    }
    return false;
  }
  bool WaitForExit() const {
    for (int round = 0; round < 400; ++round) {
      if (Do("display-message -p -t main '#{pane_dead}'") == "1\n") return true;
      usleep(50 * 1000);
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST(TerminalConsole, ScreenInRealTerminalMatchesModel) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  char dir_template[] = "/tmp/vantrel-console-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);

  Tmux tmux;
  tmux.Do("new-session -d -s main -x 80 -y 25 'exec cat'");
  tmux.Do("set-option -g remain-on-exit on");
  // In a cross build the test runs under an emulator, and so must its copy.
  const std::string emulator = VANTREL_TEST_EMULATOR;
  const std::string run = (emulator.empty() ? "" : emulator + " ") + exe;
  const std::string command = "stty -a > " + dir + "/before; VANTREL_TMUX_CHILD=1 " + run +
                              "; echo $? > " + dir + "/status; stty -a > " + dir + "/after";
  tmux.Do("respawn-pane -k -t main \"" + command + "\"");
  ASSERT_TRUE(tmux.WaitFor("Name?"));
  tmux.Do("send-keys -t main hello Left Left IC X Enter");
  ASSERT_TRUE(tmux.WaitFor("Press a key"));

  ScriptedConsole model("hello<Left><Left><Ins>X<Enter>");
  std::string answer;
  DrawScenario(model.console(), answer);
  EXPECT_EQ(answer, "helXlo");
  EXPECT_EQ(tmux.Capture(), model.Rows());
  EXPECT_EQ(model.Row(25), "bottom row stays");
  EXPECT_EQ(tmux.Do("display-message -p -t main '#{cursor_y} #{cursor_x}'"),
            std::to_string(model.CursorRow() - 1) + " " +
                std::to_string(model.CursorColumn() - 1) + "\n");

  tmux.Do("send-keys -t main q");
  ASSERT_TRUE(tmux.WaitForExit());
  // The last screen stays; the terminal's modes are back as they were.
  EXPECT_TRUE(tmux.WaitFor("Press a key"));
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(slurp(dir + "/status"), "0\n");
  EXPECT_FALSE(slurp(dir + "/before").empty());
  EXPECT_EQ(slurp(dir + "/before"), slurp(dir + "/after"));
  Shell("rm -rf " + dir);
}

}  // namespace
