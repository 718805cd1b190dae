# The arithmetic is defined on the x87 extended format (64-bit significand,
# 15-bit exponent). Two implementations of it (src/textconv/extended.h):
# the compiler's long double where that is the x87 format (x86-64, Linux and
# MinGW: the default there, fast), and a software type everywhere else.
# -DVANTREL_SOFT_EXTENDED=ON takes the software type on x86-64 as well, so
# that every test runs against it. Both need 128-bit integers.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
unsigned __int128 wide = 1;
int main() { return static_cast<int>(wide >> 64); }
]=] VANTREL_HAS_INT128)
if(NOT VANTREL_HAS_INT128)
  message(FATAL_ERROR
    "vantrel needs a compiler with 128-bit integers (unsigned __int128, as GCC "
    "and Clang have on every 64-bit processor): its extended arithmetic is "
    "built on them. This compiler has none.")
endif()

check_cxx_source_compiles([=[
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64, "");
static_assert(std::numeric_limits<long double>::max_exponent == 16384, "");
int main() { return 0; }
]=] VANTREL_HAS_X87_EXTENDED)
if(VANTREL_HAS_X87_EXTENDED)
  set(vantrel_soft_default OFF)
else()
  set(vantrel_soft_default ON)
endif()
option(VANTREL_SOFT_EXTENDED
  "Extended arithmetic in software (the default where long double is not the x87 format)"
  ${vantrel_soft_default})
if(NOT VANTREL_SOFT_EXTENDED AND NOT VANTREL_HAS_X87_EXTENDED)
  message(FATAL_ERROR
    "long double is not the x87 extended format with this compiler: configure "
    "with -DVANTREL_SOFT_EXTENDED=ON (the software arithmetic).")
endif()
if(VANTREL_SOFT_EXTENDED)
  add_compile_definitions(VANTREL_SOFT_EXTENDED=1)
  message(STATUS "Arithmetic: software extended")
else()
  add_compile_definitions(VANTREL_SOFT_EXTENDED=0)
  message(STATUS "Arithmetic: x87 extended")
endif()
