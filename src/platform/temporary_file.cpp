#include "platform/temporary_file.h"

#include "platform/input_file.h"
#include "platform/interrupt.h"
#include "platform/temporary_name.h"

namespace {

// Names already taken (by another run's file, or by one planted there) are skipped; this many
// in a row means something else is wrong.
constexpr int CREATE_ATTEMPTS = 16;

}  // namespace

bool create_temporary_with(const std::string& final_path, PathStyle style,
                           CreateNewFileFn create_new, OutputFile& file) {
  install_interrupt_cleanup();
  for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
    const int slot = claim_in_flight_slot();
    if (slot < 0) return false;
    char* path = in_flight_path(slot);
    if (!temporary_path_for(final_path, style, temporary_name_random(), path,
                            IN_FLIGHT_PATH_SIZE)) {
      release_in_flight_slot(slot);
      return false;
    }
    // From here an interruption removes whatever stands at the path, created yet or not.
    if (!mark_in_flight_creating(slot)) {
      release_in_flight_slot(slot);
      return false;
    }
    std::intptr_t handle = -1;
    const NewFile created = create_new(path, handle);
    if (created == NewFile::Created) {
      file.handle = handle;
      file.slot = slot;
      if (mark_in_flight_live(slot)) return true;
      // An interruption took the slot while the file was being created, maybe before it existed.
      discard_output_file(file);
      return false;
    }
    release_in_flight_slot(slot);
    if (created == NewFile::Failed) return false;
  }
  return false;
}

bool open_temporary_for_reading(const OutputFile& file, InputFile& input) {
  return file.slot >= 0 && open_input_file(in_flight_path(file.slot), input);
}
