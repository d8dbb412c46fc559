// Work on many pictures at once: each index handled by one of a few threads.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(index, worker) once for every index below `count`, on up to `jobs` threads (the
// calling thread among them); `worker`, below `jobs`, says which thread, so that each can keep
// buffers of its own. Returns when every call has returned.
void for_each_index(std::size_t count, std::size_t jobs,
                    const std::function<void(std::size_t index, std::size_t worker)>& work);
