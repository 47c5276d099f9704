// Quantisation tables: the quality rule, the derived forward and thumbnail
// dequantisation tables, and the transposition for rotated output.
#include "jpeg/encode/enc_context.h"
#include "jpeg/encode/enc_tables.h"

namespace lupex::jpeg {
namespace {

// Scale in percent of the standard tables: 5000 / q below 50 (50 gives the
// tables themselves), 200 - 2q from 50 (100 gives all ones).
int32_t QualityScale(int32_t quality) {
    if (quality <= 0) return 5000;
    if (quality > 100) return 0;
    if (quality < 50) return 5000 / quality;
    return 200 - 2 * quality;
}

void ScaleTable(const uint8_t standard[64], int32_t scale, JpgQuantTable* t) {
    for (int k = 0; k < 64; ++k) {
        int32_t v = (scale * standard[k] + 50) / 100;
        t->value[k] = uint16_t(v < 1 ? 1 : v > 255 ? 255 : v);
    }
    t->dirty = 1;
}

}  // namespace

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgSetQuality(JpgEncContext* e, int32_t quality) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    int32_t scale = QualityScale(quality);
    e->quality = quality;
    ScaleTable(jpg_std_luminance_quant_tbl, scale, &e->quant[0]);
    // The chroma scale stops at 240: qualities below 21 share one chroma table.
    ScaleTable(jpg_std_chrominance_quant_tbl, scale < 240 ? scale : 240, &e->quant[1]);
    return JpgEncCreateQuantScale(e);
}

int32_t JpgEncCreateQuantScale(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    for (int i = 0; i < e->componentCount; ++i) {
        JpgEncCompInfo* c = e->comp[i];
        BuildForwardQuantTable(e->quant[c->quantId].value, e->work->forward[c->quantId]);
        c->forward = e->work->forward[c->quantId];
        e->quant[c->quantId].dirty = 1;
    }
    return JPG_OK;
}

int32_t JpgEncCreateDeQuantScale(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (e->thumbScale < 0) return JPG_OK;
    for (int i = 0; i < e->componentCount; ++i) {
        JpgEncCompInfo* c = e->comp[i];
        BuildDequantTable(e->quant[c->quantId].value, e->thumbScale, e->work->dequant[c->quantId]);
        c->dequant = e->work->dequant[c->quantId];
    }
    return JPG_OK;
}

int32_t JpgEncRotateDQT(JpgEncContext* e, int32_t angle) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (angle == 0 || angle == 180) return JPG_OK;
    if (angle != 90 && angle != 270) return JPG_ERR_BAD_ARGUMENT;
    for (int id = 0; id < 4; ++id) {
        uint16_t* q = e->quant[id].value;
        for (int r = 0; r < 8; ++r)
            for (int c = r + 1; c < 8; ++c) {
                uint16_t t = q[8 * r + c];
                q[8 * r + c] = q[8 * c + r];
                q[8 * c + r] = t;
            }
        e->quant[id].dirty = 1;
    }
    JpgEncCreateQuantScale(e);
    return JpgEncCreateDeQuantScale(e);
}
