/*
 * Checks how numbers become text, from the decimal digits of a double up to the finished output.
 * Fixed tables pin the exact text for a value and a picture, and each row with a picture is
 * written twice, once from the picture text and once from the parsed picture, so that the two
 * paths cannot drift apart. The digit string underneath is also compared with the exact binary
 * expansion of many random and hand-aimed doubles. The remaining tests cover rejected pictures,
 * buffers supplied by the caller, dates, non-finite values and the console form.
 */
#include "textconv/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/exact_decimal.h"
#include "support/expect_raises.h"
#include "textconv/error_code.h"

namespace {

const CountrySettings kDefaults{};

// Changes just the two number separators and leaves the other fields at their defaults.
CountrySettings CommaCountry() {
  CountrySettings c;
  c.decimal_separator = ',';
  c.thousands_separator = '.';
  return c;
}

// Takes the length from count, so nothing here relies on a terminator after the digits.
std::string Digits(const DigitString& d) { return std::string(d.digits.data(), d.count); }

// One row of a picture table: a single or a double and the expected text.
struct PictureRow {
  bool single;
  // The cast to float happens in ExpectPictureRows, so {S, 1503.34} really formats
  // 1503.3399658203125.
  double value;  // for a single: the decimal it was rounded from
  const char* expected;
};

void ExpectPictureRows(const char* picture, std::initializer_list<PictureRow> rows,
                       const CountrySettings& country = kDefaults) {
  for (const PictureRow& row : rows) {
    SCOPED_TRACE(std::string(picture) + (row.single ? " single " : " double ") +
                 std::to_string(row.value));
    // The cast picks the overload, and the overload matters: the general form keeps 7 significant
    // digits for a single and 15 for a double.
    const std::string text = row.single
                                 ? FormatNumber(static_cast<float>(row.value), picture, country)
                                 : FormatNumber(row.value, picture, country);
    EXPECT_EQ(text, row.expected);
    // ParseNumberPicture raises an error on an empty text, so the row has to end here.
    if (*picture == '\0') continue;  // the general form has no picture to read
    // The picture read once writes the same text.
    const NumberPicture parsed = ParseNumberPicture(picture);
    const std::string from_parsed =
        row.single ? FormatNumber(static_cast<float>(row.value), parsed, country)
                   : FormatNumber(row.value, parsed, country);
    EXPECT_EQ(from_parsed, row.expected);
  }
}

constexpr bool S = true;   // single
constexpr bool D = false;  // double

TEST(MakeDigitString, WorkedExamples) {
  struct Row {
    double value;
    // Zero for both 0.0 and -0.0, which is why a negative zero is never written with a minus.
    int sign;
    const char* digits;
    // The digits are read as a fraction behind the point: value = 0.digits x 10^exponent. So 433
    // is 0.433 x 10^3 and gives 3, 0.0484 is 0.484 x 10^-1 and gives -1, and 0.1 gives 0. Trailing
    // zeros are dropped, so 100 is "1" with exponent 3.
    int exponent;
  } rows[] = {
      {433.0, 1, "433", 3},
      {0.0484, 1, "484", -1},
      {2450000.5, 1, "24500005", 7},
      {0.0, 0, "0", 0},
      {-0.0, 0, "0", 0},
      {0.1, 1, "1", 0},
      // The single nearest to 0.1 shows its exact binary value.
      {static_cast<double>(0.1f), 1, "1000000014901161", 0},
      // 1503.3399658203125: the 17th digit is an exact 5; the scaled sum
      // lands just past the threshold and rounds up.
      {static_cast<double>(1503.34f), 1, "1503339965820313", 4},
      {static_cast<double>(1503.35f), 1, "1503349975585937", 4},
      {1503.35, 1, "150335", 4},
      {2451234.1234575, 1, "24512341234575", 7},
      {0.123456785, 1, "123456785", 0},
      {-5.0, -1, "5", 1},
      {1.0 / 3, 1, "3333333333333333", 0},
      {2.0 / 3, 1, "6666666666666666", 0},
      {1e20, 1, "1", 21},
      {1e300, 1, "1", 301},
      {-1e300, -1, "1", 301},
      {0x1.fffffffffffffp+1023, 1, "1797693134862316", 309},
      {0x1p-1074, 1, "4940656458412465", -323},
      {0x0.fffffffffffffp-1022, 1, "2225073858507201", -307},
      {0x1p-1022, 1, "2225073858507201", -307},
      // Doubles just below a power of ten, the carry out of the first digit
      // (the nearest doubles to 1e24, 1e-7 and 1e153 lie below them).
      {0x1.a784379d99db4p+79, 1, "1", 25},
      {0x1.ad7f29abcaf48p-24, 1, "1", -6},
      {0x1.317e5ef3ab327p+508, 1, "1", 154},
      {0x1.fffffffffffffp-1, 1, "9999999999999999", 0},
      {99999999.9999996, 1, "999999999999996", 8},
      {0x1.9p+6, 1, "1", 3},  // 100
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const DigitString d = MakeDigitString(row.value);
    EXPECT_EQ(d.sign, row.sign);
    EXPECT_EQ(Digits(d), row.digits);
    EXPECT_EQ(d.exponent, row.exponent);
  }
}

// --- Exact oracle for the digit string ------------------------------------

// The point from which the part beyond the 16th digit rounds up, in units
// of the 16th digit, and the band around it where either result is right.
constexpr double kThreshold = 0.5001828;
// Accepts both neighbours for remainders from 0.4971828 to 0.5031828. 1503.3399658203125 has a
// remainder of exactly 0.5 and falls into this band, so its result is pinned by WorkedExamples
// instead.
constexpr double kTolerance = 0.003;

// Both candidates for one value. Each has its own exponent because adding a unit can carry past
// the first digit.
struct OracleDigits {
  std::string down, up;  // the 16-digit cut and the cut plus one unit
  int down_exponent, up_exponent;
  double remainder;       // the part beyond the 16th digit, in units
};

// Brings a digit text into the form of DigitString, which has no trailing zeros. The size check
// keeps one character, so a text of zeros ends as "0" and not empty.
std::string StripZeros(std::string s) {
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  return s;
}

// Cuts the exact expansion after 16 digits and builds the two possible results, without deciding
// between them; CheckAgainstOracle does that from the remainder.
OracleDigits OracleFor(double value) {
  const ExactDecimal exact = ExactExpansion(value);
  // A short expansion is padded with zeros so that index 15 is the 16th digit: "125" becomes
  // "1250000000000000", and adding one there adds one unit.
  std::string head = exact.digits.substr(0, 16);
  head.resize(16, '0');
  // Fifteen further digits are far finer than kTolerance, so cutting the rest cannot change the
  // verdict.
  const std::string tail = exact.digits.size() > 16 ? exact.digits.substr(16, 15) : "0";
  OracleDigits o;
  // strtod takes its decimal point from the C locale in force, so this needs a locale that uses
  // '.'.
  o.remainder = std::strtod(("0." + tail).c_str(), nullptr);
  o.down = StripZeros(head);
  o.down_exponent = exact.exponent;
  std::string up = head;
  // Adds one unit by hand: trailing nines turn to zeros until a digit below 9 can take the carry.
  int i = 15;
  while (i >= 0 && up[static_cast<std::size_t>(i)] == '9') up[static_cast<std::size_t>(i--)] = '0';
  // Sixteen nines leave no digit to raise. The double nearest to 1e24 is 999999999999999983222784:
  // the head is all nines, the remainder is about 0.83, and the rounded-up form is "1" with the
  // exponent going from 24 to 25.
  if (i < 0) {
    o.up = "1";
    o.up_exponent = exact.exponent + 1;
  } else {
    ++up[static_cast<std::size_t>(i)];
    // The carry may have left zeros at the end, as in ...199 becoming ...2, and DigitString would
    // not show them.
    o.up = StripZeros(up);
    o.up_exponent = exact.exponent;
  }
  return o;
}

// Checks one value against the oracle; false (after reporting) on a miss.
bool CheckAgainstOracle(double value, std::uint64_t seed) {
  // The value must be finite and not zero: the sign test below expects 1 or -1, while zero has
  // sign 0.
  const OracleDigits o = OracleFor(value);
  const DigitString d = MakeDigitString(value);
  const std::string got = Digits(d);
  // Digits alone are not enough, since "1" may stand for any power of ten; the exponent has to
  // match the same candidate.
  const bool is_down = got == o.down && d.exponent == o.down_exponent;
  const bool is_up = got == o.up && d.exponent == o.up_exponent;
  const bool sign_ok = d.sign == (value < 0 ? -1 : 1);
  const bool near = std::fabs(o.remainder - kThreshold) <= kTolerance;
  // Outside the band just one candidate is right, chosen by the side of the threshold the
  // remainder lies on. Inside it either will do, but any third result still fails.
  const bool ok = sign_ok && (near ? (is_down || is_up)
                                   : (o.remainder >= kThreshold ? is_up : is_down));
  if (!ok) {
    char hex[40];
    // %a shows the exact bits, so a failing value can be copied into WorkedExamples as a hex
    // literal.
    std::snprintf(hex, sizeof hex, "%a", value);
    ADD_FAILURE() << "seed " << seed << " value " << hex << ": got " << got << " E=" << d.exponent
                  << ", expected " << (o.remainder >= kThreshold ? o.up : o.down)
                  << " (remainder " << o.remainder << " units)";
  }
  return ok;
}

// Runs before trust is placed in ExactExpansion: it must return the full expansion, not 16 digits,
// with the exponent counted as in DigitString. 2^70 has 22 digits and gives 22.
TEST(MakeDigitString, OracleCheckOfTheOracle) {
  // The oracle itself, on values whose expansions are known.
  struct Row {
    double value;
    const char* digits;
    int exponent;
  } rows[] = {
      {1503.3399658203125, "15033399658203125", 4},
      {0x1p-3, "125", 0},
      {0x1p+70, "1180591620717411303424", 22},
      {0.1, "1000000000000000055511151231257827021181583404541015625", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.digits);
    const ExactDecimal e = ExactExpansion(row.value);
    EXPECT_EQ(e.digits, row.digits);
    EXPECT_EQ(e.exponent, row.exponent);
  }
}

TEST(MakeDigitString, AgreesWithTheExactExpansion) {
  constexpr std::uint64_t kSeed = 20260401;
  std::mt19937_64 random(kSeed);
  // The loops stop at 20 misses, so a broad break does not flood the log with thousands of
  // reports.
  int failures = 0;
  auto check = [&](double value) {
    // Filters what has no digits to compare. The loops below rely on this, as they produce zeros,
    // infinities and NaNs.
    if (value != 0 && std::isfinite(value) && !CheckAgainstOracle(value, kSeed)) ++failures;
  };
  // Every bit pattern is equally likely: all exponents, subnormals included.
  for (int i = 0; i < 30000 && failures < 20; ++i) {
    double value;
    const std::uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    check(value);
  }
  for (int i = 0; i < 30000 && failures < 20; ++i) {
    float single;
    // Keeps the low 32 bits of the draw, which again makes each single bit pattern equally likely.
    const auto bits = static_cast<std::uint32_t>(random());
    std::memcpy(&single, &bits, sizeof single);
    check(static_cast<double>(single));
  }
  // Around every power of ten, a few steps either side.
  for (int k = -323; k <= 308 && failures < 20; ++k) {
    const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    double below = power, above = power;
    // The first step tests the power itself. Near the bottom, 1e-323 is two of the smallest steps,
    // so below reaches 0 in the third round and check skips it.
    for (int step = 0; step < 3; ++step) {
      check(below);
      check(above);
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, HUGE_VAL);
    }
    // Outside the range of a single this gives 0 or infinity, both skipped. For infinity the
    // neighbour on the next line is the largest finite single, which is checked.
    const float single = std::strtof(("1e" + std::to_string(k)).c_str(), nullptr);
    check(static_cast<double>(single));
    check(static_cast<double>(std::nextafter(single, 0.0f)));
  }
  // Aimed at the threshold: the double nearest to d1...d16 plus a part just
  // around 0.5001828 of a unit, and its neighbours.
  std::uniform_int_distribution<std::uint64_t> sixteen(1'000'000'000'000'000ULL,
                                                       9'999'999'999'999'999ULL);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::uniform_int_distribution<int> offset(-2000, 2000);
  for (int i = 0; i < 20000 && failures < 20; ++i) {
    char text[64];
    // The seven decimals run from 4981828 to 5021828, that is 0.4981828 to 0.5021828 of a unit.
    // Rounding to a double then shifts the real remainder, which OracleFor computes afresh.
    // Exponents from 294 up overflow to infinity; check skips that, while the neighbour towards
    // zero is the largest double and is tested.
    std::snprintf(text, sizeof text, "%llu.%07de%d", static_cast<unsigned long long>(sixteen(random)),
                  5001828 + offset(random) * 10, exponent(random));
    const double value = std::strtod(text, nullptr);
    check(value);
    check(std::nextafter(value, 0.0));
    check(std::nextafter(value, HUGE_VAL));
  }
  EXPECT_EQ(failures, 0) << "seed " << kSeed;
}

TEST(FormatNumber, WholeNumberPicture) {
  // '#' writes nothing for a missing digit, so a value that rounds to zero gives an empty text,
  // and -0.4 loses its minus with its digits. The places set no limit on precision: 1234567890 as
  // a single is 1234567936 and shows in full.
  ExpectPictureRows("##########", {
                                      {S, 0, ""},
                                      {S, 1, "1"},
                                      {S, 433, "433"},
                                      {S, 16777216, "16777216"},
                                      {S, 1234567890, "1234567936"},
                                      {S, 0.4, ""},
                                      {S, 0.5, "1"},
                                      {S, -0.4, ""},
                                      {S, -433, "-433"},
                                  });
}

TEST(FormatNumber, MagnitudePicture) {
  // The point is written even with no digits around it. 1503.35 shows the difference between the
  // types: the single is 1503.3499755859375 and gives 1503.3, the double has the digits 150335 and
  // rounds up to 1503.4. A sixth integer digit is written although the picture has five places.
  ExpectPictureRows("#####.#", {
                                   {S, 1503.34, "1503.3"},
                                   {S, 1503.35, "1503.3"},
                                   {D, 1503.35, "1503.4"},
                                   {S, 1500, "1500."},
                                   {S, 0.15, ".2"},
                                   {S, 0.04, "."},
                                   {S, 0, "."},
                                   {S, 99999.95, "100000."},
                                   {S, 123456.7, "123456.7"},
                                   {S, -3.34, "-3.3"},
                                   {S, -0.04, "."},
                               });
}

TEST(FormatNumber, JulianDatePicture) {
  // Rounding works on the decimal digits of MakeDigitString: 2451234.1234575 has a 5 in the
  // seventh decimal and gives .123458. With 99999999.9999996 the carry runs through all digits and
  // adds an integer position.
  ExpectPictureRows("#######.######", {
                                          {D, 2450000.5, "2450000.5"},
                                          {D, 2451234.123456789, "2451234.123457"},
                                          {D, 2451234.1234575, "2451234.123458"},
                                          {D, 2450000, "2450000."},
                                          {D, 0, "."},
                                          {D, 0.00000049, "."},
                                          {D, 0.0000005, ".000001"},
                                          {D, 99999999.9999996, "100000000."},
                                          {D, -2450000.5, "-2450000.5"},
                                          // Integer positions beyond the 16 digits write 0.
                                          {D, 1e20, "100000000000000000000."},
                                      });
}

TEST(FormatNumber, AnglePicture) {
  // The ninth decimal decides here: 0.123456785 ends in 5 and becomes .12345679, while 0.000000001
  // vanishes and leaves the bare point.
  ExpectPictureRows("##.########", {
                                       {D, 6.283185307179586, "6.28318531"},
                                       {D, 0.123456785, ".12345679"},
                                       {D, 1, "1."},
                                       {D, 0.5, ".5"},
                                       {D, 0, "."},
                                       {D, 123.456, "123.456"},
                                       {D, 0.000000001, "."},
                                       {D, 0.000000005, ".00000001"},
                                       {D, 99.999999999, "100."},
                                       {D, -1.5, "-1.5"},
                                   });
}

TEST(FormatNumber, EccentricityPicture) {
  // '0' forces a digit where '#' would leave a gap, so zero is "0." and not ".". A negative value
  // that rounds to zero still drops its sign.
  ExpectPictureRows("0.#######", {
                                     {D, 0.0484, "0.0484"},
                                     {D, 0.123456789, "0.1234568"},
                                     {D, 0.99999995, "1."},
                                     {D, 0, "0."},
                                     {D, 0.00000005, "0.0000001"},
                                     {D, 0.00000004, "0."},
                                     {D, 1.5, "1.5"},
                                     {D, -0.5, "-0.5"},
                                     {D, -0.00000004, "0."},
                                 });
}

TEST(FormatNumber, InclinationPicture) {
  ExpectPictureRows("0.########", {
                                      {D, 0.25, "0.25"},
                                      {D, 3.14159265358979, "3.14159265"},
                                      {D, 0, "0."},
                                      {D, 0.000000001, "0."},
                                      {D, 0.000000005, "0.00000001"},
                                      {D, 2, "2."},
                                  });
}

TEST(FormatNumber, GeneralForm) {
  // Plain notation lasts as long as the number fits 7 digits for a single or 15 for a double.
  // 0.0001234 needs seven decimals and stays plain, 0.00001234 would need eight and turns into
  // 1.234E-5. The exponent letter is E for a single and D for a double. 9999999.5 is already
  // 10000000 once cast to a single.
  ExpectPictureRows("", {
                            {S, 433, "433"},
                            {S, 0, "0"},
                            {S, -5, "-5"},
                            {S, 0.5, ".5"},
                            {S, 1503.34, "1503.34"},
                            {S, 1234567, "1234567"},
                            {S, 12345678, "1.234568E+7"},
                            {S, 10000000, "1E+7"},
                            {S, 0.0001234, ".0001234"},
                            {S, 0.00001234, "1.234E-5"},
                            // A single stores 16777217 as 16777216.
                            {S, 16777217, "1.677722E+7"},
                            {S, 9999999.5, "1E+7"},
                            {D, 2450000.5, "2450000.5"},
                            {D, 1.0 / 3, ".333333333333333"},
                            {D, 2.0 / 3, ".666666666666667"},
                            {D, 0.00001, ".00001"},
                            {D, 1e15, "1D+15"},
                            {D, 123456789012345, "123456789012345"},
                            {D, 1234567890123456, "1.23456789012346D+15"},
                            {D, -1e300, "-1D+300"},
                            {D, -0.25, "-.25"},
                            {D, 50000, "50000"},
                            {D, 0x1p-1074, "4.94065645841247D-324"},
                        });
}

TEST(FormatNumber, CountryDecimalSeparator) {
  const CountrySettings comma = CommaCountry();
  // The picture keeps '.' as its point whatever the country; just the written character changes.
  ExpectPictureRows("#######.######", {{D, 2450000.5, "2450000,5"}, {D, 0, ","}}, comma);
  ExpectPictureRows("0.#######", {{D, 0.0484, "0,0484"}}, comma);
  ExpectPictureRows("", {{S, 0.5, ",5"}, {S, 12345678, "1,234568E+7"}}, comma);
  // The console form takes no country and writes a point.
  EXPECT_EQ(ConsoleNumberText(0.5f), " .5");
}

TEST(FormatNumber, LiteralCharactersStandWhereTheyAre) {
  // The minus goes in front of the whole text, before a leading literal.
  ExpectPictureRows("a##.#b", {{D, 12.34, "a12.3b"}, {D, -1.25, "-a1.3b"}, {D, 0, "a.b"}});
  // Digits fill the places from the right and surplus ones come out at the first place, so 345
  // gives "34-5". The '-' in "-3" is the literal, not a sign.
  ExpectPictureRows("#-#", {{D, 12, "1-2"}, {D, 3, "-3"}, {D, 345, "34-5"}});
  ExpectPictureRows("00.00", {{D, 1.5, "01.50"}, {D, 0, "00.00"}, {D, 123.456, "123.46"}});
  // Fraction "0" placeholders beyond the 16 digits write 0.
  ExpectPictureRows("0.00000000000000000000", {{D, 0.1, "0.10000000000000000000"}});
  // Without integer placeholders the integer digits stand before the point.
  ExpectPictureRows(".##", {{D, 5.25, "5.25"}, {D, 0.5, ".5"}});
}

TEST(FormatNumber, UnsupportedPicturesRaiseIllegalFunctionCall) {
  const char* pictures[] = {"#;#",     "#,###.##", "##%",  "0.00E+00", "0.0e-0",
                            "\"x\"#", "\\##",     "#.#.#", "abc",      "*#"};
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    // 1.5 formats well under a valid picture, so the error can come from the picture alone.
    EXPECT_RAISES(FormatNumber(1.5, picture, kDefaults), ErrorCode::kIllegalFunctionCall);
  }
}

