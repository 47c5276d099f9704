// Huffman tables of the encoder: the standard and reduced sets and the
// canonical code tables built from a table's counts and symbols.
#include <cstring>

#include "jpeg/encode/enc_context.h"

namespace lupex::jpeg {
namespace {

void SetTable(JpgHufTable* t, const uint8_t counts[17], const uint8_t* symbols, int32_t n) {
    std::memset(t, 0, sizeof *t);
    std::memcpy(t->counts, counts, 17);
    t->counts[0] = 0;
    std::memcpy(t->symbols, symbols, size_t(n));
}

bool TableExists(const JpgHufTable& t) {
    for (int n = 1; n <= 16; ++n)
        if (t.counts[n]) return true;
    return false;
}

// Canonical codes (T.81 Annex C): codes count up within a length and double
// from one length to the next. The table stays unbuilt, with no codes, when
// its counts exceed 256 symbols, a length's codes overflow it or a symbol is
// named twice. DC symbols above 11 cannot occur in 8-bit data and get no code.
void BuildCodes(JpgHufTable* t, JpgHufCode* codes, uint32_t* emit, int32_t codeCount, bool dc) {
    std::memset(codes, 0, sizeof(JpgHufCode) * size_t(codeCount));
    std::memset(emit, 0, sizeof(uint32_t) * size_t(codeCount));
    int32_t total = 0;
    for (int n = 1; n <= 16; ++n) total += t->counts[n];
    if (total > 256) return;
    uint32_t code = 0;
    int32_t k = 0;
    for (int n = 1; n <= 16; ++n) {
        for (int i = 0; i < t->counts[n]; ++i, ++code) {
            int32_t symbol = t->symbols[k++];
            if (code >= (1u << n)) goto unbuilt;
            if (dc && symbol > 11) continue;
            if (codes[symbol].length) goto unbuilt;
            codes[symbol] = JpgHufCode{uint16_t(n), uint16_t(code)};
            // AC symbols of categories above 10 cannot occur in 8-bit data.
            int32_t category = dc ? symbol : symbol & 15;
            if (category <= (dc ? 11 : 10))
                emit[symbol] = ((code << category) << kEmitLengthBits) | uint32_t(n + category);
        }
        code <<= 1;
    }
    t->state = 1;
    return;
unbuilt:
    std::memset(codes, 0, sizeof(JpgHufCode) * size_t(codeCount));
    std::memset(emit, 0, sizeof(uint32_t) * size_t(codeCount));
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgEncSetStdHuffTables(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    SetTable(&e->dcTables[0], jpg_bits_dc_luminance, jpg_val_dc_luminance, 12);
    SetTable(&e->acTables[0], jpg_bits_ac_luminance, jpg_val_ac_luminance, 162);
    SetTable(&e->dcTables[1], jpg_bits_dc_chrominance, jpg_val_dc_chrominance, 12);
    SetTable(&e->acTables[1], jpg_bits_ac_chrominance, jpg_val_ac_chrominance, 162);
    return JpgEncCreateHuffTable(e);
}

int32_t JpgEncSetClipHuffTables(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    SetTable(&e->dcTables[0], jpg_bits_dc_luminance, jpg_val_dc_luminance, 12);
    SetTable(&e->acTables[0], jpg_bits_ac_luminance_clip, jpg_val_ac_luminance_clip, 41);
    SetTable(&e->dcTables[1], jpg_bits_dc_chrominance, jpg_val_dc_chrominance, 12);
    SetTable(&e->acTables[1], jpg_bits_ac_chrominance_clip, jpg_val_ac_chrominance_clip, 41);
    return JpgEncCreateHuffTable(e);
}

int32_t JpgEncCreateHuffTable(JpgEncContext* e) {
    if (!e || !e->writer) return JPG_ERR_BAD_ARGUMENT;
    for (int i = 0; i < e->componentCount; ++i) {
        const JpgEncCompInfo* c = e->comp[i];
        JpgHufTable* dc = &e->dcTables[c->dcId & 3];
        if (TableExists(*dc) && dc->state == 0)
            BuildCodes(dc, e->writer->dc[c->dcId & 3], e->writer->dcEmit[c->dcId & 3], kDcCodes,
                       true);
        JpgHufTable* ac = &e->acTables[c->acId & 3];
        if (TableExists(*ac) && ac->state == 0)
            BuildCodes(ac, e->writer->ac[c->acId & 3], e->writer->acEmit[c->acId & 3], 256, false);
    }
    return JPG_OK;
}
