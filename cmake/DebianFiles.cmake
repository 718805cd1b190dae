# Run at install time for the Debian package only: the files named in
# VANTREL_COMPRESSED ("source|destination folder" pairs) go in compressed, as
# Debian policy wants the manual page and the changelog. gzip -9n stores no
# name or time stamp, so the same sources give the same package bytes.
foreach(pair IN LISTS VANTREL_COMPRESSED)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 destination)
  get_filename_component(name "${source}" NAME)
  set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}")
  set(target "${folder}/${name}.gz")
  message(STATUS "Installing: ${target}")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${source} failed: ${status}")
  endif()
  # Not left to the umask, as install(FILES) does not leave it either.
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
