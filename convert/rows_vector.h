// The row primitives that the SSE4.2 and AVX2 tables share, written once over a
// lanes type V (platform/simd_lanes.h) that also names Rest(), the table that
// takes the elements a vector does not cover. Packs and unpacks work within
// 128-bit lanes; V::Sequential and V::Zip8 put a 256-bit register's quarters
// back in order, so both widths give the scalar rows' bytes. Internal linkage:
// each instruction-set unit compiles its own copy.
#pragma once

#include <stdint.h>
#include <string.h>

#include "convert/rows.h"

namespace lupex::convert {
namespace {

template <class V>
struct VectorRows {
    using R = typename V::Reg;
    static constexpr int32_t kBytes = V::kBytes;

    // One vector of the interleave and the deinterleave at element i, stored by
    // Put (a plain or a streaming store).
    template <void (*Put)(void*, R)>
    static void InterleaveAt(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t i) {
        R lo, hi;
        V::Zip8(V::Load(first + i), V::Load(second + i), &lo, &hi);
        Put(dst + 2 * i, lo);
        Put(dst + 2 * i + kBytes, hi);
    }
    template <void (*Put)(void*, R)>
    static void DeinterleaveAt(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t i) {
        const R low = V::Set16(0x00FF);
        const R v0 = V::Load(src + 2 * i), v1 = V::Load(src + 2 * i + kBytes);
        Put(first + i, V::Sequential(V::PackUs16(V::And(v0, low), V::And(v1, low))));
        Put(second + i,
            V::Sequential(V::PackUs16(V::template Shr16<8>(v0), V::template Shr16<8>(v1))));
    }

    // Runs at(i) for the vectors of a row of n elements, at least one vector
    // long, whose stores at element i go to out + scale i. A first vector at 0
    // brings the stores to a register boundary, from which they go aligned (a
    // store across a cache line costs two); a ragged end takes one more vector
    // ending at n. Both write some outputs a second time with the same values,
    // which needs outputs apart from the inputs; they spare the short rows of
    // the tail, which at the widths of chroma rows cost as much as the vectors.
    template <class At>
    static void Overlapped(int32_t n, const uint8_t* out, int32_t scale, At at) {
        const int32_t misfit = int32_t(reinterpret_cast<uintptr_t>(out) & uintptr_t(kBytes - 1));
        int32_t i = 0;
        if (misfit % scale == 0 && misfit) {
            at(0);
            i = (kBytes - misfit) / scale;
        }
        for (; i + kBytes <= n; i += kBytes) at(i);
        if (i < n) at(n - kBytes);
    }

    static void Interleave(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t n) {
        if (n < kBytes) return V::Rest().interleave(dst, first, second, n);
        Overlapped(n, dst, 2, [&](int32_t i) { InterleaveAt<V::Store>(dst, first, second, i); });
    }

    static void Deinterleave(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n) {
        if (n < kBytes) return V::Rest().deinterleave(src, first, second, n);
        Overlapped(n, first, 1,
                   [&](int32_t i) { DeinterleaveAt<V::Store>(src, first, second, i); });
    }

    static void SwapPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
        int32_t i = 0;
        for (; i + kBytes / 2 <= n; i += kBytes / 2) {
            const R v = V::Load(src + 2 * i);
            V::Store(dst + 2 * i, V::Or(V::template Shl16<8>(v), V::template Shr16<8>(v)));
        }
        V::Rest().swapPairs(dst + 2 * i, src + 2 * i, n - i);
    }

    // a + floor((b - a) w / 65536) in 16-bit lanes: mulhi treats w as signed, so
    // a weight of 0x8000 or more comes out short by (b - a), which is added back.
    static R Lerp16(R a, R b, R w) {
        const R d = V::Sub16(b, a);
        const R t = V::Add16(V::MulHi16(d, w), V::And(d, V::template Sar16<15>(w)));
        return V::Add16(a, t);
    }

    // Sums of byte pairs in 16-bit lanes.
    static R PairSums(R v) { return V::MaddUbs16(v, V::Set8(1)); }

