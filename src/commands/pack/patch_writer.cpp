#include "commands/pack/patch_writer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "output/adler32.h"
#include "output/vcdiff.h"
#include "pack/parallel.h"

namespace {

constexpr auto WINDOW = static_cast<std::int64_t>(VCDIFF_MAX_WINDOW);
// A stretch that matches the source is copied from this length on; shorter, it is added.
constexpr std::int64_t MIN_COPY = 5;
// A run of one byte from this length on is a run, not bytes added.
constexpr std::int64_t MIN_RUN = 8;
// How many bytes at each end of a piece of the source's own bytes are checked.
constexpr std::int64_t LOOK = 64;
// Each thread reads the source and the new file through a buffer of this size for each, so that
// the many small pieces of a window (a moved raw file has a few for every sector) cost a read a
// buffer rather than a read each, in memory the thread keeps from window to window: memory
// touched for the first time costs more than the bytes read into it.
constexpr std::int64_t CHUNK = std::int64_t{64} << 10;
static_assert(2 * SUM_BLOCK <= CHUNK, "the ends of a copy around whole blocks fit a chunk");
// The windows made ahead of the one written next, for each thread.
constexpr std::size_t WINDOWS_A_THREAD = 4;
// A window ends where its pieces are this much work for a thread, in bytes read or looked for,
// each piece counted PIECE_WORK more: stretches of many pieces or new bytes are shared among
// threads, and copies of the source's own bytes make few long windows (each costs a header).
constexpr std::int64_t WINDOW_WORK = std::int64_t{1} << 20;
constexpr std::int64_t PIECE_WORK = 256;
// A new byte is read, then looked for in a table of the source around it: it counts this much.
constexpr std::int64_t NEW_BYTE_WORK = 16;
static_assert(WINDOW_WORK > PIECE_WORK + 2 * SUM_BLOCK, "a window takes a piece at least");

bool read_exactly(const InputFile& file, std::int64_t at, std::uint8_t* into, std::int64_t n) {
  return read_input_file_at(file, at, into, static_cast<std::size_t>(n)) ==
         static_cast<std::size_t>(n);
}

// A file read through a buffer: bytes asked for where the last ones were cost no read.
struct ChunkReader {
  std::unique_ptr<std::uint8_t[]> buffer;  // CHUNK bytes, taken before the first read
  std::int64_t at = 0;
  std::int64_t length = 0;  // bytes held, from `at`
};

// Bytes [at, at + n) of `file`, `n` at most CHUNK: from the reader's buffer, filled from `at` (a
// chunk, but nothing from `limit` on) when they are not there. Null when they can't be read.
const std::uint8_t* chunk_bytes(const InputFile& file, ChunkReader& reader, std::int64_t at,
                                std::int64_t n, std::int64_t limit) {
  if (at >= reader.at && at + n <= reader.at + reader.length) {
    return reader.buffer.get() + (at - reader.at);
  }
  const std::int64_t length = std::max(n, std::min(CHUNK, limit - at));
  reader.length = 0;
  if (!read_exactly(file, at, reader.buffer.get(), length)) return nullptr;
  reader.at = at;
  reader.length = length;
  return reader.buffer.get();
}

// Copies bytes [at, at + n) of `file` into `into`: through the reader when they fit a chunk.
bool copy_bytes(const InputFile& file, ChunkReader& reader, std::int64_t at, std::int64_t n,
                std::int64_t limit, std::uint8_t* into) {
  if (n > CHUNK) return read_exactly(file, at, into, n);
  const std::uint8_t* bytes = chunk_bytes(file, reader, at, n, limit);
  if (bytes == nullptr) return false;
  std::memcpy(into, bytes, static_cast<std::size_t>(n));
  return true;
}

// The source around a long stretch of new bytes, when more than a chunk, and the match
// finder's table of it: large, and needed by few windows (those of a picture's new record), so
// the threads share a few, touched beforehand.
struct LookScratch {
  std::vector<std::uint8_t> source;
  std::vector<std::int32_t> table;
};
struct ScratchPool {
  std::mutex lock;
  std::vector<std::unique_ptr<LookScratch>> free;
};

// What one thread keeps from window to window. Memory touched for the first time costs more
// than the work done in it, so each thread keeps little: the new bytes of the stretch it looks
// for in the source, and a chunk of each file.
struct Worker {
  std::vector<std::uint8_t> target;  // new bytes, one piece after another
  ChunkReader target_reader;
  ChunkReader source_reader;
  ScratchPool* pool = nullptr;
  std::uint32_t sum = 1;  // the Adler-32 of the window's bytes so far
};

// A scratch from the pool, or a new one when all are taken; back to the pool when done.
std::unique_ptr<LookScratch> take_scratch(ScratchPool& pool) {
  const std::lock_guard<std::mutex> held(pool.lock);
  if (pool.free.empty()) return std::make_unique<LookScratch>();
  std::unique_ptr<LookScratch> scratch = std::move(pool.free.back());
  pool.free.pop_back();
  return scratch;
}
void give_back(ScratchPool& pool, std::unique_ptr<LookScratch> scratch) {
  const std::lock_guard<std::mutex> held(pool.lock);
  pool.free.push_back(std::move(scratch));
}

}  // namespace

