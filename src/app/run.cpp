/*
 * Picks between the commands and the classic form by argv[1].
 */
#include "app/run.h"

#include "app/cli.h"
#include "commands/classic/classic_run.h"

int run(int argc, char** argv) { return run(argc, argv, nullptr); }

int run(int argc, char** argv, BufferAllocator allocate) {
  // Checks argc first: a string_view can't be made from a null argv[1].
  if (argc >= 2 && is_command_word(argv[1])) return run_command(argc, argv);
  return run_classic(argc, argv, allocate);
}
