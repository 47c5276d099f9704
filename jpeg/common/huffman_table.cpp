#include "jpeg/common/huffman_table.h"

#include <cstring>

namespace lupex::jpeg {

int32_t BuildHuffmanTable(const JpgHufTable& raw, HuffmanTable* t) {
    int32_t total = 0;
    for (int n = 1; n <= 16; ++n) total += raw.counts[n];
    if (total > 256) return JPG_ERR_BAD_ARGUMENT;

    // Canonical codes: counting up within a length, doubling to the next.
    uint16_t codes[256];
    uint8_t lengths[256];
    int32_t code = 0, k = 0;
    for (int n = 1; n <= 16; ++n) {
        t->valueOffset[n] = k - code;
        t->maxCode[n] = raw.counts[n] ? code + raw.counts[n] - 1 : -1;
        for (int i = 0; i < raw.counts[n]; ++i, ++k, ++code) {
            if (code >= (1 << n)) return JPG_ERR_BAD_ARGUMENT;
            codes[k] = uint16_t(code);
            lengths[k] = uint8_t(n);
        }
        code <<= 1;
    }
    t->maxCode[0] = -1;
    t->valueOffset[0] = 0;
    std::memcpy(t->symbols, raw.symbols, sizeof t->symbols);

    // Per 8-bit prefix: the code of at most 8 bits covering it, else the
    // longest length beyond 8 among the codes that start with it.
    constexpr int kPrefixes = 256;
    int32_t longest[kPrefixes] = {};
    for (int i = 0; i < k; ++i)
        if (lengths[i] > 8) {
            int p = codes[i] >> (lengths[i] - 8);
            if (lengths[i] - 8 > longest[p]) longest[p] = lengths[i] - 8;
        }
    constexpr int kSpan = 1 << kLookaheadBits;
    for (int i = 0; i < kSpan; ++i) {
        int p = i >> (kLookaheadBits - 8);
        t->lookahead[i] = longest[p] == 0 ? 0 : longest[p] == 1 ? uint16_t(8 << 8) : kLongCode;
    }
    for (int i = 0; i < k; ++i) {
        int n = lengths[i];
        if (n > kLookaheadBits) continue;
        int shift = kLookaheadBits - n;
        uint16_t entry = uint16_t((n << 8) | t->symbols[i]);
        for (int j = 0; j < (1 << shift); ++j) t->lookahead[(codes[i] << shift) | j] = entry;
    }
    return JPG_OK;
}

}  // namespace lupex::jpeg
