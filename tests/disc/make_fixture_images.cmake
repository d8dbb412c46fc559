# The disc images that the image tests read, made once per build rather than once per test
# process: the sample disc's files in an ISO 9660 tree written by xorriso, wrapped into raw
# sectors by make_image, bare and behind cue sheets. Each test process links them into a folder
# of its own, where it writes whatever else it needs.
#
#   cmake -DMAKE_DISC=... -DMAKE_IMAGE=... -DOUT=folder -DSTAMP=file -P make_fixture_images.cmake
#
# OUT/reader: for disc_image_test.cpp. The sample disc lies in GAME/DATA with two of its names
#   in lower case; AAA/B/C holds another 1ST.BIN, which a depth-first walk would find first.
# OUT/writer: for image_writer_test.cpp. The sample disc in GAME/DATA as make_disc names it.
foreach(variable IN ITEMS MAKE_DISC MAKE_IMAGE OUT STAMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_fixture_images.cmake needs -D${variable}=...")
  endif()
endforeach()
find_program(XORRISO xorriso REQUIRED)

function(run)
  execute_process(COMMAND ${ARGN} OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: ${status}\n${errors}")
  endif()
endfunction()

file(REMOVE_RECURSE "${OUT}" "${STAMP}")

set(d "${OUT}/reader")
file(MAKE_DIRECTORY "${d}/tree/GAME/DATA" "${d}/tree/AAA/B/C")
run("${MAKE_DISC}" "${d}/tree/GAME/DATA")
file(RENAME "${d}/tree/GAME/DATA/BGCG.PAK" "${d}/tree/GAME/DATA/bgcg.pak")
file(RENAME "${d}/tree/GAME/DATA/SSCG.PAK" "${d}/tree/GAME/DATA/sscg.pak")
file(WRITE "${d}/tree/AAA/B/C/1ST.BIN" "a decoy")
file(WRITE "${d}/tree/README.TXT" "hello")
run("${XORRISO}" -as mkisofs -allow-lowercase -no-pad -o "${d}/disc.iso" "${d}/tree")
run("${MAKE_IMAGE}" --mode 1 "${d}/disc.iso" "${d}/mode1.img")
run("${MAKE_IMAGE}" --mode 2 "${d}/disc.iso" "${d}/mode2.img")
run("${MAKE_IMAGE}" --mode 1 --audio 2 --cue "${d}/Game Disc.cue" "${d}/disc.iso"
    "${d}/Game Disc.bin")
run("${MAKE_IMAGE}" --mode 2 --unquoted --cue "${d}/m2.cue" "${d}/disc.iso" "${d}/m2.bin")
run("${MAKE_IMAGE}" --mode cooked --audio 1 --cue "${d}/cooked.cue" "${d}/disc.iso"
    "${d}/cooked.bin")

set(d "${OUT}/writer")
file(MAKE_DIRECTORY "${d}/tree/GAME/DATA")
run("${MAKE_DISC}" "${d}/tree/GAME/DATA")
file(WRITE "${d}/tree/README.TXT" "hello")
run("${XORRISO}" -as mkisofs -no-pad -o "${d}/disc.iso" "${d}/tree")
run("${MAKE_IMAGE}" --mode 1 "${d}/disc.iso" "${d}/mode1.img")
run("${MAKE_IMAGE}" --mode 2 --audio 1 --cue "${d}/Mode Two.cue" "${d}/disc.iso"
    "${d}/Mode Two.bin")

file(TOUCH "${STAMP}")
