// Console costs on the paths a scan takes per record: a progress line drawn
// on a terminal (frames paced, so the terminal never holds the scan up), the
// same line to a redirected stream, and a key poll with nothing typed.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "shell/console/console.h"
#include "shell/console/system_console.h"

namespace {

// A pseudo-terminal whose other end is read and thrown away, as a terminal
// emulator would consume it.
struct DrainedPty {
  int master = -1;
  int slave = -1;
  std::atomic<bool> stop{false};
  std::thread drain;
  DrainedPty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    openpty(&master, &slave, nullptr, nullptr, &size);
    drain = std::thread([this] {
      char bytes[1 << 16];
      while (!stop.load() && read(master, bytes, sizeof bytes) > 0) {
      }
    });
  }
  ~DrainedPty() {
    stop.store(true);
    close(slave);  // wakes the drain with EIO
    drain.join();
    close(master);
  }
};

void ProgressLine(Console& console, std::int16_t record) {
  console.MoveCursor(12, 10);
  console.PrintText("searching for selection");
  console.PrintNumber(record);
  console.PrintLine();
}

void BM_ProgressLineOnTerminal(benchmark::State& state) {
  DrainedPty pty;
  {
    SystemConsoleDevice device(pty.slave, pty.slave);
    Console console(device);
    std::int16_t record = 0;
    for (auto _ : state) ProgressLine(console, ++record);
  }
}
BENCHMARK(BM_ProgressLineOnTerminal);

void BM_ProgressLineRedirected(benchmark::State& state) {
  const int null_fd = open("/dev/null", O_RDWR);
  {
    SystemConsoleDevice device(null_fd, null_fd);
    Console console(device);
    std::int16_t record = 0;
    for (auto _ : state) ProgressLine(console, ++record);
  }
  close(null_fd);
}
BENCHMARK(BM_ProgressLineRedirected);

void BM_KeyPollNothingTyped(benchmark::State& state) {
  DrainedPty pty;
  {
    SystemConsoleDevice device(pty.slave, pty.slave);
    Console console(device);
    for (auto _ : state) benchmark::DoNotOptimize(console.KeyPoll());
  }
}
BENCHMARK(BM_KeyPollNothingTyped);

}  // namespace
