// The terminal key decoder on arbitrary bytes: every call reports a key
// within the bytes it was given (or waits for more only on an Esc), and the
// keys do not depend on how the bytes were split between reads, so a
// sequence that arrives in two pieces gives the same keys as in one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "shell/console/console_device.h"
#include "shell/console/key_decoder.h"

namespace {

std::string_view input;  // for the reports

Decoded Checked(std::string_view bytes) {
  const Decoded decoded = DecodeKey(bytes);
  switch (decoded.status) {
    case DecodeStatus::kNone:
      fuzz::Require(bytes.empty(), "no key only when there are no bytes", input);
      break;
    case DecodeStatus::kPartial:
      fuzz::Require(!bytes.empty() && bytes[0] == '\x1b', "only an Esc waits for more", input);
      break;
    case DecodeStatus::kFound:
      fuzz::Require(decoded.length >= 1 && static_cast<std::size_t>(decoded.length) <= bytes.size(),
                    "a key takes 1 to all of the bytes given", input);
      if (bytes[0] != '\x1b') {
        fuzz::Require(decoded.length == 1, "only an Esc starts a sequence", input);
      }
      break;
  }
  return decoded;
}

// All bytes in one read; a sequence cut short at the end times out as Esc.
std::vector<Key> AtOnce(std::string_view bytes) {
  std::vector<Key> keys;
  std::size_t at = 0;
  while (at < bytes.size()) {
    Decoded d = Checked(bytes.substr(at));
    if (d.status == DecodeStatus::kPartial) d = TimedOutEsc();
    keys.push_back(d.key);
    at += static_cast<std::size_t>(d.length);
  }
  return keys;
}

// One byte per read: a partial sequence waits for the next byte.
std::vector<Key> ByteByByte(std::string_view bytes) {
  std::vector<Key> keys;
  std::string pending;
  for (char b : bytes) {
    pending += b;
    for (;;) {
      const Decoded d = Checked(pending);
      if (d.status != DecodeStatus::kFound) break;
      keys.push_back(d.key);
      pending.erase(0, static_cast<std::size_t>(d.length));
    }
  }
  while (!pending.empty()) {
    Decoded d = Checked(pending);
    if (d.status == DecodeStatus::kPartial) d = TimedOutEsc();
    keys.push_back(d.key);
    pending.erase(0, static_cast<std::size_t>(d.length));
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input = fuzz::AsText(data, size);
  const std::vector<Key> at_once = AtOnce(input);
  fuzz::Require(at_once.size() <= size, "never more keys than bytes", input);
  fuzz::Require(ByteByByte(input) == at_once, "the keys do not depend on how reads split them",
                input);
  return 0;
}
