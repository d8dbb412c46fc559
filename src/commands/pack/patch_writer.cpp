#include "commands/pack/patch_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <memory>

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
// A window of more pieces than this is read whole rather than a piece at a time.
constexpr std::ptrdiff_t MANY_PIECES = 64;
// The windows made at once before they are written, for each thread.
constexpr std::size_t WINDOWS_A_THREAD = 2;

bool read_exactly(const InputFile& file, std::int64_t at, std::uint8_t* into, std::int64_t n) {
  return read_input_file_at(file, at, into, static_cast<std::size_t>(n)) ==
         static_cast<std::size_t>(n);
}

// What one thread keeps from window to window.
struct Worker {
  std::unique_ptr<std::uint8_t[]> target;  // a window's bytes
  std::vector<std::uint8_t> source;
  std::vector<std::int32_t> table;
  std::vector<DeltaOp> ops;
  VcdiffScratch scratch;
  std::uint32_t sum = 1;  // the Adler-32 of the window's bytes so far
};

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
    w.source.resize(static_cast<std::size_t>(count));
    if (!read_exactly(source, at, w.source.data(), count)) return false;
    sum = static_cast<std::uint32_t>(
        adler32_combine(sum, adler_of(w.source.data(), count), static_cast<z_off_t>(count)));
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

void put_op(std::vector<DeltaOp>& ops, DeltaOp op) {
  if (!ops.empty()) {
    DeltaOp& last = ops.back();
    if (last.kind == DeltaKind::Copy && op.kind == DeltaKind::Copy &&
        last.from + last.size == op.from) {
      last.size += op.size;
      return;
    }
    if (last.kind == DeltaKind::Add && op.kind == DeltaKind::Add &&
        last.bytes + last.size == op.bytes) {
      last.size += op.size;
      return;
    }
  }
  ops.push_back(op);
}