    static void LerpStep2(uint8_t* h, const uint8_t* src, int32_t w, int32_t n) {
        if (n < kBytes) return V::Rest().lerpStep2(h, src, w, n);
        if (w == 0x8000) {
            // a + floor((b - a) / 2) = (a + b) >> 1
            return Overlapped(n, h, 1, [&](int32_t i) {
                const R v0 = V::Load(src + 2 * i), v1 = V::Load(src + 2 * i + kBytes);
                const R p = V::PackUs16(V::template Shr16<1>(PairSums(v0)),
                                        V::template Shr16<1>(PairSums(v1)));
                V::Store(h + i, V::Sequential(p));
            });
        }
        const R vw = V::Set16(int16_t(uint16_t(w)));
        const R low = V::Set16(0x00FF);
        Overlapped(n, h, 1, [&](int32_t i) {
            const R v0 = V::Load(src + 2 * i), v1 = V::Load(src + 2 * i + kBytes);
            const R r0 = Lerp16(V::And(v0, low), V::template Shr16<8>(v0), vw);
            const R r1 = Lerp16(V::And(v1, low), V::template Shr16<8>(v1), vw);
            V::Store(h + i, V::Sequential(V::PackUs16(r0, r1)));
        });
    }

    static void LerpRows(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t n) {
        if (n < kBytes) return V::Rest().lerpRows(dst, a, b, w, n);
        const R vw = V::Set16(int16_t(uint16_t(w)));
        const R zero = V::Zero();
        Overlapped(n, dst, 1, [&](int32_t i) {
            const R va = V::Load(a + i), vb = V::Load(b + i);
            const R lo = Lerp16(V::UnpackLo8(va, zero), V::UnpackLo8(vb, zero), vw);
            const R hi = Lerp16(V::UnpackHi8(va, zero), V::UnpackHi8(vb, zero), vw);
            V::Store(dst + i, V::PackUs16(lo, hi));
        });
    }

    // ((a + b) >> 1) + ((c + d) >> 1) is the sum of the two pair sums with
    // their low bits cleared, halved; halved once more, it is that sum >> 2.
    static void Halve2x2(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t n) {
        if (n < kBytes) return V::Rest().halve2x2(dst, r0, r1, n);
        const R even = V::Set16(int16_t(0xFFFE));
        Overlapped(n, dst, 1, [&](int32_t i) {
            const auto evenSum = [&](const uint8_t* r, int32_t k) {
                return V::And(PairSums(V::Load(r + 2 * i + k)), even);
            };
            const R lo = V::template Shr16<2>(V::Add16(evenSum(r0, 0), evenSum(r1, 0)));
            const R hi = V::template Shr16<2>(V::Add16(evenSum(r0, kBytes), evenSum(r1, kBytes)));
            V::Store(dst + i, V::Sequential(V::PackUs16(lo, hi)));
        });
    }

    static void Halve2x2Rows(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t step,
                             int64_t pitch, int32_t n, int32_t rows) {
        for (int32_t k = 0; k < rows; ++k)
            Halve2x2(dst + k * dstPitch, src + k * step, src + k * step + pitch, n);
    }

    // Streaming stores write whole cache lines only: a line that a plain store
    // also writes (the row's ends, which neighbouring rows and edge bands share)
    // would be fetched and evicted again. The bytes before the first line
    // boundary and after the last go through the plain versions.
    static constexpr int32_t kLine = 64;
    static int32_t ToLine(const uint8_t* p) {
        return int32_t((kLine - (reinterpret_cast<uintptr_t>(p) & uintptr_t(kLine - 1))) &
                       uintptr_t(kLine - 1));
    }

    static void CopyStream(uint8_t* dst, const uint8_t* src, int32_t n) {
        int32_t i = ToLine(dst);
        if (i > n) i = n;
        memcpy(dst, src, size_t(i));
        for (; i + kLine <= n; i += kLine)
            for (int32_t k = 0; k < kLine; k += kBytes)
                V::Stream(dst + i + k, V::Load(src + i + k));
        memcpy(dst + i, src + i, size_t(n - i));
    }

