# Tests of the Windows build, run under Wine on the build machine. One Wine
# prefix per test run, made by the wine_prefix fixture before every other
# test and shared by them; a machine without Wine shows them as skipped.

find_program(VANTREL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VANTREL_WINE NAMES wine64 wine)
if(NOT VANTREL_WINE)
  set(VANTREL_WINE "")
  message(STATUS "Wine not found: the Windows tests will be skipped")
endif()
set(VANTREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(VANTREL_WINDOWS_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(wine_test ${VANTREL_WINDOWS_TESTS}/wine_test.sh)

# Unit tests that need a POSIX system (pseudo-terminals, descriptors,
# signals); their Windows counterparts are the windows_*_test.cpp files.
set(VANTREL_POSIX_ONLY_TESTS
  "/(terminal_console|redirected_console|file_system|clock)_test\\.cpp$")

add_test(NAME wine.prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh
  "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} make)
add_test(NAME wine.prefix_end COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh
  "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} end)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120 SKIP_RETURN_CODE 77)
set_tests_properties(wine.prefix_end PROPERTIES FIXTURES_CLEANUP wine SKIP_RETURN_CODE 77)

# The program as the end-to-end scripts run it: one executable path that
# starts vantrel.exe in this build's prefix, whatever environment the
# script gives it (they run it under `env -i`).
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/vantrel-wine
  CONTENT "#!/bin/sh
# vantrel.exe under Wine in the prefix of this build's test run.
WINEPREFIX='${VANTREL_WINEPREFIX}' WINEDEBUG=-all exec '${VANTREL_WINE}' '$<TARGET_FILE:vantrel>' \"$@\"
"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)

function(vantrel_wine_unit_test name)
  add_test(NAME ${name}
    COMMAND bash ${wine_test} "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} exe $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "VANTREL_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
endfunction()

# The end-to-end scripts that hold on Windows as they stand (the same
# transcripts, screens and ELM bytes as on Linux), and the Windows ones.
set(VANTREL_E2E_ON_WINDOWS setup_redirected conversion_redirected setup_tmux conversion_tmux
  fault_typed_input)
function(vantrel_wine_e2e_tests all_scripts)
  file(GLOB windows_scripts CONFIGURE_DEPENDS ${VANTREL_WINDOWS_TESTS}/*_test.sh)
  set(scripts ${windows_scripts})
  foreach(script IN LISTS all_scripts)
    get_filename_component(script_name ${script} NAME_WE)
    string(REGEX REPLACE "_test$" "" shared_name ${script_name})
    if(shared_name IN_LIST VANTREL_E2E_ON_WINDOWS)
      list(APPEND scripts ${script})
    endif()
  endforeach()
  foreach(script IN LISTS scripts)
    get_filename_component(script_name ${script} NAME_WE)
    get_filename_component(script_dir ${script} DIRECTORY)
    get_filename_component(kind ${script_dir} NAME)
    set(test_name e2e.${script_name})
    if(kind STREQUAL "windows")
      set(test_name windows.${script_name})
    endif()
    add_test(NAME ${test_name}
      COMMAND bash ${wine_test} "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} run
        bash ${script} ${CMAKE_BINARY_DIR}/vantrel-wine ${CMAKE_BINARY_DIR})
    set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
      SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
