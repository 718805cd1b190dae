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
set(run_under_wine ${VANTREL_WINDOWS_TESTS}/run_under_wine.sh)

# Test files of shared code that need a POSIX system for their fixtures
# (pseudo-terminals, descriptors, pipes and FIFOs, mounts, symbolic links,
# POSIX signals, fork and users); the *_windows_test.cpp files and the
# end-to-end scripts under Wine stand for them. The tests of a platform's
# own file follow it by name (*_posix_test.cpp).
string(JOIN "|" posix_only_tests redirected_console clock files
  files_ownership database convert convert_prune path_setup update)
set(VANTREL_POSIX_ONLY_TESTS "/(${posix_only_tests})_test\\.cpp$")

add_test(NAME wine.prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh
  "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} make)
add_test(NAME wine.prefix_end COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh
  "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} end)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120 SKIP_RETURN_CODE 77)
set_tests_properties(wine.prefix_end PROPERTIES FIXTURES_CLEANUP wine SKIP_RETURN_CODE 77)

# Holds a file open as another Windows program would, for the file-in-use
# tests.
add_executable(windows_hold_file ${VANTREL_WINDOWS_TESTS}/hold_file.cpp)
set_target_properties(windows_hold_file PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The program as the end-to-end scripts run it: one executable path that
# starts vantrel.exe in this build's prefix, whatever environment the
# script gives it (they run it under `env -i`). The scripts choose the
# console's drawing; the program has no idea of Wine.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/vantrel-wine
  CONTENT "#!/bin/sh
# vantrel.exe under Wine in the prefix of this build's test run. Wine's
# console takes the virtual-terminal mode but draws the sequences written
# through it out of place, so the screens compared are drawn through the
# console output API unless the caller sets VANTREL_CONSOLE_DRAWING itself.
WINEPREFIX='${VANTREL_WINEPREFIX}' WINEDEBUG=-all
VANTREL_CONSOLE_DRAWING=\${VANTREL_CONSOLE_DRAWING-api}
export WINEPREFIX WINEDEBUG VANTREL_CONSOLE_DRAWING
. '${VANTREL_WINDOWS_TESTS}/wine_layout.sh'
exec $wine_layout '${VANTREL_WINE}' '$<TARGET_FILE:vantrel>' \"$@\"
"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)

function(vantrel_wine_unit_test name)
  add_test(NAME ${name}
    COMMAND bash ${run_under_wine} "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} exe $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "VANTREL_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;VANTREL_TEST_TMPDIR=/tmp")
endfunction()

# Windows scripts that look at the built files without running them.
set(VANTREL_WINDOWS_WITHOUT_WINE package_test)

# The end-to-end scripts that hold on Windows as they stand (the same
# transcripts, screens and ELM bytes as on Linux), and the Windows ones.
# The others send POSIX signals to the program (under Wine a SIGTERM ends
# the process at once, unlike a console event), lean on how a Linux tty
# treats Ctrl+C (Wine's console leaves the terminal's ISIG on, so typed-
# ahead keys are flushed with it), or make conditions Wine reports
# otherwise (a read-only mount is "access denied", a Unix symbolic link an
# ordinary file, a prefix cannot be used by another user).

set(VANTREL_E2E_ON_WINDOWS setup_redirected conversion_redirected block_tmux
  fault_typed_input fault_disk_full fault_settings fault_database fault_vanish update_retry
  update_auth)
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
    if(script_name IN_LIST VANTREL_WINDOWS_WITHOUT_WINE)
      add_test(NAME ${test_name}
        COMMAND bash ${script} $<TARGET_FILE:vantrel> ${CMAKE_BINARY_DIR})
      set_tests_properties(${test_name} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
      continue()
    endif()
    add_test(NAME ${test_name}
      COMMAND bash ${run_under_wine} "${VANTREL_WINE}" ${VANTREL_WINEPREFIX} run
        bash ${script} ${CMAKE_BINARY_DIR}/vantrel-wine ${CMAKE_BINARY_DIR})
    set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
      SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
