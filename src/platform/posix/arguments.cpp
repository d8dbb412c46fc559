/*
 * Copies each argument's bytes unconverted into owned strings, argv[0] included.
 */
#include "platform/arguments.h"

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}