    static void InterleaveStream(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                                 int32_t n) {
        // An odd address cannot reach a line boundary pair by pair.
        if (reinterpret_cast<uintptr_t>(dst) & 1) return Interleave(dst, first, second, n);
        int32_t i = ToLine(dst) / 2;
        if (i > n) i = n;
        V::Rest().interleave(dst, first, second, i);
        // Each step writes 2 kBytes, a whole number of steps per line.
        const int32_t end = i + (n - i) / (kLine / 2) * (kLine / 2);
        for (; i < end; i += kBytes) InterleaveAt<V::Stream>(dst, first, second, i);
        Interleave(dst + 2 * i, first + i, second + i, n - i);
    }

    static void DeinterleaveStream(const uint8_t* src, uint8_t* first, uint8_t* second, int32_t n) {
        // Both destinations must reach a line boundary together.
        if (((reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(second)) &
             uintptr_t(kLine - 1)) != 0)
            return Deinterleave(src, first, second, n);
        int32_t i = ToLine(first);
        if (i > n) i = n;
        V::Rest().deinterleave(src, first, second, i);
        const int32_t end = i + (n - i) / kLine * kLine;
        for (; i < end; i += kBytes) DeinterleaveAt<V::Stream>(src, first, second, i);
        Deinterleave(src + 2 * i, first + i, second + i, n - i);
    }

    // Loads stop short of the last pair read, which may end the readable row: a
    // ragged end takes one more vector loaded two bytes on, so that it ends with
    // that pair and each pair wanted is the high half of a 32-bit lane.
    static void EvenPairs(uint8_t* dst, const uint8_t* src, int32_t n) {
        constexpr int32_t kPairs = kBytes / 2;  // per vector
        if (n <= kPairs) return V::Rest().evenPairs(dst, src, n);
        const R low = V::Set32(0xFFFF);
        int32_t i = 0;
        for (; i + kPairs <= n - 1; i += kPairs) {
            const R v0 = V::Load(src + 4 * i), v1 = V::Load(src + 4 * i + kBytes);
            V::Store(dst + 2 * i, V::Sequential(V::PackUs32(V::And(v0, low), V::And(v1, low))));
        }
        if (i < n) {
            const uint8_t* s = src + 4 * (n - kPairs - 1) + 2;
            const R v0 = V::Load(s), v1 = V::Load(s + kBytes);
            V::Store(dst + 2 * (n - kPairs), V::Sequential(V::PackUs32(V::template Shr32<16>(v0),
                                                                       V::template Shr32<16>(v1))));
        }
    }

    static void EvenPairsRows(uint8_t* dst, int64_t dstPitch, const uint8_t* src, int64_t step,
                              int32_t n, int32_t rows) {
        for (int32_t k = 0; k < rows; ++k) EvenPairs(dst + k * dstPitch, src + k * step, n);
    }

    // The same for bytes: each wanted byte the low half of a 16-bit lane, or at
    // a ragged end, loaded one byte on, the high half.
    static void EvenBytes(uint8_t* dst, const uint8_t* src, int32_t n) {
        if (n <= kBytes) return V::Rest().evenBytes(dst, src, n);
        const R low = V::Set16(0x00FF);
        int32_t i = 0;
        for (; i + kBytes <= n - 1; i += kBytes) {
            const R v0 = V::Load(src + 2 * i), v1 = V::Load(src + 2 * i + kBytes);
            V::Store(dst + i, V::Sequential(V::PackUs16(V::And(v0, low), V::And(v1, low))));
        }
        if (i < n) {
            const uint8_t* s = src + 2 * (n - kBytes - 1) + 1;
            const R v0 = V::Load(s), v1 = V::Load(s + kBytes);
            V::Store(dst + n - kBytes, V::Sequential(V::PackUs16(V::template Shr16<8>(v0),
                                                                 V::template Shr16<8>(v1))));
        }
    }
};

}  // namespace
}  // namespace lupex::convert
