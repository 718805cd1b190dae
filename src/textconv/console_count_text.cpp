// The carried count text; anything but plain digits goes through the
// console number text.
#include "textconv/console_count_text.h"

#include "textconv/number_format.h"

namespace {

// A whole single below 10^7 shows as its digits after the sign position;
// from 10^7 on it takes the exponent form.
constexpr std::int32_t kPlainDigitsLimit = 10000000;

std::string TextOf(std::int32_t count) {
  return ConsoleNumberText(static_cast<float>(count)) + " ";
}

}  // namespace

ConsoleCountText::ConsoleCountText() : text_(TextOf(0)) {}

void ConsoleCountText::Next() {
  ++count_;
  if (count_ == 1 || count_ >= kPlainDigitsLimit) {
    text_ = TextOf(count_);
    return;
  }
  // " 1299 " -> " 1300 ": nines become zeros from the last digit on, the
  // first other digit goes up; all nines grow a leading 1 (" 999 " -> " 1000 ").
  std::size_t i = text_.size() - 2;
  while (text_[i] == '9') {
    text_[i] = '0';
    if (i == 1) {
      text_.insert(1, 1, '1');
      return;
    }
    --i;
  }
  ++text_[i];
}
