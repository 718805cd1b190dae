// ParseNumber: decimal numbers scaled in x87 extended precision by a table of
// powers of ten, radix numbers (&H, &O, &) read as 16- or 32-bit integers.
// Runs about twenty times per database record: no allocation, one pass.
#include "textconv/number_parse.h"

#include <cmath>
#include <cstdint>

#include "textconv/error_code.h"
#include "textconv/powers_of_ten.h"

namespace {

// The largest double plus half a unit in its last place, 2^1024 - 2^970:
// anything below it rounds to a finite double.
constexpr Extended kOverflowThreshold = 0x1.fffffffffffff8p+1023L;

// 2^64 > 10^19, so 19 digits always fit a uint64_t and, converted, the
// 64-bit significand exactly.
constexpr int kMantissaDigits = 19;
constexpr std::uint64_t kPowersOfTen[kMantissaDigits + 1] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

constexpr int kMinScale = -346;
constexpr int kMaxScale = 314;
static_assert(64 * (-kMinScale / 64) <= -kMinPowerOfTen && 64 * (kMaxScale / 64) <= kMaxPowerOfTen,
              "the scaling's largest octal step, 10^(64 * d2), lies in the table");
constexpr int kMaxExponent = 32767;
constexpr int kWindow = 128;

// Blanks a decimal number may hold anywhere inside; the front of a text
// skips only the first three (no carriage return).
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool IsLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
constexpr int DigitValue(char c) { return c - '0'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  Scanner(const char* p, const char* end) : p_(p), end_(end) {}
  bool AtEnd() const { return p_ == end_; }
  // The current character, or 0 past the end (never a digit or a sign).
  char Peek() const { return p_ == end_ ? '\0' : *p_; }
  void Advance() { ++p_; }
  void SkipBlanks() {
    while (p_ != end_ && IsBlank(*p_)) ++p_;
  }

 private:
  const char* p_;
  const char* end_;
};

// M x 10^N with M the 19-digit mantissa: multiply by the powers of the
// octal digits of |N|, 10^d0, 10^(8 * d1) and 10^(64 * d2), lowest first
// (the reciprocals when N < 0, so that scaling down multiplies as well);
// each product rounds to the 64-bit significand.
Extended ScaleByPowerOfTen(Extended x, int scale) {
  const int sign = scale > 0 ? 1 : -1;
  const int magnitude = scale > 0 ? scale : -scale;
  const int d0 = magnitude & 7;
  const int d1 = (magnitude >> 3) & 7;
  const int d2 = magnitude >> 6;
  if (d0 != 0) x *= PowerOfTen(sign * d0);
  if (d1 != 0) x *= PowerOfTen(sign * 8 * d1);
  if (d2 != 0) x *= PowerOfTen(sign * 64 * d2);
  return x;
}

// What the scan of a decimal number found, for the value and the suffix.
struct DecimalText {
  bool negative = false;
  bool any_digit = false;
  bool nonzero = false;       // a digit other than a leading zero was seen
  bool point = false;
  bool exponent_marker = false;
  std::uint64_t kept = 0;     // the first 19 significant digits
  int kept_count = 0;
  int significant_count = 0;  // all digits after the leading zeros
  int fraction_count = 0;     // all digits after the point
  int q = 0;                  // digits before the point minus leading zeros
  int exponent = 0;           // signed, saturated at 32767
};

DecimalText ScanDecimal(Scanner& in) {
  DecimalText d;
  in.SkipBlanks();
  if (in.Peek() == '+' || in.Peek() == '-') {
    d.negative = in.Peek() == '-';
    in.Advance();
  }
  for (;;) {
    in.SkipBlanks();
    const char c = in.Peek();
    if (IsDigit(c)) {
      d.any_digit = true;
      if (d.point) ++d.fraction_count;
      const int digit = DigitValue(c);
      if (!d.nonzero && digit == 0) {
        if (d.point) --d.q;
      } else {
        d.nonzero = true;
        if (!d.point) ++d.q;
        ++d.significant_count;
        // Digits past the 19th are cut, not rounded.
        if (d.kept_count < kMantissaDigits) {
          d.kept = d.kept * 10 + static_cast<std::uint64_t>(digit);
          ++d.kept_count;
        }
      }
    } else if (c == '.' && !d.point) {
      d.point = true;
    } else {
      break;
    }
    in.Advance();
  }
  if (!d.any_digit) return d;

  in.SkipBlanks();
  const char marker = in.Peek();
  if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
    // The marker is taken even when no digits follow: "1E" and "1E+" are 1.
    d.exponent_marker = true;
    in.Advance();
    in.SkipBlanks();
    bool exponent_negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
      exponent_negative = in.Peek() == '-';
      in.Advance();
    }
    int exponent = 0;
    for (;;) {
      in.SkipBlanks();
      if (!IsDigit(in.Peek())) break;
      exponent = exponent * 10 + DigitValue(in.Peek());
      if (exponent > kMaxExponent) exponent = kMaxExponent;
      in.Advance();
    }
    d.exponent = exponent_negative ? -exponent : exponent;
    in.SkipBlanks();
  }
  return d;
}

