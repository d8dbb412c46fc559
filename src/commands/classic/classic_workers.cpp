#include "commands/classic/classic_workers.h"

#include <algorithm>
#include <exception>

#include "codec/decoder.h"
#include "commands/classic/messages.h"
#include "output/naming.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "texts/error_texts.h"

namespace {

// Three slots a worker: about one being worked on, one queued and one written, waiting for its
// turn to be renamed.
constexpr int SLOTS_PER_WORKER = 3;
// Each slot may hold a temporary file, and every one of them needs its own in-flight slot; a
// run that ran out of them would fail where the single-threaded run doesn't.
static_assert(SLOTS_PER_WORKER * MAX_CLASSIC_WORKERS < IN_FLIGHT_SLOTS);

void work_on(RunState& state, AheadPicture& picture) {
  const Result<void> decoded = decode_picture(state, picture.record.get(), picture.size);
  if (!decoded) {
    picture.refused = decoded.error().code;
    return;
  }
  picture.written = write_bitmap_ahead(state, picture.path, picture.bitmap).ok();
  if (picture.written) picture.old_file = hold_file_at(picture.path);
}

void worker_main(ClassicWorkers& workers, RunState& state) {
  std::unique_lock lock(workers.mutex);
  while (true) {
    workers.work_ready.wait(
        lock, [&] { return workers.stopping || !workers.jobs.empty() || !workers.holds.empty(); });
    if (!workers.holds.empty()) {
      const std::intptr_t hold = workers.holds.back();
      workers.holds.pop_back();
      ++workers.releasing;
      lock.unlock();
      release_file_hold(hold);
      lock.lock();
      --workers.releasing;
      workers.work_done.notify_all();
      continue;
    }
    if (workers.jobs.empty()) return;  // stopping, and nothing left
    AheadPicture* picture = workers.jobs.front();
    workers.jobs.pop_front();
    lock.unlock();
    work_on(state, *picture);
    lock.lock();
    picture->done = true;
    workers.work_done.notify_all();
  }
}

void stop_threads(ClassicWorkers& workers) {
  {
    const std::lock_guard lock(workers.mutex);
    workers.stopping = true;
  }
  workers.work_ready.notify_all();
  for (std::thread& thread : workers.threads) thread.join();
  workers.threads.clear();
}

bool is_done(ClassicWorkers& workers, const AheadPicture& picture) {
  const std::lock_guard lock(workers.mutex);
  return picture.done;
}

void wait_until_done(ClassicWorkers& workers, const AheadPicture& picture) {
  std::unique_lock lock(workers.mutex);
  workers.work_done.wait(lock, [&] { return picture.done; });
}

// Hands the picture's hold on the file it replaces to the workers.
void hand_over_hold(ClassicWorkers& workers, AheadPicture& picture) {
  if (picture.old_file < 0) return;
  {
    const std::lock_guard lock(workers.mutex);
    workers.holds.push_back(picture.old_file);
  }
  picture.old_file = -1;
  workers.work_ready.notify_one();
}

// Lets go of every hold here and now, as the single-threaded run would have at each rename.
void release_all_holds(ClassicWorkers& workers) {
  std::vector<std::intptr_t> holds;
  {
    std::unique_lock lock(workers.mutex);
    holds.swap(workers.holds);
    workers.work_done.wait(lock, [&] { return workers.releasing == 0; });
  }
  for (const std::intptr_t hold : holds) release_file_hold(hold);
}

void release(ClassicWorkers& workers, AheadPicture& picture) {
  hand_over_hold(workers, picture);
  picture.done = false;
  picture.refused.reset();
  workers.free_slots.push_back(&picture);
}

// Waits for every picture still to come and removes what was written of it.
void discard_written(ClassicWorkers& workers) {
  for (AheadEvent& event : workers.events) {
    if (event.kind != AheadEventKind::Picture) continue;
    AheadPicture& picture = *event.picture;
    wait_until_done(workers, picture);
    if (picture.written) discard_bitmap(picture.bitmap);
    picture.written = false;
    hand_over_hold(workers, picture);
  }
}

// The picture the single-threaded way, from its slot.
void convert_here(ClassicWorkers& workers, const AheadPicture& picture) {
  const FoundPicture found{
      picture.prefix, picture.number, picture.record.get(), picture.size, 0, 0, -1};
  const WalkConsumer single = classic_consumer(*workers.conversion);
  (void)single.picture(single.context, found);  // a failure stays in the conversion
}

// False while the picture is still being worked on and `wait` is false.
bool take_picture(ClassicWorkers& workers, AheadPicture& picture, bool wait) {
  if (!workers.single_threaded) {
    if (!wait && !is_done(workers, picture)) return false;
    wait_until_done(workers, picture);
    if (picture.refused) {
      print_skipped(make_output_name(picture.prefix, picture.number),
                    skip_reason(*picture.refused));
      ++workers.conversion->skipped;
      return true;
    }
    if (picture.written) {
      picture.written = false;
      if (commit_bitmap(picture.bitmap, picture.path)) return true;
    }
    // It failed ahead, maybe only for what was written ahead of it (a disc that filled up).
    workers.single_threaded = true;
    hand_over_hold(workers, picture);
    discard_written(workers);
    release_all_holds(workers);
  }
  convert_here(workers, picture);
  return true;
}

// Shows the first event still to come. False when it is a picture not yet done and `wait` is
// false.
bool show_next(ClassicWorkers& workers, bool wait) {
  AheadEvent& event = workers.events.front();
  switch (event.kind) {
    case AheadEventKind::Countdown:
      print_countdown(event.countdown);
      break;
    case AheadEventKind::SkippedUnit:
      print_skipped(event.label, skip_reason(event.reason));
      ++workers.conversion->skipped;
      break;
    case AheadEventKind::Picture:
      if (!take_picture(workers, *event.picture, wait)) return false;
      release(workers, *event.picture);
      break;
  }
  workers.events.pop_front();
  if (workers.conversion->failure) {
    // The run ends here: nothing written ahead stays.
    discard_written(workers);
    for (AheadEvent& later : workers.events) {
      if (later.kind == AheadEventKind::Picture) release(workers, *later.picture);
    }
    workers.events.clear();
  }
  return true;
}

// Shows what is ready, in order, without waiting.
void show_ready(ClassicWorkers& workers) {
  while (!workers.conversion->failure && !workers.events.empty() && show_next(workers, false)) {
  }
}

void on_unit_begins(void* context, std::int32_t countdown) {
  auto& workers = *static_cast<ClassicWorkers*>(context);
  if (workers.conversion->failure) return;
  workers.events.push_back({AheadEventKind::Countdown, countdown, {}, {}, nullptr});
  show_ready(workers);
}

void on_skipped(void* context, const SkippedUnit& unit) {
  auto& workers = *static_cast<ClassicWorkers*>(context);
  if (workers.conversion->failure) return;
  workers.events.push_back(
      {AheadEventKind::SkippedUnit, 0, std::string(unit.label), unit.reason, nullptr});
  show_ready(workers);
}

WalkStep on_picture(void* context, const FoundPicture& found) {
  auto& workers = *static_cast<ClassicWorkers*>(context);
  show_ready(workers);
  while (!workers.conversion->failure && workers.free_slots.empty()) show_next(workers, true);
  if (workers.conversion->failure) return WalkStep::Stop;
  // A record larger than a slot (the walkers give none) is converted here, after all before it.
  if (workers.single_threaded || found.size > CHUNK_SIZE) {
    while (!workers.events.empty() && !workers.conversion->failure) show_next(workers, true);
    if (workers.conversion->failure) return WalkStep::Stop;
    const WalkConsumer single = classic_consumer(*workers.conversion);
    return single.picture(single.context, found);
  }

  AheadPicture& picture = *workers.free_slots.back();
  workers.free_slots.pop_back();
  picture.prefix.assign(found.prefix);
  picture.number = found.number;
  std::copy(found.record, found.record + found.size, picture.record.get());
  picture.size = found.size;
  assign_output_path(picture.path, *workers.conversion->state, found.prefix, found.number);
  workers.events.push_back({AheadEventKind::Picture, 0, {}, {}, &picture});
  {
    const std::lock_guard lock(workers.mutex);
    workers.jobs.push_back(&picture);
  }
  workers.work_ready.notify_one();
  return WalkStep::Continue;
}

// Stops what was started and frees what was taken, for the single-threaded run.
bool give_up(ClassicWorkers& workers) {
  stop_threads(workers);
  workers.free_slots.clear();
  workers.slots.clear();
  workers.spaces.clear();
  return false;
}

}  // namespace

