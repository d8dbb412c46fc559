// The classic run on several threads. Workers decode pictures and write their bitmaps under
// temporary names ahead of the walk; the calling thread keeps everything the run shows: it
// takes the walk's events (countdown, skipped units, pictures) in their order, prints them and
// renames each bitmap over its own as its turn comes, so the output is the single-threaded
// run's, byte for byte.
//
// A failure is never taken from a worker: the picture is done again on the calling thread the
// single-threaded way, after every bitmap written ahead of it is removed (so that, on a full
// disc, it finds the disc as a single-threaded run would), and the rest of the run goes on that
// way. Whatever fails then is the run's failure, with nothing ahead of it left behind.
//
// Everything is taken when the workers start: a worker's decode buffers, and a fixed number of
// slots that each hold one picture's record and path until its bitmap is renamed.
//
// Replacing a file is costly on some file systems (ext4 frees the old file's blocks in the
// rename): the workers take a hold on each file that a bitmap will replace and let go of it
// after the rename, so the freeing is theirs too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/run_state.h"
#include "commands/classic/classic_consumer.h"
#include "output/emit.h"
#include "walkers/walk.h"

// One picture from the walk until its bitmap is renamed.
struct AheadPicture {
  std::string prefix;
  std::int32_t number = 0;
  OwnedBuffer record = allocate_buffer(CHUNK_SIZE);  // a record never outgrows the chunk
  std::size_t size = 0;
  std::string path;  // of the bitmap
  // Set by its worker; read once `done`.
  bool done = false;                 // under the pool's mutex
  std::optional<ErrorCode> refused;  // why the decoder refused its record
  bool written = false;              // `bitmap` holds a whole temporary file (else it failed)
  WrittenBitmap bitmap;
  // What stood under the bitmap's name when it was written (hold_file_at), so that a worker, not
  // the renaming thread, frees it once it is replaced.
  std::intptr_t old_file = -1;
};

enum class AheadEventKind : std::uint8_t { Countdown, SkippedUnit, Picture };

struct AheadEvent {
  AheadEventKind kind = AheadEventKind::Countdown;
  std::int32_t countdown = 0;
  std::string label;  // of a skipped unit
  ErrorCode reason = ErrorCode::NoItemCount;
  AheadPicture* picture = nullptr;
};

struct WorkerSpace {
  DecodeBuffers decode;
  RunState state;
};

struct ClassicWorkers {
  // The single-threaded run, whose state, count of skipped pictures and failure it shares.
  ClassicConversion* conversion = nullptr;
  std::vector<std::unique_ptr<AheadPicture>> slots;
  std::vector<std::unique_ptr<WorkerSpace>> spaces;
  std::vector<std::thread> threads;

  // The calling thread's alone.
  std::vector<AheadPicture*> free_slots;
  std::deque<AheadEvent> events;  // in walk order, not yet shown
  bool single_threaded = false;   // since a picture failed ahead

  std::mutex mutex;
  std::condition_variable work_ready;  // a job was queued, or the workers stop
  std::condition_variable work_done;
  std::deque<AheadPicture*> jobs;
  std::vector<std::intptr_t> holds;  // replaced files for the workers to let go of
  int releasing = 0;                 // holds a worker is letting go of now
  bool stopping = false;
};

// The most workers a run starts, whatever the processors.
inline constexpr int MAX_CLASSIC_WORKERS = 16;

// Takes the buffers of `count` workers and starts them. False when they can't be had (then
// nothing is left running or taken, and the run goes single-threaded).
[[nodiscard]] bool start_classic_workers(ClassicWorkers& workers, ClassicConversion& conversion,
                                         int count);

// The consumer of a walk through the workers.
[[nodiscard]] WalkConsumer classic_workers_consumer(ClassicWorkers& workers);

// After the walk: shows and renames everything still to come (unless the run has failed), then
// stops the workers. The run's failure, if any, is the conversion's.
void finish_classic_workers(ClassicWorkers& workers);
