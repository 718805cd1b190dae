// Scripted console: the key notation, a device fed by it, and readers of
// the screen model for tests.
#include "scripted_console.h"

#include <stdexcept>
#include <utility>

namespace {

// Names are stored without their angle brackets, which ParseKeyScript cuts off before the lookup.
struct NamedKey {
  std::string_view name;
  ScriptItem item;
};

constexpr ScriptItem Char(std::uint8_t c) { return {ScriptItem::kKey, CharKey(c)}; }
constexpr ScriptItem Ext(std::uint8_t scan) { return {ScriptItem::kKey, ExtendedKey(scan)}; }

// Names that the patterns in NameToItem do not cover. F11 and F12 are here because the F pattern
// counts up from kScanF1 only to 10, and C-2 because the C- pattern takes letters only. lt is
// needed since a bare "<" opens a name.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", Char(kCharEnter)},
    {"Esc", Char(kCharEsc)},
    {"Tab", Char(kCharTab)},
    {"BS", Char(kCharBackspace)},
    {"C-BS", Char(kCharCtrlBackspace)},
    {"LF", Char(10)},
    {"lt", Char('<')},
    {"C-]", Char(29)},
    {"C-\\", Char(28)},
    {"Left", Ext(kScanLeft)},
    {"Right", Ext(kScanRight)},
    {"Up", Ext(kScanUp)},
    {"Down", Ext(kScanDown)},
    {"Home", Ext(kScanHome)},
    {"End", Ext(kScanEnd)},
    {"PgUp", Ext(kScanPgUp)},
    {"PgDn", Ext(kScanPgDn)},
    {"Ins", Ext(kScanIns)},
    {"Del", Ext(kScanDel)},
    {"F11", Ext(kScanF11)},
    {"F12", Ext(kScanF12)},
    {"C-Left", Ext(kScanCtrlLeft)},
    {"C-Right", Ext(kScanCtrlRight)},
    {"C-End", Ext(kScanCtrlEnd)},
    {"C-Home", Ext(kScanCtrlHome)},
    {"C-PgDn", Ext(kScanCtrlPgDn)},
    {"C-2", Ext(kScanCtrl2)},
    {"Discard", {ScriptItem::kDiscard, {}}},
    {"None", {ScriptItem::kNone, {}}},
};

// The table is tried first, then three patterns: control letters, F1 to F10 and hex bytes. Case
// matters except in the letter after C- and in hex digits.
std::optional<ScriptItem> NameToItem(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.item;
  }
  if (name.size() == 3 && name.substr(0, 2) == "C-") {
    const char c = name[2];
    // Control letters count from 1: C-c gives 'c' - 'a' + 1 = 3.
    if (c >= 'a' && c <= 'z') return Char(static_cast<std::uint8_t>(c - 'a' + 1));
    if (c >= 'A' && c <= 'Z') return Char(static_cast<std::uint8_t>(c - 'A' + 1));
  }
  if (name.size() >= 2 && name[0] == 'F') {
    const std::string digits(name.substr(1));
    // These checks keep std::stoi from throwing: digits is not empty, holds digits only and has at
    // most two. F7 gives kScanF1 + 6, while F0 and F13 end at nullopt.
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
      const int n = std::stoi(digits);
      if (n >= 1 && n <= 10) return Ext(static_cast<std::uint8_t>(kScanF1 + n - 1));
    }
  }
  if (name.size() == 3 && name[0] == 'x') {
    const std::string hex(name.substr(1));
    if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      // Two hex digits are at most 255, so the value fits the byte: x1B gives 27.
      return Char(static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16)));
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view notation) {
  std::vector<ScriptItem> items;
  for (size_t i = 0; i < notation.size(); ++i) {
    const char c = notation[i];
    if (c != '<') {
      // The cast keeps bytes above 127 positive where char is signed.
      items.push_back(Char(static_cast<std::uint8_t>(c)));
      continue;
    }
    const size_t close = notation.find('>', i + 2);  // "<>>" would name ">"
    if (close == std::string_view::npos) {
      throw std::invalid_argument("unclosed key name in: " + std::string(notation));
    }
    const std::string_view name = notation.substr(i + 1, close - i - 1);
    const std::optional<ScriptItem> item = NameToItem(name);
    if (!item) throw std::invalid_argument("unknown key name: <" + std::string(name) + ">");
    items.push_back(*item);
    // The loop's ++i then steps past the ">".
    i = close;
  }
  return items;
}