// What the patch's threads work in: a worker for each, the windows made ahead, and the shared
// scratch.
struct PatchBuffers {
  std::vector<Worker> workers;
  std::vector<VcdiffWindow> made;
  ScratchPool pool;
};

namespace {

std::uint32_t adler_of(const std::uint8_t* bytes, std::int64_t n) {
  return fast_adler32(1, bytes, static_cast<std::size_t>(n));
}

void add_to_sum(Worker& w, std::uint32_t part, std::int64_t n) {
  w.sum = static_cast<std::uint32_t>(adler32_combine(w.sum, part, static_cast<z_off_t>(n)));
}

// The Adler-32 of source bytes [from, from + n): whole blocks from the sums, the ends read.
bool source_adler(const InputFile& source, const SourceSums& sums, std::int64_t from,
                  std::int64_t n, Worker& w, std::uint32_t& sum) {
  const std::int64_t first = (from + SUM_BLOCK - 1) / SUM_BLOCK;
  const std::int64_t last = (from + n) / SUM_BLOCK;  // blocks [first, last) lie inside
  const auto read_sum = [&](std::int64_t at, std::int64_t count) {
    if (count <= 0) return true;
    const std::uint8_t* bytes = chunk_bytes(source, w.source_reader, at, count, source.size);
    if (bytes == nullptr) return false;
    sum = static_cast<std::uint32_t>(
        adler32_combine(sum, adler_of(bytes, count), static_cast<z_off_t>(count)));
    return true;
  };
  sum = 1;
  if (first >= last) return read_sum(from, n);
  if (!read_sum(from, first * SUM_BLOCK - from)) return false;
  for (std::int64_t b = first; b < last; ++b) {
    sum = static_cast<std::uint32_t>(adler32_combine(
        sum, sums.block_adler[static_cast<std::size_t>(b)], static_cast<z_off_t>(SUM_BLOCK)));
  }
  return read_sum(last * SUM_BLOCK, from + n - last * SUM_BLOCK);
}

// New bytes: runs of one byte as runs, the rest added.
void put_new(VcdiffWindow& out, const std::uint8_t* bytes, std::int64_t n) {
  std::int64_t i = 0;
  while (i < n) {
    std::int64_t j = i + 1;
    while (j < n && bytes[j] == bytes[i]) ++j;
    if (j - i >= MIN_RUN) {
      vcdiff_run(out, bytes[i], static_cast<std::uint32_t>(j - i));
    } else {
      vcdiff_add(out, bytes + i, static_cast<std::uint32_t>(j - i));
    }
    i = j;
  }
}

// How far around the place a plan points to the match finder looks for new bytes: four times
// their length, within these bounds.
constexpr std::int64_t REACH = std::int64_t{64} << 10;
constexpr std::int64_t LEAST_REACH = 256;
// Fewer new bytes than this are only compared where the plan points, with no table.
constexpr std::int64_t TABLE_FROM = 1024;
// A stretch of new bytes and the source near it, looked at as one, spans at most this much of
// the source.
constexpr std::int64_t MAX_LOOK_SPAN = WINDOW + 2 * REACH;
// The match finder's table: a position of the source for each hash of HASHED bytes.
constexpr int HASHED = 5;
// A table of about as many entries as the bytes looked in, within these bounds.
constexpr int LEAST_TABLE_BITS = 8;
constexpr int MOST_TABLE_BITS = 16;
// After 2^SKIP_SHIFT places in a row that match nothing, the match finder steps 2 bytes, then 3,
// and so on.
constexpr int SKIP_SHIFT = 6;

std::uint32_t hash_at(const std::uint8_t* p, int bits) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, HASHED);
  return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

