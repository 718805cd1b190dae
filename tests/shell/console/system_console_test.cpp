// The system console device's dispatch, the same on both platforms: to the
// terminal's halves where there are some, else to the redirected streams;
// a resize the keys report reaches the screen; the session goes last.
#include "shell/console/system_console.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/console/screen.h"

namespace {

using Log = std::vector<std::string>;

// Plays back a fixed list of keys and logs the calls. An empty list gives kNone even for a waiting
// read, so a test never blocks. The destructor logs too, so the Log must outlive the device that
// owns this.
class LoggedKeys final : public ConsoleKeys {
 public:
  LoggedKeys(Log &log, std::deque<Key> keys) : log_(log), keys_(std::move(keys)) {}
  ~LoggedKeys() override { log_.push_back("keys closed"); }
  KeyRead NextKey(bool wait) override {
    log_.push_back(wait ? "key, waiting" : "key poll");
    if (keys_.empty()) return {KeyStatus::kNone, {}};
    const Key key = keys_.front();
    keys_.pop_front();
    return {KeyStatus::kKey, key};
  }
  void Discard() override { log_.push_back("discard"); }
  // Reports a resize once: the exchange clears the flag, so the next call returns false. It is not
  // logged, so the expected logs show a resize only through "resize noted".
  bool TakeResize() override { return std::exchange(resized, false); }

  bool resized = false;

 private:
  Log &log_;
  std::deque<Key> keys_;
};

class LoggedScreen final : public ConsoleScreen {
 public:
  explicit LoggedScreen(Log &log) : log_(log) {}
  ~LoggedScreen() override { log_.push_back("screen closed"); }
  ScreenSize Size() override {
    log_.push_back("size");
    return size;
  }
  void NoteResize() override { log_.push_back("resize noted"); }
  void Show(const Screen &screen, bool waiting) override {
    // The first two cells of row 1 are enough to tell that the caller's model arrived: "hi" gives
    // "show: hi".
    log_.push_back(std::string(waiting ? "show, waiting: " : "show: ") +
                   screen.RowText(1).substr(0, 2));
  }
  void Beep() override { log_.push_back("beep"); }
  void SetInsertCursor(bool insert) override { log_.push_back(insert ? "insert" : "overwrite"); }

  // Differs from 25 by 80, so a test can tell the terminal's size from the one used without a
  // screen.
  ScreenSize size{30, 100};

 private:
  Log &log_;
};

// Has no calls to log; its destructor shows when the device lets go of the session relative to the
// other halves.
class LoggedSession final : public ConsoleSession {
 public:
  explicit LoggedSession(Log &log) : log_(log) {}
  ~LoggedSession() override { log_.push_back("session closed"); }

 private:
  Log &log_;
};

// A stream the device holds but these tests never read or write.
constexpr StreamHandle kUnusedStream = -1;

TEST(SystemConsoleDevice, BothStreamsOnTheTerminalGoToItsHalves) {
  Log log;
  {
    auto keys = std::make_unique<LoggedKeys>(log, std::deque<Key>{CharKey('a'), ExtendedKey(72)});
    auto screen = std::make_unique<LoggedScreen>(log);
    // Taken before the pointer is moved into the device. The move leaves the object where it is,
    // so the reference holds while the device lives.
    LoggedKeys& keys_seen = *keys;
    SystemConsoleDevice device(
        TerminalHalves{std::make_unique<LoggedSession>(log), std::move(keys), std::move(screen)},
        kUnusedStream, kUnusedStream);
    EXPECT_TRUE(device.BothStreamsAreConsole());
    EXPECT_TRUE(device.ShowsScreen());
    EXPECT_FALSE(device.InputIsLines());
    // With keys from a terminal there are no lines to read. The expected log has no entry for this
    // call, so it must not use up a scripted key.
    EXPECT_EQ(device.NextLine(), std::nullopt);
    EXPECT_EQ(device.NextKey(true).key, CharKey('a'));
    EXPECT_EQ(device.NextKey(false).key, ExtendedKey(72));
    EXPECT_EQ(device.NextKey(false).status, KeyStatus::kNone);
    device.DiscardTypedAhead();
    EXPECT_EQ(device.Size(), (ScreenSize{30, 100}));
    // The next Size must pick up the flag and call NoteResize before it asks the screen, which
    // gives "resize noted", then "size". The first Size logged "size" alone.
    keys_seen.resized = true;
    EXPECT_EQ(device.Size(), (ScreenSize{30, 100}));
    Screen model(25, 80);
    model.SetCursor(1, 1);
    model.PutRun("hi");
    device.Show(model, false);
    device.Show(model, true);
    device.Beep();
    device.SetInsertCursor(true);
    device.SetInsertCursor(false);
    device.Emit("not for a terminal");  // the screen model shows it
    device.EmitLineBreak();
  }
  // Compared after the device's block so that the closing entries are in: screen, then keys, and
  // the session last. Emit and EmitLineBreak leave no entry.
  const Log expected = {
      "key, waiting", "key poll",  "key poll",      "discard",           "size",
      "resize noted", "size",      "show: hi",      "show, waiting: hi", "beep",
      "insert",       "overwrite", "screen closed", "keys closed",       "session closed"};
  EXPECT_EQ(log, expected);
}

TEST(SystemConsoleDevice, RedirectedInputWithTheScreenOnATerminal) {
  Log log;
  // A null half means that side is redirected: without keys, input comes as lines, while the
  // screen still serves Size and Beep.
  SystemConsoleDevice device(TerminalHalves{nullptr, nullptr, std::make_unique<LoggedScreen>(log)},
                             kUnusedStream, kUnusedStream);
  EXPECT_FALSE(device.BothStreamsAreConsole());
  EXPECT_TRUE(device.ShowsScreen());
  EXPECT_TRUE(device.InputIsLines());
  device.DiscardTypedAhead();  // redirected input has no typed-ahead keys
  EXPECT_EQ(device.Size(), (ScreenSize{30, 100}));
  device.Beep();
  // The device is still alive here, so "screen closed" is not in the log yet.
  EXPECT_EQ(log, (Log{"size", "beep"}));
}

TEST(SystemConsoleDevice, RedirectedOutputKeepsA25By80Model) {
  Log log;
  // The reverse case: keys but no screen. Size falls back to 25 by 80, and the beep and cursor
  // calls have to cope with the null screen half.
  SystemConsoleDevice device(
      TerminalHalves{nullptr, std::make_unique<LoggedKeys>(log, std::deque<Key>{}), nullptr},
      kUnusedStream, kUnusedStream);
  EXPECT_FALSE(device.BothStreamsAreConsole());
  EXPECT_FALSE(device.ShowsScreen());
  EXPECT_FALSE(device.InputIsLines());
  EXPECT_EQ(device.Size(), (ScreenSize{25, 80}));
  device.Beep();  // no screen to beep on
  device.SetInsertCursor(true);
  EXPECT_TRUE(log.empty());
}

}  // namespace
