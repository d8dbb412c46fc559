# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build: every finding stops the
# program (-fno-sanitize-recover), so a test under them fails on the first report. Every
# executable also links the sanitizers' default options (sanitizer_defaults.cpp), so that a
# report ends it with a signal, never with the tool's own exit status 1.
if(PAK2BMP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  add_library(pak2bmp_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
  link_libraries(pak2bmp_sanitizer_defaults)
endif()
