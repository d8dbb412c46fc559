/*
 * A bounded queue between the walk's thread and the workers: submit_picture fills a free slot and
 * queues it, and worker_main decodes, encodes and saves it, then files a result and returns the
 * slot. One mutex guards the queue, free list, results and in_flight, while a slot's contents
 * belong to whichever thread holds it. After the first failed write, queued jobs are dropped but
 * still yield results. Call take_results once wait_for_workers returns true, or results still in
 * flight are missed.
 */
#include "commands/extract/extract_workers.h"

#include <chrono>

#include "codec/decoder.h"
#include "manifest/describe.h"
#include "platform/files.h"
#include "texts/command_texts.h"
#include "texts/error_texts.h"

namespace {

// A worker's own buffers: what decode_picture needs, the bytes of one file and the PNG
// compressor.
struct WorkerBuffers {
  DecodeBuffers decode;
  RunState state;
  std::vector<std::uint8_t> file;
  PngDeflater png;
};

PictureResult work_on(WorkerPool& pool, WorkerBuffers& buffers, const RecordSlot& slot) {
  PictureResult result;
  result.index = slot.index;
  RunState& state = buffers.state;
  if (const Result<void> decoded = decode_picture(state, slot.record.data(), slot.record.size());
      !decoded) {
    result.fate = PictureFate::Skipped;
    result.reason = skip_reason(decoded.error().code);
    return result;
  }
  const Encoded encoded = encode_picture(state, pool.settings.format, buffers.file, buffers.png);
  if (encoded == Encoded::NoPicture) {
    result.fate = PictureFate::Empty;
    return result;
  }
  // This reason stands when the encoder itself failed, because save_file then never runs to
  // replace it.
  std::string reason(REASON_OUT_OF_MEMORY);
  if (encoded == Encoded::File) {
    const CommitResult saved =
        save_file(slot.path, buffers.file.data(), buffers.file.size(), reason);
    if (saved == CommitResult::Committed) {
      result.file_crc32 = crc32_of(buffers.file.data(), buffers.file.size());
      FileStamp stamp;
      // Without a stamp the picture still counts as Written, the result's default fate.
      if (file_stamp_of(slot.path, stamp, reason)) result.file_stamp = stamp;
      return result;
    }
    reason = commit_failure_reason(saved, reason);
  }
  result.fate = PictureFate::Failed;
  const std::lock_guard lock(pool.mutex);
  // The exchange lets only the first failure be recorded; later ones leave it as it is.
  if (!pool.failed.exchange(true)) {
    pool.failure = Error{ErrorCode::WriteFailed, slot.path, {.reason = reason}};
  }
  return result;
}

void worker_main(WorkerPool& pool, WorkerBuffers& buffers) {
  std::unique_lock lock(pool.mutex);
  while (true) {
    pool.work_ready.wait(lock, [&] { return pool.stopping || !pool.jobs.empty(); });
    if (pool.jobs.empty()) return;  // stopping, and nothing left
    RecordSlot* slot = pool.jobs.front();
    pool.jobs.pop_front();
    // work_on locks this mutex itself when a write fails, so holding it here would deadlock.
    lock.unlock();
    // After a failed write the run stops: what is still queued is dropped unwritten.
    const bool drop = pool.failed.load();
    PictureResult result;
    if (drop) {
      result.index = slot->index;
      result.fate = PictureFate::Failed;
    } else {
      result = work_on(pool, buffers, *slot);
    }
    lock.lock();
    // Result, slot and count change under one lock, so whoever sees in_flight at 0 finds every
    // result filed.
    pool.results.push_back(result);
    pool.free_slots.push_back(slot);
    --pool.in_flight;
    pool.done.fetch_add(1);
    // Wakes all because submit_picture and wait_for_workers wait here for different conditions.
    pool.slot_free.notify_all();
  }
}

}  // namespace

bool start_workers(WorkerPool& pool, int count, const WorkerSettings& settings) {
  if (count < 1) count = 1;
  pool.settings = settings;
  // Two slots a worker: one being worked on, one waiting, so no worker waits for the walk.
  for (int i = 0; i < 2 * count; ++i) {
    pool.slots.push_back(std::make_unique<RecordSlot>());
    pool.free_slots.push_back(pool.slots.back().get());
  }
  // Each thread shares ownership, and the vector never grows, so the references the workers hold
  // stay valid.
  auto buffers = std::make_shared<std::vector<WorkerBuffers>>(static_cast<std::size_t>(count));
  for (WorkerBuffers& b : *buffers) {
    if (!b.decode.complete()) return false;
    b.decode.lend_to(b.state);
    b.state.truecolour_mode = settings.half_width;
  }
  for (int i = 0; i < count; ++i) {
    pool.threads.emplace_back(
        [&pool, buffers, i] { worker_main(pool, (*buffers)[static_cast<std::size_t>(i)]); });
  }
  return true;
}

void submit_picture(WorkerPool& pool, std::int32_t index, const std::uint8_t* record,
                    std::size_t size, std::string path) {
  std::unique_lock lock(pool.mutex);
  pool.slot_free.wait(lock, [&] { return !pool.free_slots.empty(); });
  RecordSlot* slot = pool.free_slots.back();
  pool.free_slots.pop_back();
  // Counted before the record is copied, so a slot being filled is already in flight.
  ++pool.in_flight;
  lock.unlock();
  slot->record.assign(record, record + size);
  slot->path = std::move(path);
  slot->index = index;
  lock.lock();
  pool.jobs.push_back(slot);
  pool.work_ready.notify_one();
}

bool wait_for_workers(WorkerPool& pool, int milliseconds) {
  std::unique_lock lock(pool.mutex);
  return pool.slot_free.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return pool.in_flight == 0; });
}

std::vector<PictureResult> take_results(WorkerPool& pool) {
  const std::lock_guard lock(pool.mutex);
  std::vector<PictureResult> out;
  out.swap(pool.results);
  return out;
}

void stop_workers(WorkerPool& pool) {
  {
    const std::lock_guard lock(pool.mutex);
    // Set under the mutex so that a worker about to sleep can't miss the wake-up.
    pool.stopping = true;
  }
  pool.work_ready.notify_all();
  for (std::thread& t : pool.threads) t.join();
  pool.threads.clear();
}