TEST(ParseNumberPicture, PlacesAndSections) {
  struct Row {
    const char* picture;
    const char* integer_section;
    const char* fraction_section;
    bool has_point;
    // Counts the placeholders, not the characters: "a##" is three characters long but has two
    // places.
    int integer_places;
    int fraction_places;
  };
  const Row rows[] = {
      {"##########", "##########", "", false, 10, 0},
      {"#######.######", "#######", "######", true, 7, 6},
      {"0.#######", "0", "#######", true, 1, 7},
      {"#####.#", "#####", "#", true, 5, 1},
      {"a##.#b", "a##", "#b", true, 2, 1},
      {".##", "", "##", true, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    const NumberPicture p = ParseNumberPicture(row.picture);
    EXPECT_EQ(p.integer_section, row.integer_section);
    EXPECT_EQ(p.fraction_section, row.fraction_section);
    EXPECT_EQ(p.has_point, row.has_point);
    EXPECT_EQ(p.integer_places, row.integer_places);
    EXPECT_EQ(p.fraction_places, row.fraction_places);
  }
  // A constant picture is read while compiling.
  constexpr NumberPicture kMagnitude = ParseNumberPicture("#####.#");
  // Doubles as a check that ParseNumberPicture can still be evaluated at compile time; the build
  // breaks if it cannot.
  static_assert(kMagnitude.integer_places == 5 && kMagnitude.fraction_places == 1);
}

// Adds the empty text to the list: FormatNumber takes it as the general form, but a parsed picture
// needs at least one place.
TEST(ParseNumberPicture, UnsupportedPicturesRaiseIllegalFunctionCall) {
  const char* pictures[] = {"#;#",     "#,###.##", "##%",  "0.00E+00", "0.0e-0",
                            "\"x\"#", "\\##",     "#.#.#", "abc",      "*#", ""};
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    EXPECT_RAISES(ParseNumberPicture(picture), ErrorCode::kIllegalFunctionCall);
  }
}

