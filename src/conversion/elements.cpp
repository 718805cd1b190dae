// Day number and elements: every step an x87 extended operation, every
// stored value rounded once, in the order the digits depend on.
#include "conversion/elements.h"

#include <charconv>
#include <string>
#include <string_view>

#include "textconv/arithmetic.h"
#include "textconv/error_code.h"
#include "textconv/number_parse.h"

namespace {

// Constants as the program stores them; each enters the extended
// arithmetic exactly as that stored value.
constexpr double kGaussK = 0.017202099;              // radians per day
constexpr double kAxisExponent = 1.5;
// 180 / 3.141592654 as a double: the mean motion's degrees per radian.
constexpr double kDegreesPerRadianMotion = 0x1.ca5dc1a53b118p+5;  // 57.29577950560105
// The angles' own degrees per radian, different in the ninth decimal.
constexpr double kDegreesPerRadianAngles = 57.29577951;
constexpr double kJulianDate1900 = 2415020;
constexpr double kOne = 1;
constexpr float kMagnitudePacking = 10000;
constexpr float kCentury = 100, kFour = 4, kTwo = 2;
constexpr std::int16_t kFirstGregorianYear = 1582;
constexpr float kYearLength = 365.25f, kThreeQuarters = 0.75f;
constexpr double kDayNumberOffset = 694025;
// 30.6001 does not fit a single: the stored value is 30.600099563598633.
constexpr float kMonthFactor = 30.6001f;
constexpr float kHalfDay = 0.5f;

// 16-bit integer arithmetic overflows with 6, like every integer store.
std::int16_t Int16(int value) {
  if (value < -32768 || value > 32767) Raise(ErrorCode::kOverflow);
  return static_cast<std::int16_t>(value);
}

std::int16_t EpochPart(std::string_view epoch, std::size_t first, std::size_t width) {
  return static_cast<std::int16_t>(
      RoundToInteger(ParseNumber(epoch.substr(first, width)), 16));
}

// The shortest text that reads back as `value`, with a point whatever the
// locale: the value as the record gave it, for the message.
std::string ValueText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

[[noreturn]] void RefuseValue(const char* field, double value, const char* why) {
  Raise(ErrorCode::kIllegalFunctionCall, std::string(field) + " " + ValueText(value) + " " + why);
}

// Julian years before the Gregorian switch, as DayNumber counts them.
bool IsLeapYear(std::int16_t year) {
  if (year < kFirstGregorianYear) return year % 4 == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::int16_t year, std::int16_t month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

void CheckOrbitValues(const AsteroidRecord& record, const EpochParts& epoch) {
  if (!(record.Eccentricity >= 0 && record.Eccentricity < 1)) {
    RefuseValue("eccentricity", record.Eccentricity, "is not from 0 to below 1");
  }
  if (!(record.Inclination >= 0 && record.Inclination <= 180)) {
    RefuseValue("inclination", record.Inclination, "is not from 0 to 180 degrees");
  }
  const struct {
    const char* name;
    double value;
  } angles[] = {{"mean anomaly", record.MeanAnomaly},
                {"argument of perihelion", record.ArgPerihelion},
                {"ascending node", record.AscendingNode}};
  for (const auto& angle : angles) {
    if (!(angle.value >= 0 && angle.value <= 360)) {
      RefuseValue(angle.name, angle.value, "is not from 0 to 360 degrees");
    }
  }
  if (epoch.EpochMonth < 1 || epoch.EpochMonth > 12) {
    Raise(ErrorCode::kIllegalFunctionCall,
          "epoch month " + std::to_string(epoch.EpochMonth) + " does not exist");
  }
  if (epoch.EpochDay < 1 || epoch.EpochDay > DaysInMonth(epoch.EpochYear, epoch.EpochMonth)) {
    Raise(ErrorCode::kIllegalFunctionCall,
          "epoch day " + std::to_string(epoch.EpochDay) + " of month " +
              std::to_string(epoch.EpochMonth) + " of " + std::to_string(epoch.EpochYear) +
              " does not exist");
  }
}

float DayNumber(std::int16_t year, std::int16_t month, std::int16_t day) {
  std::int16_t y = year;
  if (year < 0) y = Int16(year + 1);  // -1 is the year before year 1
  std::int16_t m = month;
  if (month < 3) {
    y = Int16(y - 1);
    m = Int16(month + 12);
  }

  float b = 0;
  if (year >= kFirstGregorianYear) {
    const float a = StoreSingle(FloorNumber(static_cast<Extended>(y) / kCentury));
    b = StoreSingle((kTwo - Extended{a}) + FloorNumber(Extended{a} / kFour));
  }

  float c;
  if (y < 0) {
    c = StoreSingle(TruncateNumber(static_cast<Extended>(y) * kYearLength - kThreeQuarters) -
                    kDayNumberOffset);
  } else {
    c = StoreSingle(FloorNumber(static_cast<Extended>(y) * kYearLength) - kDayNumberOffset);
  }
  const float d = StoreSingle(FloorNumber(static_cast<Extended>(Int16(m + 1)) * kMonthFactor));

  return StoreSingle(((Extended{b} + c) + d) + (static_cast<Extended>(day) - kHalfDay));
}

EpochParts ComputeEpoch(const AsteroidRecord& record) {
  const std::string_view epoch = record.Epoch.view();
  EpochParts parts;
  parts.EpochYear = EpochPart(epoch, 0, 4);
  parts.EpochMonth = EpochPart(epoch, 4, 2);
  parts.EpochDay = EpochPart(epoch, 6, 2);
  parts.DayNumber = DayNumber(parts.EpochYear, parts.EpochMonth, parts.EpochDay);
  return parts;
}

ElementSet ComputeOrbit(const AsteroidRecord& record, const EpochParts& epoch) {
  ElementSet set;
  set.epoch = epoch;

  // k / a^1.5 is stored (radians per day) before the conversion to degrees:
  // two roundings to double, in this order.
  const Extended power = RaisePower(record.SemimajorAxis, kAxisExponent);
  const double radians_per_day = StoreDouble(Divide(kGaussK, power));
  set.MeanMotion = StoreDouble(Extended{radians_per_day} * kDegreesPerRadianMotion);

  set.SincePerihelion = StoreDouble(Divide(record.MeanAnomaly, set.MeanMotion));
  set.PerihelionJD =
      StoreDouble((Extended{epoch.DayNumber} - set.SincePerihelion) + kJulianDate1900);
  set.PerihelionDistance =
      StoreDouble((Extended{kOne} - record.Eccentricity) * record.SemimajorAxis);

  set.InclinationRadians =
      StoreDouble(Divide(record.Inclination, kDegreesPerRadianAngles));
  set.ArgPerihelionRadians =
      StoreDouble(Divide(record.ArgPerihelion, kDegreesPerRadianAngles));
  set.AscendingNodeRadians =
      StoreDouble(Divide(record.AscendingNode, kDegreesPerRadianAngles));

  set.MagnitudeField = StoreSingle(Extended{record.SlopeParameter} * kMagnitudePacking +
                                   record.AbsMagnitude);
  set.EpochJD = StoreDouble(Extended{epoch.DayNumber} + kJulianDate1900);
  return set;
}

ElementSet ComputeElements(const AsteroidRecord& record) {
  const EpochParts epoch = ComputeEpoch(record);
  const ElementSet elements = ComputeOrbit(record, epoch);
  CheckOrbitValues(record, epoch);
  return elements;
}