// New bytes: runs of one byte as runs, the rest added.
void put_new(std::vector<DeltaOp>& ops, const std::uint8_t* bytes, std::int64_t n) {
  std::int64_t i = 0;
  while (i < n) {
    std::int64_t j = i + 1;
    while (j < n && bytes[j] == bytes[i]) ++j;
    if (j - i >= MIN_RUN) {
      put_op(ops, {DeltaKind::Run, static_cast<std::uint32_t>(j - i), 0, bytes + i});
    } else {
      put_op(ops, {DeltaKind::Add, static_cast<std::uint32_t>(j - i), 0, bytes + i});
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

std::uint32_t hash_at(const std::uint8_t* p, int bits) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, HASHED);
  return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

std::int64_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::int64_t most) {
  std::int64_t n = 0;
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

// Bytes pack wrote anew, `n` of them, and the source's bytes `like` (`like_n` of them, from
// source byte `like_at`), in which byte `delta + i` is where byte i most likely came from: a
// greedy match finder that tries that place first, then the last match's, then the table's
// (when there is one).
void put_matched(std::vector<DeltaOp>& ops, const std::uint8_t* bytes, std::int64_t n,
                 const std::uint8_t* like, std::int64_t like_n, std::int64_t like_at,
                 std::int64_t delta, std::vector<std::int32_t>* table) {
  int bits = LEAST_TABLE_BITS;
  if (table != nullptr) {
    while (bits < MOST_TABLE_BITS && (std::int64_t{1} << bits) < like_n) ++bits;
    table->assign(std::size_t{1} << bits, -1);
    for (std::int64_t j = 0; j + HASHED <= like_n; ++j) {
      (*table)[hash_at(like + j, bits)] = static_cast<std::int32_t>(j);
    }
  }
  std::int64_t pending = 0;  // new bytes not yet put
  std::int64_t last = delta;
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
    if (best < MIN_COPY && table != nullptr && i + HASHED <= n) {
      consider((*table)[hash_at(bytes + i, bits)]);
    }
    if (best < MIN_COPY) {
      ++i;
      continue;
    }
    while (i > pending && best_j > 0 && bytes[i - 1] == like[best_j - 1]) {
      --i;
      --best_j;
      ++best;
    }
    put_new(ops, bytes + pending, i - pending);
    put_op(ops, {DeltaKind::Copy, static_cast<std::uint32_t>(best), like_at + best_j, nullptr});
    last = best_j - i;
    i += best;
    pending = i;
  }
  put_new(ops, bytes + pending, n - pending);
}

// The new bytes of target [a, b), in the window from `start`, looked for in the source around
// [low, high).
bool put_looked_for(std::int64_t start, std::int64_t a, std::int64_t b, std::int64_t low,
                    std::int64_t high, std::int64_t delta, const InputFile& source, Worker& w) {
  const std::uint8_t* bytes = w.target.get() + (a - start);
  // A few bytes (a raw sector's header and codes) are only compared where the plan points: a
  // table of the source around them would cost more than they do.
  const bool table = b - a >= TABLE_FROM;
  const std::int64_t reach = table ? std::clamp(4 * (b - a), LEAST_REACH, REACH) : 0;
  const std::int64_t from = std::max<std::int64_t>(0, low - reach);
  const std::int64_t to = std::min(source.size, high + reach);
  if (from >= to) {
    put_new(w.ops, bytes, b - a);
    return true;
  }
  w.source.resize(static_cast<std::size_t>(to - from));
  if (!read_exactly(source, from, w.source.data(), to - from)) return false;
  put_matched(w.ops, bytes, b - a, w.source.data(), to - from, from, a + delta - from,
              table ? &w.table : nullptr);
  return true;
}

// Whether the piece's `n` bytes at `from` are those of the target, as the plan says: a look at
// both ends (read into the window's buffer at `bytes` unless `read` says they are there), so
// that a wrong plan costs size, never a wrong byte.
bool looks_same(const InputFile& source, const InputFile& target, std::int64_t at,
                std::int64_t from, std::uint8_t* bytes, std::int64_t n, bool read, bool& same) {
  const std::int64_t look = std::min(n, LOOK);
  std::uint8_t head[LOOK];
  std::uint8_t tail[LOOK];
  if (!read_exactly(source, from, head, look) ||
      !read_exactly(source, from + n - look, tail, look)) {
    return false;
  }
  if (!read && (!read_exactly(target, at, bytes, look) ||
                !read_exactly(target, at + n - look, bytes + n - look, look))) {
    return false;
  }
  same = std::equal(head, head + look, bytes) && std::equal(tail, tail + look, bytes + n - look);
  return true;
}

// The instructions of the window of `length` bytes from `start`, and its Adler-32 in `w.sum`.
// A window of many pieces is read whole; otherwise only its new bytes are, and the ends of the
// copies that were worked out rather than recorded by the writer. Pieces of new bytes next to
// each other are looked for in the source together.
PatchFailure plan_window(const std::vector<PatchPiece>& pieces, std::int64_t start,
                         std::int64_t length, const InputFile& source, const InputFile& target,
                         const SourceSums& sums, Worker& w) {
  w.ops.clear();
  w.sum = 1;
  // Left as it comes: only the bytes read into it are used.
  if (!w.target) w.target = std::make_unique_for_overwrite<std::uint8_t[]>(VCDIFF_MAX_WINDOW);
  const std::int64_t end = start + length;
  const auto compare = [](std::int64_t at, const PatchPiece& q) { return at < q.at + q.length; };
  auto p = std::upper_bound(pieces.begin(), pieces.end(), start, compare);
  const auto past =
      std::partition_point(p, pieces.end(), [end](const PatchPiece& q) { return q.at < end; });
  const bool whole = past - p > MANY_PIECES;
  if (whole) {
    if (!read_exactly(target, start, w.target.get(), length)) return PatchFailure::TargetRead;
    w.sum = adler_of(w.target.get(), length);
  }
  // The new bytes gathered so far: target [group_a, group_b), their places in the source
  // spanning [low, high), the first one's offset `delta`.
  std::int64_t group_a = start;
  std::int64_t group_b = start;
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::int64_t delta = 0;
  const auto flush = [&]() {
    bool ok = true;
    if (group_b > group_a) {
      if (low < high) {
        ok = put_looked_for(start, group_a, group_b, low, high, delta, source, w);
      } else {
        put_new(w.ops, w.target.get() + (group_a - start), group_b - group_a);
      }
    }
    group_a = group_b;
    low = high = 0;
    return ok;
  };
  for (; p != past; ++p) {
    const std::int64_t a = std::max(start, p->at);
    const std::int64_t b = std::min(end, p->at + p->length);
    const std::int64_t n = b - a;
    std::uint8_t* bytes = w.target.get() + (a - start);
    const std::int64_t from = p->from < 0 ? -1 : p->from + (a - p->at);
    if (p->same && from >= 0 && from + n <= source.size) {
      bool same = true;
      if (p->look && !looks_same(source, target, a, from, bytes, n, whole, same)) {
        return PatchFailure::SourceRead;
      }
      if (same) {
        if (!flush()) return PatchFailure::SourceRead;
        put_op(w.ops, {DeltaKind::Copy, static_cast<std::uint32_t>(n), from, nullptr});
        if (!whole) {
          std::uint32_t part = 1;
          if (!source_adler(source, sums, from, n, w, part)) return PatchFailure::SourceRead;
          add_to_sum(w, part, n);
        }
        group_a = group_b = b;
        continue;
      }
    }
    if (!whole) {
      if (!read_exactly(target, a, bytes, n)) return PatchFailure::TargetRead;
      add_to_sum(w, adler_of(bytes, n), n);
    }
    if (from >= 0) {
      if (low < high && std::min(low, from) + MAX_LOOK_SPAN < std::max(high, from + n)) {
        if (!flush()) return PatchFailure::SourceRead;
      }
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

ByteSink memory_sink(std::vector<std::uint8_t>& bytes) {
  return ByteSink{[](void* context, const void* data, std::size_t size) {
                    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
                    const auto* b = static_cast<const std::uint8_t*>(data);
                    out->insert(out->end(), b, b + size);
                    return true;
                  },
                  &bytes, false};
}

// One thread's share of the source's sums: blocks [first, last).
void sum_blocks(SourceSums& sums, std::size_t first, std::size_t last, std::uint32_t& crc) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(SUM_BLOCK));
  crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  for (std::size_t b = first; b < last && !sums.stop.load(std::memory_order_relaxed); ++b) {
    const std::int64_t at = static_cast<std::int64_t>(b) * SUM_BLOCK;
    const std::int64_t n = std::min(SUM_BLOCK, sums.file.size - at);
    if (!read_exactly(sums.file, at, buffer.data(), n)) {
      sums.failed = true;
      return;
    }
    sums.block_adler[b] = adler_of(buffer.data(), n);
    crc = static_cast<std::uint32_t>(crc32_combine(
        crc, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), buffer.data(), static_cast<uInt>(n))),
        static_cast<z_off_t>(n)));
  }
}

}  // namespace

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
  sums.thread = std::thread([&sums, blocks, threads] {
    std::vector<std::uint32_t> crcs(threads);
    const std::size_t share = (blocks + threads - 1) / threads;
    for_each_index(threads, threads, [&](std::size_t t, std::size_t) {
      sum_blocks(sums, std::min(blocks, t * share), std::min(blocks, (t + 1) * share), crcs[t]);
    });
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    for (std::size_t t = 0; t < threads; ++t) {
      const auto first = static_cast<std::int64_t>(std::min(blocks, t * share)) * SUM_BLOCK;
      const auto last = std::min(static_cast<std::int64_t>(std::min(blocks, (t + 1) * share)) *
                                     SUM_BLOCK, sums.file.size);
      if (last > first) {
        crc = static_cast<std::uint32_t>(
            crc32_combine(crc, crcs[t], static_cast<z_off_t>(last - first)));
      }
    }
    sums.crc32 = crc;
  });
}

