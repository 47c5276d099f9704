// Huffman block decoders on the accumulator: sequential blocks and the four
// progressive kinds (ITU-T T.81 G.1.2). Each decodes one block of one
// component; the caller checks BitState::Overran afterwards.
#pragma once

#include <cstdint>

#include "jpeg/common/dct.h"
#include "jpeg/common/huffman_table.h"
#include "jpeg/decode/bit_reader.h"
#include "jpeg/decode/decoder_context.h"

namespace lupex::jpeg {

// 8-bit samples give DC differences of at most 11 bits; larger categories
// cannot come from a valid file and would read past any table.
inline constexpr int32_t kMaxDcCategory = 11;

// Needs 16 bits in the accumulator.
inline int32_t DecodeSymbol(BitState& s, const HuffmanTable* t) {
    uint16_t e = t->lookahead[s.Peek(kLookaheadBits)];
    if (e != kLongCode) {
        s.Skip(e >> 8);
        return e & 0xFF;
    }
    int32_t symbol, length;
    DecodeLongCode(*t, s.Peek(16), &symbol, &length);
    s.Skip(length);
    return symbol;
}

// The s-bit value v of magnitude category s (s >= 1): values below 2^(s-1)
// are negative, v + 1 - 2^s.
inline int32_t Extend(uint32_t v, int32_t s) {
    // Branch-free: (v - 2^(s-1)) >> 31 is all ones exactly for the negatives.
    int32_t x = int32_t(v);
    return x + ((x - (1 << (s - 1))) >> 31 & (1 - (1 << s)));
}

// The next DC value of component c: its difference decoded with `dc` and
// added to the component's predictor, which takes the sum. Needs 16 + 11 bits
// in the accumulator. False for a category no valid file holds.
inline bool DecodeDcValue(BitState& s, JpgDecCompInfo* c, const HuffmanTable* dc, int16_t* value) {
    const int32_t t = DecodeSymbol(s, dc);
    if (t > kMaxDcCategory) return false;
    const int32_t diff = t ? Extend(s.Take(t), t) : 0;
    *value = int16_t(c->predictor + diff);
    c->predictor = *value;
    return true;
}

// Sequential block: coefficients up to zigzag se are stored (a run that
// overshoots se still stores where it lands), the rest decoded and dropped.
inline int32_t DecodeSequentialBlock(BitState& state, int16_t* coef, JpgDecCompInfo* c,
                                     const HuffmanTable* dc, const HuffmanTable* ac, int32_t se) {
    // A private copy stays in registers; the caller's state is written once.
    BitState s = state;
    struct WriteBack {
        BitState& to;
        const BitState& from;
        ~WriteBack() { to = from; }
    } writeBack{state, s};
    s.Ensure(32);
    int16_t dcValue;
    if (!DecodeDcValue(s, c, dc, &dcValue)) return JPG_ERR_BAD_DATA;
    coef[0] = dcValue;
    int32_t k = 1, last = 0;
    while (k <= se) {
        s.Ensure(32);
        int32_t sym = DecodeSymbol(s, ac);
        int32_t run = sym >> 4, size = sym & 15;
        if (size == 0) {
            if (run == 0) {
                c->lastIndex = last;
                return JPG_OK;
            }
            k += 16;
            continue;
        }
        k += run;
        coef[kNaturalOrder[k]] = int16_t(Extend(s.Take(size), size));
        last = k++;
    }
    while (k <= 63) {
        s.Ensure(32);
        int32_t sym = DecodeSymbol(s, ac);
        int32_t run = sym >> 4, size = sym & 15;
        if (size == 0) {
            if (run == 0) break;
            k += 16;
            continue;
        }
        s.Skip(size);
        k += run + 1;
    }
    c->lastIndex = last;
    return JPG_OK;
}

inline int32_t DecodeDcFirst(BitState& s, int16_t* coef, JpgDecCompInfo* c, const JpgHufReader* r) {
    for (int i = 0; i < 64; ++i) coef[i] = 0;
    const HuffmanTable* dc = r->dcTable[c->dcId];
    s.Ensure(32);
    int16_t pred;
    if (!DecodeDcValue(s, c, dc, &pred)) return JPG_ERR_BAD_DATA;
    coef[0] = int16_t(uint16_t(pred) << r->al);
    return JPG_OK;
}

inline int32_t DecodeDcRefine(BitState& s, int16_t* coef, JpgDecCompInfo*, const JpgHufReader* r) {
    s.Ensure(1);
    if (s.Take(1)) coef[0] = int16_t(coef[0] | (1 << r->al));
    return JPG_OK;
}

inline int32_t DecodeAcFirst(BitState& s, int16_t* coef, JpgDecCompInfo* c, JpgHufReader* r) {
    if (r->eobRun > 0) {
        --r->eobRun;
        return JPG_OK;
    }
    const HuffmanTable* ac = r->acTable[c->acId];
    for (int32_t k = r->ss; k <= r->se; ++k) {
        s.Ensure(32);
        int32_t sym = DecodeSymbol(s, ac);
        int32_t run = sym >> 4, size = sym & 15;
        if (size) {
            k += run;
            int32_t v = Extend(s.Take(size), size);
            coef[kNaturalOrder[k]] = int16_t(uint32_t(v) << r->al);
        } else if (run == 15) {
            k += 15;
        } else {
            int32_t eob = 1 << run;
            if (run) eob += int32_t(s.Take(run));
            r->eobRun = eob - 1;
            break;
        }
    }
    return JPG_OK;
}

inline int32_t DecodeAcRefine(BitState& s, int16_t* coef, JpgDecCompInfo* c, JpgHufReader* r) {
    const int32_t p1 = 1 << r->al, m1 = -p1;
    const HuffmanTable* ac = r->acTable[c->acId];
    int32_t k = r->ss;
    // A correction bit for a coefficient that already has a value.
    auto refine = [&](int16_t* coefficient) {
        s.Ensure(1);
        if (s.Take(1) && (*coefficient & p1) == 0)
            *coefficient = int16_t(*coefficient + (*coefficient >= 0 ? p1 : m1));
    };
    if (r->eobRun == 0) {
        for (; k <= r->se; ++k) {
            s.Ensure(32);
            int32_t sym = DecodeSymbol(s, ac);
            int32_t run = sym >> 4, size = sym & 15;
            int32_t value = 0;
            if (size) {
                value = s.Take(1) ? p1 : m1;
            } else if (run != 15) {
                r->eobRun = 1 << run;
                if (run) r->eobRun += int32_t(s.Take(run));
                break;
            }
            // Skip `run` zero coefficients, refining the non-zero ones met.
            do {
                int16_t* coefficient = coef + kNaturalOrder[k];
                if (*coefficient != 0) {
                    refine(coefficient);
                } else {
                    if (--run < 0) break;
                }
                ++k;
            } while (k <= r->se);
            if (value) coef[kNaturalOrder[k]] = int16_t(value);
        }
    }
    if (r->eobRun > 0) {
        for (; k <= r->se; ++k) {
            int16_t* coefficient = coef + kNaturalOrder[k];
            if (*coefficient != 0) refine(coefficient);
        }
        --r->eobRun;
    }
    return JPG_OK;
}

}  // namespace lupex::jpeg