TEST(FormatNumber, ParsedPictureKeepsTheCallersBufferBound) {
  constexpr NumberPicture kJulianDate = ParseNumberPicture("#######.######");
  // The picture has to be constexpr, because the size of an array must be known at compile time.
  char buffer[FormatNumberBufferSize(kJulianDate)];
  EXPECT_EQ(std::string(buffer, FormatNumberInto(buffer, 2451234.1234575, kJulianDate, kDefaults)),
            "2451234.123458");
  constexpr NumberPicture kOne = ParseNumberPicture("#");
  char wide[FormatNumberBufferSize(kOne)];
  // The largest double has 309 integer digits, and the minus makes 310. They are all written
  // though the picture has one place, so the buffer size must allow for far more than the length
  // of the picture.
  EXPECT_EQ(FormatNumberInto(wide, -0x1.fffffffffffffp+1023, kOne, kDefaults), 310u);
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), kOne, kDefaults), "inf");
}

TEST(FormatNumber, DateTimePictureGoesToTheDateFormatter) {
  // The whole part counts days and the fraction is the time: 0.58552083333 x 86400 is just short
  // of 50589 seconds, which has to round to 14:03:09 and not be cut to 14:03:08. The letters mm
  // mean the minute after hh and the month in the picture below.
  EXPECT_EQ(FormatNumber(36196.58552083333, "DD-mmm-YYYY hh:mm:ss", kDefaults),
            "05-Feb-1999 14:03:09");
  EXPECT_EQ(FormatNumber(36526.0f, "dd/mm/yyyy", kDefaults), "01/01/2000");
}

