# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build: every finding stops the
# program (-fno-sanitize-recover), so a test under them fails on the first report.
if(PAK2BMP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
