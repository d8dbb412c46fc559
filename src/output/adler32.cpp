/*
 * Continues an Adler-32 checksum over a buffer, 32 bytes at a time with SSSE3 where the processor
 * has it, else through zlib. fast_adler32 chooses the path on each call. Both take the running
 * value and return the next one, so a long input can be fed in pieces, in order.
 */
#include "output/adler32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PAK2BMP_ADLER_SSSE3 1
#endif

namespace {

constexpr std::uint32_t BASE = 65521;
// The most bytes whose sums can't overflow 32 bits before they are reduced, in blocks of 32.
constexpr std::size_t NMAX = 5552;
constexpr std::size_t BLOCK = 32;

#if PAK2BMP_ADLER_SSSE3
// Each block of 32 bytes: s1 gains their sum, s2 gains 32 times s1 before them plus their sum
// weighted 32 down to 1.
__attribute__((target("ssse3"))) std::uint32_t adler_ssse3(std::uint32_t adler,
                                                           const std::uint8_t* p,
                                                           std::size_t size) {
  std::uint32_t s1 = adler & 0xFFFF;
  std::uint32_t s2 = adler >> 16;
  std::size_t blocks = size / BLOCK;
  size -= blocks * BLOCK;
  const __m128i tap1 = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i tap2 = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  while (blocks > 0) {
    // At most 5552 / 32 = 173 blocks (5536 bytes) go between two reductions.
    std::size_t n = std::min(NMAX / BLOCK, blocks);
    blocks -= n;
    // The starting s1 counts once for each of the n blocks, so v_s1 can start at zero and s1 is
    // added back after the loop.
    __m128i v_ps = _mm_set_epi32(0, 0, 0, static_cast<int>(s1 * n));
    __m128i v_s2 = _mm_set_epi32(0, 0, 0, static_cast<int>(s2));
    __m128i v_s1 = _mm_setzero_si128();
    do {
      const __m128i bytes1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i bytes2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      v_ps = _mm_add_epi32(v_ps, v_s1);
      v_s1 = _mm_add_epi32(v_s1, _mm_sad_epu8(bytes1, zero));
      // No 16-bit pair saturates: the largest is 255 * (32 + 31) = 16065.
      v_s2 = _mm_add_epi32(v_s2, _mm_madd_epi16(_mm_maddubs_epi16(bytes1, tap1), ones));
      v_s1 = _mm_add_epi32(v_s1, _mm_sad_epu8(bytes2, zero));
      v_s2 = _mm_add_epi32(v_s2, _mm_madd_epi16(_mm_maddubs_epi16(bytes2, tap2), ones));
      p += BLOCK;
    } while (--n > 0);
    // v_ps holds the sum of s1 before each block, and the shift multiplies it by 32. From s1 = 1,
    // s2 = 0, one block of 32 ones gives s2 = 528 + 32 * 1 = 560 and s1 = 33.
    v_s2 = _mm_add_epi32(v_s2, _mm_slli_epi32(v_ps, 5));
    // The byte sums lie in lanes 0 and 2 only, so one fold is enough; v_s2 fills four lanes and
    // needs two.
    v_s1 = _mm_add_epi32(v_s1, _mm_shuffle_epi32(v_s1, _MM_SHUFFLE(1, 0, 3, 2)));
    s1 += static_cast<std::uint32_t>(_mm_cvtsi128_si32(v_s1));
    v_s2 = _mm_add_epi32(v_s2, _mm_shuffle_epi32(v_s2, _MM_SHUFFLE(2, 3, 0, 1)));
    v_s2 = _mm_add_epi32(v_s2, _mm_shuffle_epi32(v_s2, _MM_SHUFFLE(1, 0, 3, 2)));
    s2 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v_s2));
    s1 %= BASE;
    s2 %= BASE;
  }
  // At most 31 bytes are left, too few to overflow before the final reduction.
  while (size-- > 0) {
    s1 += *p++;
    s2 += s1;
  }
  return (s1 % BASE) | (s2 % BASE) << 16;
}

// adler_ssse3 may run only after this says yes, since its instructions fault on a processor
// without them.
bool has_ssse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

std::uint32_t fast_adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size) {
#if PAK2BMP_ADLER_SSSE3
  if (has_ssse3()) return adler_ssse3(adler, bytes, size);
#endif
  // zlib takes at most UINT_MAX bytes a call.
  while (size > 0) {
    const std::size_t n = std::min<std::size_t>(size, std::size_t{1} << 30);
    adler = static_cast<std::uint32_t>(::adler32(adler, bytes, static_cast<uInt>(n)));
    bytes += n;
    size -= n;
  }
  return adler;
}
