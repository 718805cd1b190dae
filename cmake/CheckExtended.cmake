# The arithmetic is defined on the x87 80-bit extended format (64-bit
# significand, 15-bit exponent). Refuse to build where long double is anything
# else, rather than writing ELM files whose last digits differ.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64, "");
static_assert(std::numeric_limits<long double>::max_exponent == 16384, "");
int main() { return 0; }
]=] VANTREL_HAS_X87_EXTENDED)
if(NOT VANTREL_HAS_X87_EXTENDED)
  message(FATAL_ERROR
    "vantrel needs long double to be the x87 extended format (64-bit "
    "significand); this compiler/platform provides something else. Build on "
    "x86-64 with GCC or Clang.")
endif()
