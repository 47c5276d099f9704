// SSE4.2 twins of the row primitives (the baseline ISA), with scalar tails.
#include "convert/rows.h"

#include <immintrin.h>
#include <string.h>

#include "convert/rows_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::convert {
namespace {

const RowKernels& S() {
    return ScalarRowKernels();
}

// The tails go to the scalar rows.
struct Sse42 : simd::Sse42Lanes {
    static const RowKernels& Rest() { return S(); }
};
using Rows = VectorRows<Sse42>;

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

void LerpPerColumn(uint8_t* h, const uint8_t* a, const uint8_t* b, const uint16_t* w, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i va =
            _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
        const __m128i vb =
            _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)));
        const __m128i vw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(h + i),
                         _mm_packus_epi16(Rows::Lerp16(va, vb, vw), vw));
    }
    S().lerpPerColumn(h + i, a + i, b + i, w + i, n - i);
}

void Fence() {
    _mm_sfence();
}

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

void Gather(uint8_t* dst, const uint8_t* row, const int32_t* cols, int32_t n,
            const GatherPlan* plan) {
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

// ---- Transposes ---------------------------------------------------------
//
// Unpack networks: interleaving rows at bytes, then 16-, 32- and 64-bit units
// gathers each source column into one register. Full tiles go through them;
// the columns and rows left over go through the scalar reference, placed where
// their units land in the destination rows.

inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline void StoreLow(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
inline void StoreHigh(uint8_t* p, __m128i v) {
    const int64_t high = _mm_extract_epi64(v, 1);
    memcpy(p, &high, 8);
}

// 8 rows x 16 bytes: c[k] holds columns 2k (low half) and 2k + 1 (high half),
// each as its 8 rows. Written out as single registers so that the network stays
// in the sixteen vector registers.
inline void Transpose8x16(const uint8_t* s, int64_t sp, __m128i* c) {
    const __m128i r0 = Load(s), r1 = Load(s + sp), r2 = Load(s + 2 * sp), r3 = Load(s + 3 * sp);
    const __m128i r4 = Load(s + 4 * sp), r5 = Load(s + 5 * sp), r6 = Load(s + 6 * sp),
                  r7 = Load(s + 7 * sp);
    const __m128i a0 = _mm_unpacklo_epi8(r0, r1), a1 = _mm_unpackhi_epi8(r0, r1);
    const __m128i a2 = _mm_unpacklo_epi8(r2, r3), a3 = _mm_unpackhi_epi8(r2, r3);
    const __m128i a4 = _mm_unpacklo_epi8(r4, r5), a5 = _mm_unpackhi_epi8(r4, r5);
    const __m128i a6 = _mm_unpacklo_epi8(r6, r7), a7 = _mm_unpackhi_epi8(r6, r7);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi16(a1, a3), b3 = _mm_unpackhi_epi16(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a6), b5 = _mm_unpackhi_epi16(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi16(a5, a7), b7 = _mm_unpackhi_epi16(a5, a7);
    c[0] = _mm_unpacklo_epi32(b0, b4);
    c[1] = _mm_unpackhi_epi32(b0, b4);
    c[2] = _mm_unpacklo_epi32(b1, b5);
    c[3] = _mm_unpackhi_epi32(b1, b5);
    c[4] = _mm_unpacklo_epi32(b2, b6);
    c[5] = _mm_unpackhi_epi32(b2, b6);
    c[6] = _mm_unpacklo_epi32(b3, b7);
    c[7] = _mm_unpackhi_epi32(b3, b7);
}

// A band's source strip is a short segment of each of many rows, which the
// hardware fetches late: the rows kPrefetchRows ahead are requested while the
// current ones are transposed (both ends of each segment, which may span two
// cache lines).
constexpr int32_t kPrefetchRows = 32;
inline void PrefetchRows(const uint8_t* s, int64_t sp, int32_t rows, int32_t bytes) {
    for (int32_t k = 0; k < rows; ++k) {
        _mm_prefetch(reinterpret_cast<const char*>(s + k * sp), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s + k * sp + bytes - 1), _MM_HINT_T0);
    }
}

// 8 rows x 8 units of 16 bits: out[k] = unit column k of rows r[0..7].
inline void Transpose8x8Units(const __m128i* r, __m128i* out) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    out[0] = _mm_unpacklo_epi64(b0, b4);
    out[1] = _mm_unpackhi_epi64(b0, b4);
    out[2] = _mm_unpacklo_epi64(b1, b5);
    out[3] = _mm_unpackhi_epi64(b1, b5);
    out[4] = _mm_unpacklo_epi64(b2, b6);
    out[5] = _mm_unpackhi_epi64(b2, b6);
    out[6] = _mm_unpacklo_epi64(b3, b7);
    out[7] = _mm_unpackhi_epi64(b3, b7);
}

inline void Transpose8x8Units(const uint8_t* s, int64_t sp, __m128i* out) {
    const __m128i r[8] = {Load(s),          Load(s + sp),     Load(s + 2 * sp), Load(s + 3 * sp),
                          Load(s + 4 * sp), Load(s + 5 * sp), Load(s + 6 * sp), Load(s + 7 * sp)};
    Transpose8x8Units(r, out);
}

// Tiles of 8 rows by 16 columns, each column's 8 bytes stored as one half
// register (reversed within the half for a reversed row).
template <bool R>
void TransposeBytes(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w,
                    int32_t h) {
    const __m128i halves = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    int32_t j = 0;
    for (; j + 8 <= h; j += 8) {
        const uint8_t* s = src + j * sp;
        if (j + kPrefetchRows + 8 <= h) PrefetchRows(s + kPrefetchRows * sp, sp, 8, w);
        uint8_t* d = dst + (R ? h - 8 - j : j);
        int32_t i = 0;
        for (; i + 16 <= w; i += 16) {
            __m128i c[8];
            Transpose8x16(s + i, sp, c);
            uint8_t* o = d + i * dp;
            for (int k = 0; k < 8; ++k) {
                const __m128i v = R ? _mm_shuffle_epi8(c[k], halves) : c[k];
                StoreLow(o + (2 * k) * dp, v);
                StoreHigh(o + (2 * k + 1) * dp, v);
            }
        }
        if (i < w) S().transpose(d + i * dp, dp, s + i, sp, w - i, 8, R);
    }
    if (j < h) S().transpose(dst + (R ? 0 : j), dp, src + j * sp, sp, w, h - j, R);
}

void Transpose(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w, int32_t h,
               bool reversed) {
    if (reversed)
        TransposeBytes<true>(dst, dp, src, sp, w, h);
    else
        TransposeBytes<false>(dst, dp, src, sp, w, h);
}

// The order of the units in a stored row: reversed, and each unit's two bytes
// exchanged when swapped.
inline __m128i UnitShuffle(bool reversed, bool swapped) {
    alignas(16) uint8_t m[16];
    for (int k = 0; k < 8; ++k) {
        const int unit = reversed ? 7 - k : k;
        m[2 * k] = uint8_t(2 * unit + (swapped ? 1 : 0));
        m[2 * k + 1] = uint8_t(2 * unit + (swapped ? 0 : 1));
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

template <bool R>
void TransposeUnits(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w, int32_t h,
                    bool swapped) {
    const __m128i order = UnitShuffle(R, swapped);
    const bool shuffle = R || swapped;
    int32_t j = 0;
    for (; j + 8 <= h; j += 8) {
        const uint8_t* s = src + j * sp;
        if (j + kPrefetchRows + 8 <= h) PrefetchRows(s + kPrefetchRows * sp, sp, 8, 2 * w);
        uint8_t* d = dst + 2 * (R ? h - 8 - j : j);
        int32_t i = 0;
        for (; i + 8 <= w; i += 8) {
            __m128i out[8];
            Transpose8x8Units(s + 2 * i, sp, out);
            for (int k = 0; k < 8; ++k)
                Store(d + (i + k) * dp, shuffle ? _mm_shuffle_epi8(out[k], order) : out[k]);
        }
        if (i < w) S().transposePairs(d + i * dp, dp, s + 2 * i, sp, w - i, 8, R, swapped);
    }
    if (j < h)
        S().transposePairs(dst + (R ? 0 : 2 * j), dp, src + j * sp, sp, w, h - j, R, swapped);
}

void TransposePairs(uint8_t* dst, int64_t dp, const uint8_t* src, int64_t sp, int32_t w, int32_t h,
                    bool reversed, bool swapped) {
    if (reversed)
        TransposeUnits<true>(dst, dp, src, sp, w, h, swapped);
    else
        TransposeUnits<false>(dst, dp, src, sp, w, h, swapped);
}

// Tiles of 8 rows by 8 pairs: a unit transpose gives each column's 8 pairs,
// whose first bytes go to one half of a register and second bytes to the other.
template <bool R>
void SplitUnits(uint8_t* first, int64_t fp, uint8_t* second, int64_t pp, const uint8_t* src,
                int64_t sp, int32_t w, int32_t h) {
    const __m128i apart = R ? _mm_setr_epi8(14, 12, 10, 8, 6, 4, 2, 0, 15, 13, 11, 9, 7, 5, 3, 1)
                            : _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    int32_t j = 0;
    for (; j + 8 <= h; j += 8) {
        const uint8_t* s = src + j * sp;
        if (j + kPrefetchRows + 8 <= h) PrefetchRows(s + kPrefetchRows * sp, sp, 8, 2 * w);
        const int64_t slot = R ? h - 8 - j : j;
        int32_t i = 0;
        for (; i + 8 <= w; i += 8) {
            __m128i out[8];
            Transpose8x8Units(s + 2 * i, sp, out);
            for (int k = 0; k < 8; ++k) {
                const __m128i v = _mm_shuffle_epi8(out[k], apart);
                StoreLow(first + (i + k) * fp + slot, v);
                StoreHigh(second + (i + k) * pp + slot, v);
            }
        }
        if (i < w)
            S().transposeSplit(first + i * fp + slot, fp, second + i * pp + slot, pp, s + 2 * i, sp,
                               w - i, 8, R);
    }
    if (j < h) {
        const int64_t slot = R ? 0 : j;
        S().transposeSplit(first + slot, fp, second + slot, pp, src + j * sp, sp, w, h - j, R);
    }
}

void TransposeSplit(uint8_t* first, int64_t fp, uint8_t* second, int64_t pp, const uint8_t* src,
                    int64_t sp, int32_t w, int32_t h, bool reversed) {
    if (reversed)
        SplitUnits<true>(first, fp, second, pp, src, sp, w, h);
    else
        SplitUnits<false>(first, fp, second, pp, src, sp, w, h);
}

// Tiles of 8 rows by 16 columns: each row's bytes are paired with the other
// plane's, then the pairs of columns 0-7 and 8-15 are transposed as units.
template <bool R>
void MergeUnits(uint8_t* dst, int64_t dp, const uint8_t* first, int64_t fp, const uint8_t* second,
                int64_t pp, int32_t w, int32_t h) {
    const __m128i order = UnitShuffle(true, false);
    int32_t j = 0;
    for (; j + 8 <= h; j += 8) {
        if (j + kPrefetchRows + 8 <= h) {
            PrefetchRows(first + (j + kPrefetchRows) * fp, fp, 8, w);
            PrefetchRows(second + (j + kPrefetchRows) * pp, pp, 8, w);
        }
        uint8_t* d = dst + 2 * (R ? h - 8 - j : j);
        int32_t i = 0;
        for (; i + 16 <= w; i += 16) {
            __m128i lo[8], hi[8], out[8];
            for (int k = 0; k < 8; ++k) {
                const __m128i a = Load(first + (j + k) * fp + i);
                const __m128i b = Load(second + (j + k) * pp + i);
                lo[k] = _mm_unpacklo_epi8(a, b);
                hi[k] = _mm_unpackhi_epi8(a, b);
            }
            Transpose8x8Units(lo, out);
            for (int k = 0; k < 8; ++k)
                Store(d + (i + k) * dp, R ? _mm_shuffle_epi8(out[k], order) : out[k]);
            Transpose8x8Units(hi, out);
            for (int k = 0; k < 8; ++k)
                Store(d + (i + 8 + k) * dp, R ? _mm_shuffle_epi8(out[k], order) : out[k]);
        }
        if (i < w)
            S().transposeMerge(d + i * dp, dp, first + j * fp + i, fp, second + j * pp + i, pp,
                               w - i, 8, R);
    }
    if (j < h)
        S().transposeMerge(dst + (R ? 0 : 2 * j), dp, first + j * fp, fp, second + j * pp, pp, w,
                           h - j, R);
}

void TransposeMerge(uint8_t* dst, int64_t dp, const uint8_t* first, int64_t fp,
                    const uint8_t* second, int64_t pp, int32_t w, int32_t h, bool reversed) {
    if (reversed)
        MergeUnits<true>(dst, dp, first, fp, second, pp, w, h);
    else
        MergeUnits<false>(dst, dp, first, fp, second, pp, w, h);
}

// ---- Reversed pixels --------------------------------------------------------

// Sixteen 3-byte pixels at a time: three overlapping loads of 16 bytes hold
// pixels 11-15, 6-10 and 1-5 at the same byte positions (1 to 15), so one
// shuffle reverses each set of five; each store's last byte is overwritten by
// the next one, and pixel 0 comes last in a 4-byte store with pixel 1's last
// byte. Every load and store stays inside the 48 bytes of the block.
void Reverse24(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i five = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -128);
    const __m128i last = _mm_setr_epi8(5, 0, 1, 2, -128, -128, -128, -128, -128, -128, -128, -128,
                                       -128, -128, -128, -128);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const uint8_t* s = src + 3 * int64_t(n - 16 - i);
        uint8_t* d = dst + 3 * int64_t(i);
        Store(d, _mm_shuffle_epi8(Load(s + 32), five));
        Store(d + 15, _mm_shuffle_epi8(Load(s + 17), five));
        Store(d + 30, _mm_shuffle_epi8(Load(s + 2), five));
        const int32_t tail = _mm_cvtsi128_si32(_mm_shuffle_epi8(Load(s), last));
        memcpy(d + 44, &tail, 4);
    }
    S().reverse24(dst + 3 * int64_t(i), src, n - i);
}

void Reverse32(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i rev = _mm_setr_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint8_t* s = src + 4 * int64_t(n - 8 - i);
        const __m128i a = Load(s), b = Load(s + 16);
        Store(dst + 4 * int64_t(i), _mm_shuffle_epi8(b, rev));
        Store(dst + 4 * int64_t(i) + 16, _mm_shuffle_epi8(a, rev));
    }
    S().reverse32(dst + 4 * int64_t(i), src, n - i);
}

}  // namespace

const RowKernels& Sse42RowKernels() {
    static const RowKernels k = {Rows::Interleave,
                                 Rows::Deinterleave,
                                 Rows::SwapPairs,
                                 Reverse,
                                 ReversePairs,
                                 LerpPerColumn,
                                 Rows::LerpStep2,
                                 Rows::LerpRows,
                                 Rows::Halve2x2,
                                 Rows::CopyStream,
                                 Rows::InterleaveStream,
                                 Rows::DeinterleaveStream,
                                 Fence,
                                 PlanGather,
                                 Gather,
                                 Rows::EvenPairs,
                                 Transpose,
                                 TransposePairs,
                                 TransposeSplit,
                                 TransposeMerge,
                                 Reverse24,
                                 Reverse32,
                                 Rows::Halve2x2Rows,
                                 Rows::EvenPairsRows,
                                 Rows::EvenBytes};
    return k;
}

}  // namespace lupex::convert
