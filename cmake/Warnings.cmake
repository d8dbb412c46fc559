# Every target of the project gets the same warnings; PAK2BMP_WERROR makes them fatal.
add_library(pak2bmp_warnings INTERFACE)
target_compile_options(pak2bmp_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(PAK2BMP_WERROR)
  target_compile_options(pak2bmp_warnings INTERFACE -Werror)
endif()
