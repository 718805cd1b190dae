# `make package-windows`: vantrel-<version>-windows-x86_64.zip in the build
# folder, with the program, a README for Windows users and the manual.
add_custom_target(package-windows
  COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/windows/make_zip.sh $<TARGET_FILE:vantrel>
    ${CMAKE_STRIP} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
  DEPENDS vantrel
  VERBATIM)