double DecimalValue(const DecimalText& d) {
  if (!d.nonzero) return 0.0;  // "-0" and "-0e5" are +0 too
  const std::uint64_t mantissa =
      d.kept * kPowersOfTen[kMantissaDigits - d.kept_count];
  int scale = d.q - kMantissaDigits + d.exponent;
  if (scale < kMinScale) scale = kMinScale;
  if (scale > kMaxScale) scale = kMaxScale;
  const Extended x = ScaleByPowerOfTen(static_cast<Extended>(mantissa), scale);
  if (!(x < kOverflowThreshold)) Raise(ErrorCode::kOverflow);
  // One rounding to double; a value below the double range becomes a
  // subnormal or zero. The sign comes last, so an underflow keeps it (-0).
  const double magnitude = static_cast<double>(x);
  return d.negative ? -magnitude : magnitude;
}

// The suffix "@" asks for a value that fits a signed 64-bit count of
// ten-thousandths. With at most four fraction digits, more than 19
// significant digits always exceed it.
bool FitsTenThousandths(const DecimalText& d) {
  if (d.exponent_marker || d.fraction_count > 4) return false;
  if (d.significant_count > kMantissaDigits) return false;
  std::uint64_t ten_thousandths = 0;
  if (__builtin_mul_overflow(d.kept, kPowersOfTen[4 - d.fraction_count],
                             &ten_thousandths)) {
    return false;
  }
  const std::uint64_t limit = d.negative ? (1ULL << 63) : (1ULL << 63) - 1;
  return ten_thousandths <= limit;
}

void CheckDecimalSuffix(char suffix, const DecimalText& d, double value) {
  const bool whole = !d.point && !d.exponent_marker;
  switch (suffix) {
    case '%':
      if (!whole || value < -32768.0 || value > 32767.0) {
        Raise(ErrorCode::kTypeMismatch);
      }
      break;
    case '&':
      if (!whole || value < -2147483648.0 || value > 2147483647.0) {
        Raise(ErrorCode::kTypeMismatch);
      }
      break;
    case '@':
      if (!FitsTenThousandths(d)) Raise(ErrorCode::kTypeMismatch);
      break;
    default:  // "!" and "#" ask for what a double already is
      break;
  }
}

int RadixDigit(char c, int radix) {
  int digit = 99;
  if (c >= '0' && c <= '9') {
    digit = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    digit = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    digit = c - 'a' + 10;
  }
  return digit < radix ? digit : -1;
}

// After the "&": no blanks are skipped inside a radix number.
double ParseRadix(Scanner& in) {
  int radix = 8;
  if (in.Peek() == 'H' || in.Peek() == 'h') {
    radix = 16;
    in.Advance();
  } else if (in.Peek() == 'O' || in.Peek() == 'o') {
    in.Advance();
  }
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Advance();
  }
  std::uint64_t value = 0;
  for (int digit; (digit = RadixDigit(in.Peek(), radix)) >= 0; in.Advance()) {
    value = value * static_cast<std::uint64_t>(radix) +
            static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFULL) Raise(ErrorCode::kOverflow);
  }
  if (negative && value != 0) Raise(ErrorCode::kOverflow);
  const char suffix = in.Peek();
  if (suffix == '&') {
    if (value >= 0x80000000ULL) Raise(ErrorCode::kTypeMismatch);
    return static_cast<double>(value);
  }
  if (value <= 0xFFFFULL) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  }
  if (suffix == '%') Raise(ErrorCode::kTypeMismatch);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

double ParseNumber(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  // A long text is examined in a window of 128 characters that starts after
  // its leading blanks.
  if (text.size() >= static_cast<std::size_t>(kWindow)) {
    while (p != end && IsLeadingBlank(*p)) ++p;
    if (end - p > kWindow) end = p + kWindow;
  }
  while (p != end && IsLeadingBlank(*p)) ++p;
  Scanner in(p, end);
  if (in.Peek() == '&') {
    in.Advance();
    return ParseRadix(in);
  }
  const DecimalText d = ScanDecimal(in);
  if (!d.any_digit) return 0.0;  // a lone sign or point reads nothing
  const double value = DecimalValue(d);
  CheckDecimalSuffix(in.Peek(), d, value);
  return value;
}
