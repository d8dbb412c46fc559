// The workers of an extract: N threads that decode, encode and write pictures, each with its
// own buffers. The walk runs on the calling thread and hands each record to them through a
// fixed set of slots, so memory stays bounded whatever the archive's size: a worker's picture
// buffers and file buffer, and two record slots per worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/extract/extract_encode.h"
#include "platform/files.h"

// What became of one picture.
enum class PictureFate : std::uint8_t { Written, Skipped, Empty, Failed };

struct PictureResult {
  std::int32_t index = 0;  // the picture's position in its archive's walk
  PictureFate fate = PictureFate::Written;
  const char* reason = "";  // why it was skipped
  // The file as written: its CRC-32, and its size and time as the file system has them after
  // the write (none when they could not be had).
  std::uint32_t file_crc32 = 0;
  std::optional<FileStamp> file_stamp;
};

struct RecordSlot {
  std::vector<std::uint8_t> record;
  std::string path;  // the file to write
  std::int32_t index = 0;
};

struct WorkerSettings {
  PictureFormat format = PictureFormat::Png;
  bool half_width = false;
};

struct WorkerPool {
  WorkerSettings settings;
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<RecordSlot>> slots;

  std::mutex mutex;
  std::condition_variable work_ready;  // a job was queued, or the pool stops
  std::condition_variable slot_free;   // a slot came back, or a job ended
  std::deque<RecordSlot*> jobs;
  std::vector<RecordSlot*> free_slots;
  std::vector<PictureResult> results;  // since the last take_results
  std::size_t in_flight = 0;           // queued or being worked on
  bool stopping = false;

  std::atomic<std::int64_t> done{0};  // pictures finished since the pool started
  std::atomic<bool> failed{false};    // a file could not be written: the run stops
  std::string failure;                // its message, under `mutex`
};

// Starts `count` (at least 1) workers. False when their buffers could not be had.
[[nodiscard]] bool start_workers(WorkerPool& pool, int count, const WorkerSettings& settings);

// Hands a record (copied) to the workers; waits while every slot is taken.
void submit_picture(WorkerPool& pool, std::int32_t index, const std::uint8_t* record,
                    std::size_t size, std::string path);

// Waits up to `milliseconds` for every submitted picture to be finished; true when they are.
[[nodiscard]] bool wait_for_workers(WorkerPool& pool, int milliseconds);

// The results since the last call, in no particular order.
[[nodiscard]] std::vector<PictureResult> take_results(WorkerPool& pool);

// Ends the threads (after the queued jobs) and frees their buffers.
void stop_workers(WorkerPool& pool);