std::int64_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::int64_t most) {
  std::int64_t n = 0;
  while (n + 8 <= most) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      // The first byte that differs: the lowest one in memory order.
      const std::uint64_t diff = x ^ y;
      if constexpr (std::endian::native == std::endian::little) {
        return n + std::countr_zero(diff) / 8;
      } else {
        return n + std::countl_zero(diff) / 8;
      }
    }
    n += 8;
  }
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

// Bytes pack wrote anew, `n` of them, and the source's bytes `like` (`like_n` of them, from
// source byte `like_at`), in which byte `delta + i` is where byte i most likely came from: a
// greedy match finder that tries that place first, then the last match's, then the table's
// (when there is one).
void put_matched(VcdiffWindow& out, const std::uint8_t* bytes, std::int64_t n,
                 const std::uint8_t* like, std::int64_t like_n, std::int64_t like_at,
                 std::int64_t delta, std::vector<std::int32_t>* table) {
  int bits = LEAST_TABLE_BITS;
  bool table_made = false;
  // The table is made at the first place the plan's guesses miss: bytes the same as at their
  // old place never need it.
  const auto make_table = [&]() {
    while (bits < MOST_TABLE_BITS && (std::int64_t{1} << bits) < like_n) ++bits;
    table->assign(std::size_t{1} << bits, -1);
    // About one position for each entry: more would only overwrite one another.
    const std::int64_t step = std::max<std::int64_t>(1, like_n >> MOST_TABLE_BITS);
    for (std::int64_t j = 0; j + HASHED <= like_n; j += step) {
      (*table)[hash_at(like + j, bits)] = static_cast<std::int32_t>(j);
    }
    table_made = true;
  };
  std::int64_t pending = 0;  // new bytes not yet put
  if (table == nullptr) {
    // Only the place the plan points to: after a match too short to copy, and the byte that
    // ended it, no place there can hold a longer one.
    std::int64_t i = 0;
    while (i + MIN_COPY <= n && i + delta >= 0 && i + delta < like_n) {
      const std::int64_t length =
          match_length(bytes + i, like + i + delta, std::min(n - i, like_n - i - delta));
      if (length < MIN_COPY) {
        i += length + 1;
        continue;
      }
      put_new(out, bytes + pending, i - pending);
      vcdiff_copy(out, like_at + i + delta, static_cast<std::uint32_t>(length));
      i += length;
      pending = i;
    }
    put_new(out, bytes + pending, n - pending);
    return;
  }
  std::int64_t last = delta;
  std::int64_t misses = 0;  // places tried in a row that matched nothing
  std::int64_t i = 0;
  while (i + MIN_COPY <= n) {
    std::int64_t best = 0;
    std::int64_t best_j = 0;
    const auto consider = [&](std::int64_t j) {
      if (j < 0 || j >= like_n) return;
      const std::int64_t length = match_length(bytes + i, like + j, std::min(n - i, like_n - j));
      if (length > best) {
        best = length;
        best_j = j;
      }
    };
    consider(i + delta);
    if (best < MIN_COPY && last != delta) consider(i + last);
    if (best < MIN_COPY && i + HASHED <= n) {
      if (!table_made) make_table();
      consider((*table)[hash_at(bytes + i, bits)]);
    }
    if (best < MIN_COPY) {
      // Bytes like no others (noise) are passed over faster the longer they go on.
      i += 1 + (table_made ? misses >> SKIP_SHIFT : 0);
      ++misses;
      continue;
    }
    misses = 0;
    while (i > pending && best_j > 0 && bytes[i - 1] == like[best_j - 1]) {
      --i;
      --best_j;
      ++best;
    }
    put_new(out, bytes + pending, i - pending);
    vcdiff_copy(out, like_at + best_j, static_cast<std::uint32_t>(best));
    last = best_j - i;
    i += best;
    pending = i;
  }
  put_new(out, bytes + pending, n - pending);
}