bool start_classic_workers(ClassicWorkers& workers, ClassicConversion& conversion, int count) {
  workers.conversion = &conversion;
  try {
    for (int i = 0; i < count; ++i) {
      auto space = std::make_unique<WorkerSpace>();
      if (!space->decode.complete()) return give_up(workers);
      space->decode.lend_to(space->state);
      space->state.truecolour_mode = conversion.state->truecolour_mode;
      workers.spaces.push_back(std::move(space));
    }
    for (int i = 0; i < SLOTS_PER_WORKER * count; ++i) {
      auto picture = std::make_unique<AheadPicture>();
      if (!picture->record) return give_up(workers);
      workers.free_slots.push_back(picture.get());
      workers.slots.push_back(std::move(picture));
    }
    workers.holds.reserve(workers.slots.size());
    for (const std::unique_ptr<WorkerSpace>& space : workers.spaces) {
      RunState& state = space->state;
      workers.threads.emplace_back([&workers, &state] { worker_main(workers, state); });
    }
  } catch (const std::exception&) {  // no memory, or no thread to be had
    return give_up(workers);
  }
  return true;
}

WalkConsumer classic_workers_consumer(ClassicWorkers& workers) {
  return WalkConsumer{&workers, on_unit_begins, on_picture, on_skipped};
}

void finish_classic_workers(ClassicWorkers& workers) {
  while (!workers.conversion->failure && !workers.events.empty()) show_next(workers, true);
  stop_threads(workers);
}