ScriptedDevice::ScriptedDevice(std::string_view script, ScriptedOptions options)
    : options_(options), size_{options.rows, options.columns} {
  // Type reads options_ to choose between raw bytes and key items, so it must run after the
  // initializer list.
  Type(script);
}

void ScriptedDevice::Type(std::string_view script) {
  // No notation here: "<Enter>" adds seven plain bytes.
  if (options_.redirected_input) {
    bytes_.append(script);
    return;
  }
  // The whole script is parsed before its first item is queued, so an unknown name throws with
  // items_ unchanged.
  for (const ScriptItem& item : ParseKeyScript(script)) items_.push_back(item);
}

KeyRead ScriptedDevice::NextByte(bool wait) {
  for (;;) {
    if (byte_position_ >= bytes_.size()) {
      // A waiting caller learns that the input is over; a poll just finds no key.
      return {wait ? KeyStatus::kEnd : KeyStatus::kNone, {}};
    }
    const char c = bytes_[byte_position_++];
    // NextLine sets the flag after a CR. The exchange clears it at the next byte, whatever that
    // is, so only an LF directly after the CR is dropped.
    if (std::exchange(skip_line_feed_, false) && c == '\n') continue;
    return {KeyStatus::kKey, CharKey(static_cast<std::uint8_t>(c))};
  }
}

KeyRead ScriptedDevice::NextKey(bool wait) {
  if (options_.redirected_input) return NextByte(wait);
  // Markers are taken off the queue on the way to a key. Polling "a<None>b" gives a, no key, b;
  // waiting gives a, b.
  while (!items_.empty()) {
    const ScriptItem item = items_.front();
    items_.pop_front();
    if (item.kind == ScriptItem::kKey) return {KeyStatus::kKey, item.key};
    if (item.kind == ScriptItem::kNone && !wait) return {KeyStatus::kNone, {}};
  }
  if (wait) throw ScriptEnded{};
  return {KeyStatus::kNone, {}};
}

void ScriptedDevice::DiscardTypedAhead() {
  if (options_.redirected_input) return;
  // Drops everything up to and including the first marker, so "ab<Discard>c" leaves c. Later
  // markers stay for later calls, and a marker that NextKey has already passed drops nothing.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].kind == ScriptItem::kDiscard) {
      items_.erase(items_.begin(), items_.begin() + static_cast<long>(i) + 1);
      return;
    }
  }
}

std::optional<std::string> ScriptedDevice::NextLine() {
  // bytes_ is filled only in redirected mode; without it this reports the end at once.
  if (byte_position_ >= bytes_.size()) return std::nullopt;
  std::string line;
  while (byte_position_ < bytes_.size()) {
    const char c = bytes_[byte_position_++];
    if (std::exchange(skip_line_feed_, false) && c == '\n') continue;
    if (c == '\r') {
      skip_line_feed_ = true;
      return line;
    }
    if (c == '\n') return line;
    line.push_back(c);
  }
  return line;  // a last line without its end
}

void ScriptedDevice::Show(const Screen&, bool waiting) {
  // The screen is not kept, because Row reads it from the console.
  if (waiting) ++waits_shown_;
}

// device_ is declared before console_ and so is built first; the console needs a finished device.
ScriptedConsole::ScriptedConsole(std::string_view script, ScriptedOptions options)
    : device_(script, options), console_(device_) {}

std::string ScriptedConsole::Row(int row) const {
  std::string text = console_.GetScreen().RowText(row);
  // In an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> ScriptedConsole::Rows() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= console_.Rows(); ++r) rows.push_back(Row(r));
  return rows;
}

std::string ScriptedConsole::ScreenText() const {
  std::vector<std::string> rows = Rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  // Empty rows between texts are still in the list and become empty lines.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) text.push_back('\n');
    text += rows[i];
  }
  return text;
}

size_t ScriptedConsole::KeysLeft() const {
  // Counts bytes in redirected mode, otherwise items, markers included.
  if (device_.options_.redirected_input) return device_.bytes_.size() - device_.byte_position_;
  return device_.items_.size();
}