// The new bytes of target [a, b), `bytes`, looked for in the source around [low, high).
bool put_looked_for(const std::uint8_t* bytes, std::int64_t a, std::int64_t b, std::int64_t low,
                    std::int64_t high, std::int64_t delta, const InputFile& source, Worker& w,
                    VcdiffWindow& out) {
  // A few bytes (a raw sector's header and codes) are only compared where the plan points: a
  // table of the source around them would cost more than they do.
  const bool table = b - a >= TABLE_FROM;
  const std::int64_t reach = table ? std::clamp(4 * (b - a), LEAST_REACH, REACH) : 0;
  const std::int64_t from = std::max<std::int64_t>(0, low - reach);
  const std::int64_t to = std::min(source.size, high + reach);
  if (from >= to) {
    put_new(out, bytes, b - a);
    return true;
  }
  std::unique_ptr<LookScratch> scratch;
  if (table || to - from > CHUNK) scratch = take_scratch(*w.pool);
  const std::uint8_t* like = nullptr;
  if (to - from <= CHUNK) {
    like = chunk_bytes(source, w.source_reader, from, to - from, source.size);
  } else {
    scratch->source.resize(static_cast<std::size_t>(to - from));
    if (read_exactly(source, from, scratch->source.data(), to - from)) {
      like = scratch->source.data();
    }
  }
  if (like != nullptr) {
    put_matched(out, bytes, b - a, like, to - from, from, a + delta - from,
                table ? &scratch->table : nullptr);
  }
  if (scratch) give_back(*w.pool, std::move(scratch));
  return like != nullptr;
}

// Whether the piece's `n` bytes at `from` in the source are those at `at` in the window ending at
// `end`, as the plan says: a look at both ends, so that a wrong plan costs size, never a wrong
// byte.
PatchFailure looks_same(const InputFile& source, const InputFile& target, std::int64_t at,
                        std::int64_t from, std::int64_t n, std::int64_t end, Worker& w,
                        bool& same) {
  const std::int64_t look = std::min(n, LOOK);
  same = true;
  for (const std::int64_t offset : {std::int64_t{0}, n - look}) {
    const std::uint8_t* was =
        chunk_bytes(source, w.source_reader, from + offset, look, source.size);
    if (was == nullptr) return PatchFailure::SourceRead;
    const std::uint8_t* is = chunk_bytes(target, w.target_reader, at + offset, look, end);
    if (is == nullptr) return PatchFailure::TargetRead;
    if (!std::equal(was, was + look, is)) {
      same = false;
      break;
    }
  }
  return PatchFailure::None;
}

// The part of the source the pieces [p, past) of the window [start, end) may copy from: where
// they point, and as far around the new ones as the match finder looks.
std::pair<std::int64_t, std::int64_t> source_segment(std::vector<PatchPiece>::const_iterator p,
                                                     std::vector<PatchPiece>::const_iterator past,
                                                     std::int64_t start, std::int64_t end,
                                                     std::int64_t source_size) {
  std::int64_t low = source_size;
  std::int64_t high = 0;
  for (; p != past; ++p) {
    if (p->from < 0) continue;
    const std::int64_t a = std::max(start, p->at);
    const std::int64_t from = p->from + (a - p->at);
    const std::int64_t reach = p->same ? 0 : REACH;
    low = std::min(low, from - reach);
    high = std::max(high, from + (std::min(end, p->at + p->length) - a) + reach);
  }
  low = std::max<std::int64_t>(low, 0);
  high = std::min(high, source_size);
  return {low, std::max<std::int64_t>(high - low, 0)};
}

