# Cross-compiles the Windows build (64-bit) with Debian's MinGW-w64 on Linux.
#
# The posix thread model of the compiler is the one that can build GoogleTest (the win32 model
# lacks std::mutex and friends). Everything is linked statically, so the .exe needs no DLL
# beyond those every Windows system has. CTest runs the cross-built programs through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(PAK2BMP_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PAK2BMP_WINE})

# About one start in a few thousand, Wine fails before the program runs ("failed to map the
# shared user data", exit status 1, nothing printed) because address-space randomisation has put
# something where Windows' fixed addresses must go. With randomisation off it does not happen, so
# the programs run under `setarch -R` wherever the system lets a process turn it off.
find_program(PAK2BMP_SETARCH setarch)
if(PAK2BMP_SETARCH)
  execute_process(COMMAND ${PAK2BMP_SETARCH} -R true RESULT_VARIABLE pak2bmp_no_aslr
                  OUTPUT_QUIET ERROR_QUIET)
  if(pak2bmp_no_aslr EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PAK2BMP_SETARCH} -R ${PAK2BMP_WINE})
  endif()
endif()