bool finish_source_sums(SourceSums& sums) {
  if (sums.thread.joinable()) sums.thread.join();
  return !sums.failed && !sums.stop;
}

PatchFailure write_patch(const std::vector<PatchPiece>& pieces, const InputFile& source,
                         const InputFile& target, const SourceSums& sums, ByteSink& sink,
                         std::size_t jobs, PatchFacts& facts) {
  const std::int64_t size = pieces.empty() ? 0 : pieces.back().at + pieces.back().length;
  const auto windows = static_cast<std::size_t>((size + WINDOW - 1) / WINDOW);
  jobs = std::max<std::size_t>(1, jobs);
  std::vector<Worker> workers(jobs);
  std::atomic<int> failure{static_cast<int>(PatchFailure::None)};
  const std::size_t batch = jobs * WINDOWS_A_THREAD;
  std::vector<std::vector<std::uint8_t>> made(batch);
  write_vcdiff_header(sink);
  facts.patch_size = 5;
  for (std::size_t first = 0; first < windows; first += batch) {
    const std::size_t count = std::min(batch, windows - first);
    for_each_index(count, jobs, [&](std::size_t k, std::size_t t) {
      Worker& w = workers[t];
      const std::int64_t start = static_cast<std::int64_t>(first + k) * WINDOW;
      const PatchFailure planned =
          plan_window(pieces, start, std::min(WINDOW, size - start), source, target, sums, w);
      if (planned != PatchFailure::None) {
        int none = static_cast<int>(PatchFailure::None);
        failure.compare_exchange_strong(none, static_cast<int>(planned));
        return;
      }
      made[k].clear();
      ByteSink out = memory_sink(made[k]);
      write_vcdiff_window(out, w.ops, w.sum, w.scratch);
    });
    if (failure.load() != static_cast<int>(PatchFailure::None)) {
      return static_cast<PatchFailure>(failure.load());
    }
    for (std::size_t k = 0; k < count; ++k) {
      sink_write(sink, made[k].data(), made[k].size());
      facts.patch_size += static_cast<std::int64_t>(made[k].size());
    }
  }
  if (sink.failed) return PatchFailure::Write;
  facts.source_size = source.size;
  facts.source_crc32 = sums.crc32;
  return PatchFailure::None;
}