// The window of `length` bytes from `start` into `out`, and its Adler-32 in `w.sum`. Only its
// new bytes are read, and the ends of the copies that were worked out rather than recorded by
// the writer; a copy's part of the sum comes from the source's sums. Pieces of new bytes next
// to each other are looked for in the source together.
PatchFailure plan_window(const std::vector<PatchPiece>& pieces, std::int64_t start,
                         std::int64_t length, const InputFile& source, const InputFile& target,
                         const SourceSums& sums, Worker& w, VcdiffWindow& out) {
  w.sum = 1;
  w.target.clear();
  const std::int64_t end = start + length;
  const auto compare = [](std::int64_t at, const PatchPiece& q) { return at < q.at + q.length; };
  auto p = std::upper_bound(pieces.begin(), pieces.end(), start, compare);
  const auto past =
      std::partition_point(p, pieces.end(), [end](const PatchPiece& q) { return q.at < end; });
  const auto [segment_at, segment_length] = source_segment(p, past, start, end, source.size);
  begin_vcdiff_window(out, segment_at, segment_length);
  // The new bytes gathered so far (in w.target): target [group_a, group_b), their places in
  // the source spanning [low, high), the first one's offset `delta`.
  std::int64_t group_a = start;
  std::int64_t group_b = start;
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::int64_t delta = 0;
  const auto flush = [&]() {
    bool ok = true;
    if (group_b > group_a) {
      if (low < high) {
        ok = put_looked_for(w.target.data(), group_a, group_b, low, high, delta, source, w, out);
      } else {
        put_new(out, w.target.data(), group_b - group_a);
      }
    }
    group_a = group_b;
    low = high = 0;
    w.target.clear();
    return ok;
  };
  for (; p != past; ++p) {
    const std::int64_t a = std::max(start, p->at);
    const std::int64_t b = std::min(end, p->at + p->length);
    const std::int64_t n = b - a;
    const std::int64_t from = p->from < 0 ? -1 : p->from + (a - p->at);
    if (p->same && from >= 0 && from + n <= source.size) {
      bool same = true;
      if (p->look) {
        if (const PatchFailure looked = looks_same(source, target, a, from, n, end, w, same);
            looked != PatchFailure::None) {
          return looked;
        }
      }
      if (same) {
        if (!flush()) return PatchFailure::SourceRead;
        vcdiff_copy(out, from, static_cast<std::uint32_t>(n));
        std::uint32_t part = 1;
        if (!source_adler(source, sums, from, n, w, part)) return PatchFailure::SourceRead;
        add_to_sum(w, part, n);
        group_a = group_b = b;
        continue;
      }
    }
    if (from >= 0 && low < high && std::min(low, from) + MAX_LOOK_SPAN < std::max(high, from + n)) {
      if (!flush()) return PatchFailure::SourceRead;
    }
    const std::size_t offset = w.target.size();
    w.target.resize(offset + static_cast<std::size_t>(n));
    std::uint8_t* bytes = w.target.data() + offset;
    if (!copy_bytes(target, w.target_reader, a, n, end, bytes)) return PatchFailure::TargetRead;
    add_to_sum(w, adler_of(bytes, n), n);
    if (from >= 0) {
      if (low >= high) {
        low = from;
        high = from + n;
        delta = from - a;
      } else {
        low = std::min(low, from);
        high = std::max(high, from + n);
      }
    }
    group_b = b;
  }
  return flush() ? PatchFailure::None : PatchFailure::SourceRead;
}

// Where each window begins: the pieces (in order, from byte 0, with no gap) cut where a window
// reaches WINDOW_WORK or WINDOW bytes, within a piece of new bytes if it must.
std::vector<std::int64_t> window_starts(const std::vector<PatchPiece>& pieces) {
  std::vector<std::int64_t> starts{0};
  std::int64_t start = 0;
  std::int64_t work = 0;
  const auto cut = [&](std::int64_t at) {
    starts.push_back(at);
    start = at;
    work = 0;
  };
  for (const PatchPiece& p : pieces) {
    std::int64_t at = p.at;
    const std::int64_t end = p.at + p.length;
    if (work >= WINDOW_WORK && at > start) cut(at);
    // A copy reads at most its ends around whole blocks of the sums; new bytes are read, and
    // about as many of the source looked in.
    work += PIECE_WORK + (p.same ? std::min(p.length, 2 * SUM_BLOCK) : 0);
    for (;;) {
      std::int64_t room = start + WINDOW - at;
      if (!p.same) room = std::min(room, (WINDOW_WORK - work) / NEW_BYTE_WORK);
      if (end - at <= room) {
        if (!p.same) work += NEW_BYTE_WORK * (end - at);
        break;
      }
      if (room <= 0 && at == start) room = 1;
      at += std::max<std::int64_t>(room, 0);
      cut(at);
    }
  }
  return starts;
}

