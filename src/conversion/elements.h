// Element computation: the day number and the ELM elements of one record,
// in a fixed order of x87 extended operations and stores. Pure.
#pragma once

#include <cstdint>

#include "conversion/database.h"

// Days from 1900 January 0.5 to 0 h of the date, as a single; dates of 1582
// and later get the Gregorian correction. 2000-01-01 -> 36524.5,
// 1899-12-31 -> -0.5, 1582-10-15 -> -115859.5, 0-0-0 -> -693994.5.
// Raises 6 when a 16-bit step overflows.
float DayNumber(std::int16_t year, std::int16_t month, std::int16_t day);

// The epoch parts of a record: characters 1-4, 5-6 and 7-8 of the epoch,
// each rounded to a 16-bit integer (ties to even; 6 outside the range),
// and their day number.
struct EpochParts {
  std::int16_t EpochYear = 0;
  std::int16_t EpochMonth = 0;
  std::int16_t EpochDay = 0;
  float DayNumber = 0;
  bool operator==(const EpochParts&) const = default;
};

struct ElementSet {
  EpochParts epoch;
  double MeanMotion = 0;          // degrees per day
  double SincePerihelion = 0;     // days
  double PerihelionJD = 0;
  double PerihelionDistance = 0;  // AU
  double InclinationRadians = 0;
  double ArgPerihelionRadians = 0;
  double AscendingNodeRadians = 0;
  float MagnitudeField = 0;       // G x 10000 + H
  double EpochJD = 0;
  bool operator==(const ElementSet&) const = default;
};

EpochParts ComputeEpoch(const AsteroidRecord& record);

// Everything after the epoch step. Raises 11 for a semimajor axis of 0,
// 5 for a negative one, 6 when a stored result overflows.
ElementSet ComputeOrbit(const AsteroidRecord& record, const EpochParts& epoch);

// ComputeEpoch, then ComputeOrbit.
ElementSet ComputeElements(const AsteroidRecord& record);
