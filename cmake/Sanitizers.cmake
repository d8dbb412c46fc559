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

# The fuzz build instruments all the code for libFuzzer's coverage feedback; the fuzz targets
# link libFuzzer itself (fuzz/CMakeLists.txt). PAK2BMP_FUZZ_COVERAGE builds the same targets
# with source-based coverage instead of the sanitizers and the feedback, to measure what a
# corpus reaches.
option(PAK2BMP_FUZZ_COVERAGE "Fuzz targets with llvm-cov coverage instead of the sanitizers" OFF)
if(PAK2BMP_FUZZ AND PAK2BMP_SANITIZE)
  message(FATAL_ERROR "PAK2BMP_FUZZ brings its own sanitizers; leave PAK2BMP_SANITIZE off")
endif()
if(PAK2BMP_FUZZ AND PAK2BMP_FUZZ_COVERAGE)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping -g)
  add_link_options(-fprofile-instr-generate)
elseif(PAK2BMP_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
