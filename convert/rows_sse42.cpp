// SSE4.2 twins of the row primitives (the baseline ISA), with scalar tails.
#include "convert/rows.h"

#include <immintrin.h>
#include <string.h>

namespace lupex::convert {
namespace {

const RowKernels& S() { return ScalarRowKernels(); }

void Interleave(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_unpacklo_epi8(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i + 16), _mm_unpackhi_epi8(a, b));
    }
    S().interleave(dst + 2 * i, first + i, second + i, n - i);
}

void Deinterleave(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i),
                         _mm_packus_epi16(_mm_and_si128(v0, low), _mm_and_si128(v1, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(second + i),
                         _mm_packus_epi16(_mm_srli_epi16(v0, 8), _mm_srli_epi16(v1, 8)));
    }
    S().deinterleave(src + 2 * i, first + i, second + i, n - i);
}

void SwapPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                         _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
    S().swapPairs(dst + 2 * i, src + 2 * i, n - i);
}

void Reverse(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i rev = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16 - i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi8(v, rev));
    }
    S().reverse(dst + i, src, n - i);
}

void ReversePairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i rev = _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * (n - 8 - i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_shuffle_epi8(v, rev));
    }
    S().reversePairs(dst + 2 * i, src, n - i);
}

// a + floor((b - a) w / 65536) in 16-bit lanes: mulhi treats w as signed, so a
// weight of 0x8000 or more comes out short by (b - a), which is added back.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i w) {
    const __m128i d = _mm_sub_epi16(b, a);
    const __m128i t = _mm_add_epi16(_mm_mulhi_epi16(d, w), _mm_and_si128(d, _mm_srai_epi16(w, 15)));
    return _mm_add_epi16(a, t);
}

void LerpPerColumn(uint8_t* h, const uint8_t* a, const uint8_t* b, const uint16_t* w, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i va = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
        const __m128i vb = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)));
        const __m128i vw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(h + i), _mm_packus_epi16(Lerp16(va, vb, vw), vw));
    }
    S().lerpPerColumn(h + i, a + i, b + i, w + i, n - i);
}

// Sums of byte pairs in 16-bit lanes.
inline __m128i PairSums(__m128i v) { return _mm_maddubs_epi16(v, _mm_set1_epi8(1)); }

void LerpStep2(uint8_t* h, const uint8_t* src, int32_t w, int32_t n) {
    if (w == 0x8000) {
        // a + floor((b - a) / 2) = (a + b) >> 1
        int32_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(h + i),
                             _mm_packus_epi16(_mm_srli_epi16(PairSums(v0), 1), _mm_srli_epi16(PairSums(v1), 1)));
        }
        S().lerpStep2(h + i, src + 2 * i, w, n - i);
        return;
    }
    const __m128i vw = _mm_set1_epi16(int16_t(uint16_t(w)));
    const __m128i low = _mm_set1_epi16(0x00FF);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
        const __m128i r0 = Lerp16(_mm_and_si128(v0, low), _mm_srli_epi16(v0, 8), vw);
        const __m128i r1 = Lerp16(_mm_and_si128(v1, low), _mm_srli_epi16(v1, 8), vw);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + i), _mm_packus_epi16(r0, r1));
    }
    S().lerpStep2(h + i, src + 2 * i, w, n - i);
}

void LerpRows(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t n) {
    const __m128i vw = _mm_set1_epi16(int16_t(uint16_t(w)));
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = Lerp16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), vw);
        const __m128i hi = Lerp16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), vw);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    S().lerpRows(dst + i, a + i, b + i, w, n - i);
}

void Halve2x2(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto half = [&](const uint8_t* r, int32_t k) {
            return _mm_srli_epi16(PairSums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 2 * i + k))), 1);
        };
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(half(r0, 0), half(r1, 0)), 1);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(half(r0, 16), half(r1, 16)), 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    S().halve2x2(dst + i, r0 + 2 * i, r1 + 2 * i, n - i);
}

// Streaming stores need 16-byte aligned addresses: the bytes before the first
// aligned one go through the plain version.
int32_t HeadBytes(const uint8_t* p, int32_t align) { return int32_t((align - (reinterpret_cast<uintptr_t>(p) & uintptr_t(align - 1))) & uintptr_t(align - 1)); }

