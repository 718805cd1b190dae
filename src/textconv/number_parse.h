// ParseNumber: the one lenient reader of numbers from text (record fields,
// typed answers). Malformed text is never an error: the longest number at the
// front, or 0.
#pragma once

#include <string_view>

#include "textconv/arithmetic.h"

// "1.5" -> 1.5; " 1 2 3" -> 123; "1,000" -> 1; "&HFFFF" -> -1; "abc" -> 0.
// Raises 6 on overflow (and radix overflow), 13 on a type-suffix mismatch.
double ParseNumber(std::string_view text);