TEST(FormatNumber, NonFiniteValuesGiveAShortText) {
  // No digits exist to place, so the picture has no effect on the text.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FormatNumber(inf, "##.########", kDefaults), "inf");
  EXPECT_EQ(FormatNumber(-inf, "", kDefaults), "-inf");
  EXPECT_EQ(FormatNumber(static_cast<float>(nan), "#####.#", kDefaults), "nan");
  EXPECT_EQ(ConsoleNumberText(inf), " inf");
}

TEST(FormatNumberInto, WritesTheSameTextIntoTheCallersBuffer) {
  char buffer[FormatNumberBufferSize("#######.######")];
  const std::size_t n = FormatNumberInto(buffer, 2451234.1234575, "#######.######", kDefaults);
  EXPECT_EQ(std::string(buffer, n), "2451234.123458");
  char small[FormatNumberBufferSize("##########")];
  // The inner call is an argument, so it has filled the buffer before the string constructor
  // copies from it.
  EXPECT_EQ(std::string(small, FormatNumberInto(small, 433.0f, "##########", kDefaults)), "433");
  // The widest integer part a double can have fits the bound.
  char wide[FormatNumberBufferSize("#")];
  EXPECT_EQ(FormatNumberInto(wide, -0x1.fffffffffffffp+1023, "#", kDefaults), 310u);
}

