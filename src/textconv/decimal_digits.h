// Writing a whole number's decimal digits into a caller's buffer, shared by
// the number and the date/time writers (no allocation, no locale).
#pragma once

// The digits of `value` with leading zeros up to `min_digits` (at most 11);
// returns the position after the last digit. 7, 2 -> "07".
inline char* WriteDecimalDigits(char* out, unsigned value, int min_digits) {
  char reversed[12];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < min_digits && n < 12) reversed[n++] = '0';
  while (n > 0) *out++ = reversed[--n];
  return out;
}
