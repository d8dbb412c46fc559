/*
 * Threads draw indices from one shared atomic counter, so one that finishes early takes more work
 * instead of idling.
 */
#include "pack/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void for_each_index(std::size_t count, std::size_t jobs,
                    const std::function<void(std::size_t index, std::size_t worker)>& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&](std::size_t worker) {
    for (std::size_t i = next++; i < count; i = next++) work(i, worker);
  };
  // At least 1, so `threads - 1` can't wrap when `count` or `jobs` is 0.
  const std::size_t threads = std::clamp<std::size_t>(std::min(jobs, count), 1, 1024);
  std::vector<std::thread> others;
  others.reserve(threads - 1);
  for (std::size_t w = 1; w < threads; ++w) others.emplace_back(run, w);
  run(0);
  for (std::thread& t : others) t.join();
}