TEST(ConsoleNumberText, Integers) {
  struct Row {
    // The 16-bit type selects the integer form. -32768 is the edge case, as its positive
    // counterpart does not fit the type.
    std::int16_t value;
    // A number that is not negative gets a blank where the minus would stand.
    const char* expected;
  } rows[] = {{53, " 53"}, {0, " 0"}, {-5, "-5"}, {-32768, "-32768"}, {32767, " 32767"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(ConsoleNumberText(row.value), row.expected);
  }
}

TEST(ConsoleNumberText, SinglesAndDoubles) {
  EXPECT_EQ(ConsoleNumberText(123.0f), " 123");
  // The console form pads the exponent to two digits, E+07, where the general form writes E+7.
  // Three-digit exponents such as D-100 stay as they are.
  EXPECT_EQ(ConsoleNumberText(12345678.0f), " 1.234568E+07");
  EXPECT_EQ(ConsoleNumberText(10000000.0f), " 1E+07");
  EXPECT_EQ(ConsoleNumberText(0.00001234f), " 1.234E-05");
  EXPECT_EQ(ConsoleNumberText(-0.25f), "-.25");
  EXPECT_EQ(ConsoleNumberText(0.0f), " 0");
  // Negative zero gets the blank of a positive number, in line with its sign of 0 in the digit
  // string.
  EXPECT_EQ(ConsoleNumberText(-0.0f), " 0");
  EXPECT_EQ(ConsoleNumberText(1e15), " 1D+15");
  EXPECT_EQ(ConsoleNumberText(-1e300), "-1D+300");
  EXPECT_EQ(ConsoleNumberText(1e-100), " 1D-100");
  EXPECT_EQ(ConsoleNumberText(2450000.5), " 2450000.5");
}

}  // namespace
