// AVX2 twins of the row primitives, chosen at run time on CPUs that have it;
// tails go to the SSE4.2 versions.
#include "convert/rows.h"

#include <immintrin.h>
#include <string.h>

namespace lupex::convert {
namespace {

const RowKernels& B() { return Sse42RowKernels(); }

void Interleave(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
        const __m256i lo = _mm256_unpacklo_epi8(a, b);  // pairs 0-7 | 16-23
        const __m256i hi = _mm256_unpackhi_epi8(a, b);  // pairs 8-15 | 24-31
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    B().interleave(dst + 2 * i, first + i, second + i, n - i);
}

void Deinterleave(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i + 32));
        // packus works within 128-bit lanes; the permute puts the quarters back in order.
        const __m256i a = _mm256_packus_epi16(_mm256_and_si256(v0, low), _mm256_and_si256(v1, low));
        const __m256i b = _mm256_packus_epi16(_mm256_srli_epi16(v0, 8), _mm256_srli_epi16(v1, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + i), _mm256_permute4x64_epi64(a, 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + i), _mm256_permute4x64_epi64(b, 0xD8));
    }
    B().deinterleave(src + 2 * i, first + i, second + i, n - i);
}

void SwapPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i),
                            _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8)));
    }
    B().swapPairs(dst + 2 * i, src + 2 * i, n - i);
}

void Reverse(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i rev = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                         15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 32 - i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_permute2x128_si256(_mm256_shuffle_epi8(v, rev), _mm256_shuffle_epi8(v, rev), 0x01));
    }
    B().reverse(dst + i, src, n - i);
}

void ReversePairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i rev = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,
                                         14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * (n - 16 - i)));
        const __m256i s = _mm256_shuffle_epi8(v, rev);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute2x128_si256(s, s, 0x01));
    }
    B().reversePairs(dst + 2 * i, src, n - i);
}

inline __m256i Lerp16(__m256i a, __m256i b, __m256i w) {
    const __m256i d = _mm256_sub_epi16(b, a);
    const __m256i t = _mm256_add_epi16(_mm256_mulhi_epi16(d, w), _mm256_and_si256(d, _mm256_srai_epi16(w, 15)));
    return _mm256_add_epi16(a, t);
}

void LerpPerColumn(uint8_t* h, const uint8_t* a, const uint8_t* b, const uint16_t* w, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i va = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i vb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i vw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        const __m256i r = Lerp16(va, vb, vw);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + i),
                         _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1)));
    }
    B().lerpPerColumn(h + i, a + i, b + i, w + i, n - i);
}

inline __m256i PairSums(__m256i v) { return _mm256_maddubs_epi16(v, _mm256_set1_epi8(1)); }

void LerpStep2(uint8_t* h, const uint8_t* src, int32_t w, int32_t n) {
    if (w == 0x8000) {
        int32_t i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i + 32));
            const __m256i p = _mm256_packus_epi16(_mm256_srli_epi16(PairSums(v0), 1), _mm256_srli_epi16(PairSums(v1), 1));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + i), _mm256_permute4x64_epi64(p, 0xD8));
        }
        B().lerpStep2(h + i, src + 2 * i, w, n - i);
        return;
    }
    const __m256i vw = _mm256_set1_epi16(int16_t(uint16_t(w)));
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i + 32));
        const __m256i r0 = Lerp16(_mm256_and_si256(v0, low), _mm256_srli_epi16(v0, 8), vw);
        const __m256i r1 = Lerp16(_mm256_and_si256(v1, low), _mm256_srli_epi16(v1, 8), vw);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8));
    }
    B().lerpStep2(h + i, src + 2 * i, w, n - i);
}

void LerpRows(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t n) {
    const __m256i vw = _mm256_set1_epi16(int16_t(uint16_t(w)));
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = Lerp16(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), vw);
        const __m256i hi = Lerp16(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), vw);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    B().lerpRows(dst + i, a + i, b + i, w, n - i);
}

void Halve2x2(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const auto half = [&](const uint8_t* r, int32_t k) {
            return _mm256_srli_epi16(PairSums(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 2 * i + k))), 1);
        };
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(half(r0, 0), half(r1, 0)), 1);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(half(r0, 32), half(r1, 32)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
    }
    B().halve2x2(dst + i, r0 + 2 * i, r1 + 2 * i, n - i);
}

int32_t HeadBytes(const uint8_t* p, int32_t align) { return int32_t((align - (reinterpret_cast<uintptr_t>(p) & uintptr_t(align - 1))) & uintptr_t(align - 1)); }

void CopyStream(uint8_t* dst, const uint8_t* src, int32_t n) {
    int32_t i = HeadBytes(dst, 32);
    if (i > n) i = n;
    memcpy(dst, src, size_t(i));
    for (; i + 32 <= n; i += 32)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    memcpy(dst + i, src + i, size_t(n - i));
}

void InterleaveStream(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n) {
    if (reinterpret_cast<uintptr_t>(dst) & 1) return Interleave(dst, first, second, n);
    int32_t i = HeadBytes(dst, 32) / 2;
    if (i > n) i = n;
    B().interleave(dst, first, second, i);
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
        const __m256i lo = _mm256_unpacklo_epi8(a, b);
        const __m256i hi = _mm256_unpackhi_epi8(a, b);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 2 * i + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    B().interleave(dst + 2 * i, first + i, second + i, n - i);
}

void DeinterleaveStream(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n) {
    if (((reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(second)) & 31) != 0)
        return Deinterleave(src, first, second, n);
    int32_t i = HeadBytes(first, 32);
    if (i > n) i = n;
    B().deinterleave(src, first, second, i);
    const __m256i low = _mm256_set1_epi16(0x00FF);
    for (; i + 32 <= n; i += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i + 32));
        const __m256i a = _mm256_packus_epi16(_mm256_and_si256(v0, low), _mm256_and_si256(v1, low));
        const __m256i b = _mm256_packus_epi16(_mm256_srli_epi16(v0, 8), _mm256_srli_epi16(v1, 8));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(first + i), _mm256_permute4x64_epi64(a, 0xD8));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(second + i), _mm256_permute4x64_epi64(b, 0xD8));
    }
    B().deinterleave(src + 2 * i, first + i, second + i, n - i);
}

void Fence() { _mm_sfence(); }

void EvenPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    int32_t i = 0;
    for (; i + 16 <= n - 1; i += 16) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i + 32));
        const __m256i p = _mm256_packus_epi32(_mm256_and_si256(v0, low), _mm256_and_si256(v1, low));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute4x64_epi64(p, 0xD8));
    }
    B().evenPairs(dst + 2 * i, src + 4 * i, n - i);
}

void Reverse32(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i rev = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const uint8_t* s = src + 4 * int64_t(n - 16 - i);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * int64_t(i)), _mm256_permutevar8x32_epi32(b, rev));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * int64_t(i) + 32), _mm256_permutevar8x32_epi32(a, rev));
    }
    B().reverse32(dst + 4 * int64_t(i), src, n - i);
}

}  // namespace

const RowKernels& Avx2RowKernelsTable() {
    static const RowKernels k = {Interleave,     Deinterleave,       SwapPairs,        Reverse,
                                 ReversePairs,   LerpPerColumn,      LerpStep2,        LerpRows,
                                 Halve2x2,       CopyStream,         InterleaveStream, DeinterleaveStream,
                                 Fence,          B().planGather,     B().gather,       EvenPairs,
                                 B().transpose,  B().transposePairs, B().transposeSplit, B().transposeMerge,
                                 B().reverse24,  Reverse32};
    return k;
}

}  // namespace lupex::convert
