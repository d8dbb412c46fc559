# The third-party libraries, from Debian's packages, as INTERFACE targets that both builds spell
# the same way:
#
#   pak2bmp::cli11  CLI11, header-only:          #include <CLI/CLI.hpp>
#   pak2bmp::json   nlohmann-json, header-only:  #include <nlohmann/json.hpp>
#   pak2bmp::stb    stb, header-only:            #include <stb/stb_image.h>
#   pak2bmp::zlib   zlib, a library:             #include <zlib.h>
#
# The native build finds the headers in /usr/include, where the compiler looks anyway, and links
# the system's zlib. The MinGW build must never see /usr/include (its Linux C headers would
# shadow MinGW's), so there the three header-only libraries come through a folder in the build
# tree that holds nothing but symbolic links to their header folders, and zlib is MinGW's own
# static libz.a, so that the .exe needs no zlib DLL.

# Where Debian's header-only packages put their headers (libcli11-dev, nlohmann-json3-dev,
# libstb-dev).
set(PAK2BMP_HEADER_PACKAGES_DIR /usr/include
    CACHE PATH "Folder that holds the CLI/, nlohmann/ and stb/ header folders")

# Each header folder, with the header whose presence proves the package is installed.
set(pak2bmp_header_folders CLI nlohmann stb)
set(pak2bmp_header_CLI CLI.hpp)
set(pak2bmp_header_nlohmann json.hpp)
set(pak2bmp_header_stb stb_image.h)
set(pak2bmp_package_CLI libcli11-dev)
set(pak2bmp_package_nlohmann nlohmann-json3-dev)
set(pak2bmp_package_stb libstb-dev)

foreach(folder IN LISTS pak2bmp_header_folders)
  set(header ${PAK2BMP_HEADER_PACKAGES_DIR}/${folder}/${pak2bmp_header_${folder}})
  if(NOT EXISTS ${header})
    message(FATAL_ERROR "${header} is missing: install ${pak2bmp_package_${folder}} "
                        "(tools/setup-debian.sh)")
  endif()
endforeach()

add_library(pak2bmp_cli11 INTERFACE)
add_library(pak2bmp_json INTERFACE)
add_library(pak2bmp_stb INTERFACE)
add_library(pak2bmp::cli11 ALIAS pak2bmp_cli11)
add_library(pak2bmp::json ALIAS pak2bmp_json)
add_library(pak2bmp::stb ALIAS pak2bmp_stb)

if(CMAKE_CROSSCOMPILING)
  set(pak2bmp_link_dir ${CMAKE_BINARY_DIR}/third_party/include)
  file(REMOVE_RECURSE ${pak2bmp_link_dir})
  file(MAKE_DIRECTORY ${pak2bmp_link_dir})
  foreach(folder IN LISTS pak2bmp_header_folders)
    file(CREATE_LINK ${PAK2BMP_HEADER_PACKAGES_DIR}/${folder} ${pak2bmp_link_dir}/${folder}
         SYMBOLIC)
  endforeach()
  # SYSTEM: the libraries' own warnings are theirs, not the project's.
  foreach(target IN ITEMS pak2bmp_cli11 pak2bmp_json pak2bmp_stb)
    target_include_directories(${target} SYSTEM INTERFACE ${pak2bmp_link_dir})
  endforeach()

  # libz-mingw-w64-dev: zlib.h lies in the cross compiler's own include folder; the library is
  # named by its file, since a plain -lz would take the DLL's import library libz.dll.a.
  find_library(PAK2BMP_MINGW_ZLIB NAMES libz.a REQUIRED
               DOC "MinGW-w64's static zlib (libz-mingw-w64-dev)")
  find_path(PAK2BMP_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
  add_library(pak2bmp_zlib INTERFACE)
  target_include_directories(pak2bmp_zlib SYSTEM INTERFACE ${PAK2BMP_MINGW_ZLIB_INCLUDE})
  target_link_libraries(pak2bmp_zlib INTERFACE ${PAK2BMP_MINGW_ZLIB})
else()
  find_package(ZLIB REQUIRED)
  add_library(pak2bmp_zlib INTERFACE)
  target_link_libraries(pak2bmp_zlib INTERFACE ZLIB::ZLIB)
endif()
add_library(pak2bmp::zlib ALIAS pak2bmp_zlib)