// How much of each buffer is touched beforehand: what a window of a moved raw file fills.
constexpr std::size_t TOUCHED_NEW_BYTES = 4096;
constexpr std::size_t TOUCHED_DATA = 8192;
constexpr std::size_t TOUCHED_INSTRUCTIONS = 4096;
constexpr std::size_t TOUCHED_ADDRESSES = 2048;
// The scratch touched beforehand: enough for the windows of a picture's new record at once.
constexpr std::size_t SHARED_SCRATCH = 4;
constexpr std::size_t TOUCHED_SOURCE = std::size_t{256} << 10;

void touch(std::vector<std::uint8_t>& bytes, std::size_t n) {
  bytes.resize(n);
  bytes.clear();
}

// Buffers for `threads` threads, touched once.
std::unique_ptr<PatchBuffers> make_buffers(std::size_t threads) {
  auto buffers = std::make_unique<PatchBuffers>();
  buffers->workers.resize(threads);
  for (Worker& w : buffers->workers) {
    for (ChunkReader* reader : {&w.target_reader, &w.source_reader}) {
      reader->buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(CHUNK));
    }
    touch(w.target, TOUCHED_NEW_BYTES);
    w.pool = &buffers->pool;
  }
  for (std::size_t k = 0; k < std::min(threads, SHARED_SCRATCH); ++k) {
    auto scratch = std::make_unique<LookScratch>();
    touch(scratch->source, TOUCHED_SOURCE);
    scratch->table.assign(std::size_t{1} << MOST_TABLE_BITS, -1);
    buffers->pool.free.push_back(std::move(scratch));
  }
  buffers->made.resize(threads * WINDOWS_A_THREAD);
  for (VcdiffWindow& window : buffers->made) {
    touch(window.data, TOUCHED_DATA);
    touch(window.instructions, TOUCHED_INSTRUCTIONS);
    touch(window.addresses, TOUCHED_ADDRESSES);
  }
  return buffers;
}

// One thread's share of the source's sums: blocks [first, last).
void sum_blocks(SourceSums& sums, std::size_t first, std::size_t last, std::uint32_t& crc) {
  // Read a few blocks at a time.
  constexpr std::size_t BLOCKS_A_READ = 16;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(SUM_BLOCK) * BLOCKS_A_READ);
  crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  for (std::size_t b = first; b < last && !sums.stop.load(std::memory_order_relaxed);) {
    const std::size_t count = std::min(BLOCKS_A_READ, last - b);
    const std::int64_t at = static_cast<std::int64_t>(b) * SUM_BLOCK;
    const std::int64_t n =
        std::min(static_cast<std::int64_t>(count) * SUM_BLOCK, sums.file.size - at);
    if (!read_exactly(sums.file, at, buffer.data(), n)) {
      sums.failed = true;
      return;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const std::int64_t from = static_cast<std::int64_t>(k) * SUM_BLOCK;
      sums.block_adler[b + k] = adler_of(buffer.data() + from, std::min(SUM_BLOCK, n - from));
    }
    crc = static_cast<std::uint32_t>(crc32_z(crc, buffer.data(), static_cast<z_size_t>(n)));
    b += count;
  }
}

}  // namespace

SourceSums::SourceSums() = default;

SourceSums::~SourceSums() {
  stop = true;
  if (thread.joinable()) thread.join();
  close_input_file(file);
}

