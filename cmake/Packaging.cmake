# What `cmake --install` puts where, and the packages CPack makes of it: `cpack -G DEB` in the
# Linux build, `cpack -G ZIP` in the Windows build (tools/release.sh makes both). Both carry the
# project's VERSION, as `pak2bmp --version` does.
include(GNUInstallDirs)

if(WIN32)
  # The program and its README as a Windows text file, side by side at the top of the .zip.
  set(pak2bmp_readme_txt ${CMAKE_BINARY_DIR}/README.txt)
  add_custom_command(
    OUTPUT ${pak2bmp_readme_txt}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md
            -DOUTPUT=${pak2bmp_readme_txt} -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
    COMMENT "Making README.txt"
    VERBATIM)
  add_custom_target(pak2bmp_readme_txt ALL DEPENDS ${pak2bmp_readme_txt})
  install(TARGETS pak2bmp RUNTIME DESTINATION .)
  install(FILES ${pak2bmp_readme_txt} DESTINATION .)
else()
  install(TARGETS pak2bmp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PAK2BMP_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PAK2BMP_BASH_COMPLETION}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pak2bmp)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(PAK2BMP_MAINTAINER "pak2bmp developers <pak2bmp@example.org>"
    CACHE STRING "The Maintainer of the Debian package")

set(CPACK_PACKAGE_NAME pak2bmp)
set(CPACK_PACKAGE_VENDOR pak2bmp)
set(CPACK_PACKAGE_CONTACT ${PAK2BMP_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "takes the pictures out of the game's picture archives and puts edited ones back")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "pak2bmp extract writes every picture of a disc folder, an archive or a disc\n"
  "image (.cue, .iso, raw .bin) as PNG or BMP, with a manifest and a gallery page;\n"
  "pak2bmp list says what a disc holds; pak2bmp pack puts edited pictures back\n"
  "into new archives or a new disc image. The classic form, pak2bmp ARCHIVE [x],\n"
  "converts one archive into bitmaps.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # pak2bmp_VERSION-1_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The Depends of the shared libraries the program links, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The classic form's open-file dialog, when it is started with no archive.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS zenity)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  # Explorer's "Extract all" makes the folder of the .zip's name itself.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