void CopyStream(uint8_t* dst, const uint8_t* src, int32_t n) {
    int32_t i = HeadBytes(dst, 16);
    if (i > n) i = n;
    memcpy(dst, src, size_t(i));
    for (; i + 16 <= n; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    memcpy(dst + i, src + i, size_t(n - i));
}

void InterleaveStream(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n) {
    // An odd address cannot become aligned pair by pair.
    if (reinterpret_cast<uintptr_t>(dst) & 1) return Interleave(dst, first, second, n);
    int32_t i = HeadBytes(dst, 16) / 2;
    if (i > n) i = n;
    S().interleave(dst, first, second, i);
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_unpacklo_epi8(a, b));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 2 * i + 16), _mm_unpackhi_epi8(a, b));
    }
    S().interleave(dst + 2 * i, first + i, second + i, n - i);
}

void DeinterleaveStream(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n) {
    // Both destinations must reach 16-byte alignment together.
    if (((reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(second)) & 15) != 0)
        return Deinterleave(src, first, second, n);
    int32_t i = HeadBytes(first, 16);
    if (i > n) i = n;
    S().deinterleave(src, first, second, i);
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; i + 16 <= n; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
        _mm_stream_si128(reinterpret_cast<__m128i*>(first + i),
                         _mm_packus_epi16(_mm_and_si128(v0, low), _mm_and_si128(v1, low)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(second + i),
                         _mm_packus_epi16(_mm_srli_epi16(v0, 8), _mm_srli_epi16(v1, 8)));
    }
    S().deinterleave(src + 2 * i, first + i, second + i, n - i);
}

void Fence() { _mm_sfence(); }

// Sixteen outputs at a time from the 32 source bytes at their first column: the
// offsets become a shuffle of each 16-byte half (0x80 clears the lanes the other
// half serves). Blocks that span more, or that would load past the last column
// sampled, and all after them go one byte at a time.
void PlanGather(const int32_t* cols, int32_t n, GatherPlan* plan) {
    plan->blocks = 0;
    if (n <= 0) return;
    const int32_t readEnd = cols[n - 1] + 1;  // every byte before it lies between sampled columns
    for (int32_t i = 0; i + 16 <= n && i + 16 <= GatherPlan::kMaxColumns; i += 16) {
        const int32_t base = cols[i];
        if (cols[i + 15] - base >= 32 || base + 32 > readEnd) break;
        uint8_t* m = plan->shuffle[plan->blocks];
        for (int32_t j = 0; j < 16; ++j) {
            const int32_t o = cols[i + j] - base;
            m[j] = o < 16 ? uint8_t(o) : 0x80;
            m[16 + j] = o < 16 ? 0x80 : uint8_t(o - 16);
        }
        plan->base[plan->blocks++] = base;
    }
}

void Gather(uint8_t* dst, const uint8_t* row, const int32_t* cols, int32_t n, const GatherPlan* plan) {
    int32_t b = 0;
    for (; b < plan->blocks; ++b) {
        const uint8_t* src = row + plan->base[b];
        const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan->shuffle[b]));
        const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan->shuffle[b] + 16));
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * b),
                         _mm_or_si128(_mm_shuffle_epi8(v0, m0), _mm_shuffle_epi8(v1, m1)));
    }
    S().gather(dst + 16 * b, row, cols + 16 * b, n - 16 * b, nullptr);
}

// Loads stop short of the last pair read, which may end the readable row.
void EvenPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    int32_t i = 0;
    for (; i + 8 <= n - 1; i += 8) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                         _mm_packus_epi32(_mm_and_si128(v0, low), _mm_and_si128(v1, low)));
    }
    S().evenPairs(dst + 2 * i, src + 4 * i, n - i);
}

}  // namespace

const RowKernels& Sse42RowKernels() {
    static const RowKernels k = {Interleave, Deinterleave, SwapPairs, Reverse, ReversePairs,
                                 LerpPerColumn, LerpStep2, LerpRows, Halve2x2,
                                 CopyStream, InterleaveStream, DeinterleaveStream, Fence, PlanGather, Gather, EvenPairs};
    return k;
}

}  // namespace lupex::convert
