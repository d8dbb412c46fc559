#include <string>
#include <vector>

#include "app/run.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  // The arguments in UTF-8 (on Windows read from the UTF-16 command line), handed on in the
  // form of argv, ended by a null pointer.
  std::vector<std::string> arguments = program_arguments(argc, argv);
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return run(static_cast<int>(arguments.size()), pointers.data());
}
