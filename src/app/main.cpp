#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "app/cli.h"
#include "app/run.h"
#include "base/exit_status.h"
#include "commands/classic/messages.h"
#include "platform/arguments.h"
#include "platform/interrupt.h"
#include "platform/text_output.h"
#include "texts/command_texts.h"

namespace {

// Which form the run took, for the language of its last words.
constinit std::atomic<bool> commands_run = false;

// The libraries' exceptions that can reach this far are the run running out of memory (a
// vector or a string that can't grow, a thread that can't start): every temporary file being
// written goes, and the run ends as its own out-of-memory failure does, in its language.
//
// They end here, in std::terminate, rather than in a catch of main's: a catch would unwind the
// stack, and the worker pools and staged writes on it wait for their threads when they go (a
// run caught so hangs). With nothing to catch it the exception ends the run where it was
// thrown, on whichever thread, with every other thread where it was. Only the first thread here
// speaks; any other waits for the end of the process.
[[noreturn]] void end_out_of_memory() {
  static constinit std::atomic<bool> ending = false;
  if (!ending.exchange(true)) {
    remove_files_in_flight();
    if (commands_run.load()) {
      write_text(TextStream::Error, OUT_OF_MEMORY_LINE);
    } else {
      print_failure(Error{ErrorCode::OutOfMemory});
    }
    std::_Exit(EXIT_FAILED);
  }
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(end_out_of_memory);
  // The arguments in UTF-8 (on Windows read from the UTF-16 command line), handed on in the
  // form of argv, ended by a null pointer.
  std::vector<std::string> arguments = program_arguments(argc, argv);
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  commands_run.store(arguments.size() >= 2 && is_command_word(arguments[1]));
  return run(static_cast<int>(arguments.size()), pointers.data());
}
