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

// Refuses (5) a record whose values no orbit can have, naming the field:
// an eccentricity outside 0 to below 1 (1.5 would give a negative
// perihelion distance), an inclination outside 0-180 degrees, an angle
// outside 0-360 degrees, an epoch that is no date (month 13, day 32, 30
// February). Called after ComputeOrbit, so that what that computation
// stops with keeps its own error: the zero-filled record past the end
// divides by zero (11), a negative semimajor axis has no power 1.5 (5).
//   e 0.0763 in 2014-12-09 -> returns; e 1.5 -> "eccentricity 1.5 is not
//   from 0 to below 1"; epoch 20141309 -> "epoch month 13 does not exist"
void CheckOrbitValues(const AsteroidRecord& record, const EpochParts& epoch);

// ComputeEpoch, ComputeOrbit, then CheckOrbitValues.
ElementSet ComputeElements(const AsteroidRecord& record);