void start_source_sums(const std::string& path, std::size_t jobs, SourceSums& sums) {
  if (!open_input_file(path, sums.file)) {
    sums.failed = true;
    return;
  }
  const auto blocks = static_cast<std::size_t>((sums.file.size + SUM_BLOCK - 1) / SUM_BLOCK);
  sums.block_adler.assign(blocks, 1);
  const std::size_t threads = std::clamp<std::size_t>(jobs, 1, SUM_THREADS);
  sums.thread = std::thread([&sums, blocks, threads, jobs] {
    std::vector<std::uint32_t> crcs(threads);
    const std::size_t share = (blocks + threads - 1) / threads;
    for_each_index(threads, threads, [&](std::size_t t, std::size_t) {
      sum_blocks(sums, std::min(blocks, t * share), std::min(blocks, (t + 1) * share), crcs[t]);
    });
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    for (std::size_t t = 0; t < threads; ++t) {
      const auto first = static_cast<std::int64_t>(std::min(blocks, t * share)) * SUM_BLOCK;
      const auto last = std::min(
          static_cast<std::int64_t>(std::min(blocks, (t + 1) * share)) * SUM_BLOCK, sums.file.size);
      if (last > first) {
        crc = static_cast<std::uint32_t>(
            crc32_combine(crc, crcs[t], static_cast<z_off_t>(last - first)));
      }
    }
    sums.crc32 = crc;
    if (!sums.stop) sums.buffers = make_buffers(std::max<std::size_t>(jobs, 1));
  });
}

bool finish_source_sums(SourceSums& sums) {
  if (sums.thread.joinable()) sums.thread.join();
  return !sums.failed && !sums.stop;
}

PatchFailure write_patch(const std::vector<PatchPiece>& pieces, const InputFile& source,
                         const InputFile& target, SourceSums& sums, ByteSink& sink,
                         std::size_t jobs, PatchFacts& facts) {
  const std::int64_t size = pieces.empty() ? 0 : pieces.back().at + pieces.back().length;
  const std::vector<std::int64_t> starts =
      pieces.empty() ? std::vector<std::int64_t>{} : window_starts(pieces);
  const std::size_t windows = starts.size();
  jobs = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(windows, 1));
  // Window k is made in slot k % slots once window k - slots is written; whichever thread
  // finishes the window next to be written writes it, and every one made after it in a row.
  std::unique_ptr<PatchBuffers> own;
  PatchBuffers* buffers = sums.buffers.get();
  if (buffers == nullptr || buffers->workers.size() < jobs) {
    own = make_buffers(jobs);
    buffers = own.get();
  }
  std::vector<Worker>& workers = buffers->workers;
  std::vector<VcdiffWindow>& made = buffers->made;
  const std::size_t slots = std::max<std::size_t>(1, std::min(made.size(), windows));
  std::vector<bool> ready(slots, false);
  std::mutex lock;  // guards `ready`, `written`, `failure`, `sink` and `facts`
  std::condition_variable slot_free;
  std::size_t written = 0;
  PatchFailure failure = PatchFailure::None;
  write_vcdiff_header(sink);
  facts.patch_size = 5;
  for_each_index(windows, jobs, [&](std::size_t k, std::size_t t) {
    {
      std::unique_lock<std::mutex> held(lock);
      slot_free.wait(held, [&] { return failure != PatchFailure::None || k < written + slots; });
      if (failure != PatchFailure::None) return;
    }
    Worker& w = workers[t];
    VcdiffWindow& window = made[k % slots];
    const std::int64_t start = starts[k];
    const std::int64_t length = (k + 1 < windows ? starts[k + 1] : size) - start;
    const PatchFailure planned =
        plan_window(pieces, start, length, source, target, sums, w, window);
    if (planned == PatchFailure::None) finish_vcdiff_window(window, w.sum);
    const std::lock_guard<std::mutex> held(lock);
    if (planned != PatchFailure::None) {
      if (failure == PatchFailure::None) failure = planned;
    } else {
      ready[k % slots] = true;
      while (written < windows && ready[written % slots]) {
        facts.patch_size +=
            static_cast<std::int64_t>(write_vcdiff_window(sink, made[written % slots]));
        ready[written % slots] = false;
        ++written;
      }
    }
    slot_free.notify_all();
  });
  if (failure != PatchFailure::None) return failure;
  if (sink.failed) return PatchFailure::Write;
  facts.source_size = source.size;
  facts.source_crc32 = sums.crc32;
  return PatchFailure::None;
}
