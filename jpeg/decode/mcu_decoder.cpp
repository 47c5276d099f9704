// MCU operations of sequential scans: positioning without output,
// coefficient output and sample output with clipping at the right and bottom
// edges; the grey fill after a marker; index updates.
#include <cstring>

#include "jpeg/decode/block_decoder.h"
#include "jpeg/decode/decoder_context.h"
#include "jpeg/decode/mcu_edges.h"

namespace lupex::jpeg {
namespace {

inline void RestartIfDue(JpgDecContext* d, JpgHufReader* r) {
    if (r->restartInterval) {
        if (r->restartCountdown == 0) JpgDecRestart(d);
        --r->restartCountdown;
    }
}

// Decodes one block of the current scan into coef; *empty when a marker is
// pending (the block is then all zero and shows as grey).
inline int32_t DecodeBlock(JpgDecContext* d, BitState& s, int16_t* coef, JpgDecCompInfo* c,
                           int32_t se, bool* empty) {
    JpgHufReader* r = s.reader;
    *empty = false;
    if (r->marker) {
        *empty = true;
        return JPG_OK;
    }
    const HuffmanTable* dc = r->dcTable[c->dcId];
    const HuffmanTable* ac = r->acTable[c->acId];
    int32_t status = DecodeSequentialBlock(s, coef, c, dc, ac, se);
    if (status == JPG_OK && s.Overran()) {
        s.Store();
        MakeMarkerPending(r);
        s.Reload();
        std::memset(coef, 0, 64 * sizeof(int16_t));
        *empty = true;
    }
    return status;
}

inline void Transform(JpgDecContext* d, uint8_t* out, int16_t* coef, int32_t pitch,
                      const JpgDecCompInfo* c, int32_t lastIndex) {
    if (d->scale == 0)
        InverseDct8::Run(out, coef, 1, pitch, c->dequant, 0, lastIndex, d->fullIdct);
    else
        d->ops.idct[d->scale](out, coef, 1, pitch, c->dequant, 0, lastIndex, nullptr);
}

inline uint8_t* BlockOutput(const JpgDecContext* d, const BlockPlace& p, int32_t x, int32_t y) {
    const JpgDecCompInfo* c = p.component;
    int64_t px = (int64_t(c->blocksAcross) * 8 * x + p.x) >> d->scale;
    int64_t py = (int64_t(c->blocksDown) * 8 * y + p.y) >> d->scale;
    return c->plane + py * c->pitch + px;
}

// One MCU of the current scan through reader r: restarts when due and runs
// block(b, place, decode) for each block b, where decode(coef, &empty) decodes
// it up to zigzag index se; a block's non-zero status ends the MCU. The bit
// state goes back to the reader on every way out.
template <class Block>
inline int32_t DecodeMcu(JpgDecContext* d, JpgHufReader* r, int32_t se, Block block) {
    RestartIfDue(d, r);
    BitState s(r);
    for (int32_t b = 0; b < d->scanBlocks; ++b) {
        const BlockPlace& p = d->blocks[b];
        const auto decode = [&](int16_t* coef, bool* empty) {
            return DecodeBlock(d, s, coef, p.component, se, empty);
        };
        if (int32_t status = block(b, p, decode)) {
            s.Store();
            return status;
        }
    }
    s.Store();
    return JPG_OK;
}

}  // namespace

void FillRect(uint8_t* out, int32_t pitch, int32_t cols, int32_t rows, uint8_t value) {
    for (int32_t y = 0; y < rows; ++y) std::memset(out + ptrdiff_t(y) * pitch, value, size_t(cols));
}

void WriteClippedBlock(JpgDecContext* d, uint8_t* out, int32_t pitch, int16_t* coef,
                       const JpgDecCompInfo* c, int32_t lastIndex, const EdgeClip& clip,
                       bool empty) {
    int32_t n = 8 >> d->scale;
    if (clip.mode == kEdgeOutside) {
        std::memset(coef, 0, 64 * sizeof(int16_t));
        return;
    }
    if (empty) {
        FillRect(out, pitch, clip.cols, clip.rows, 128);
        return;
    }
    if (clip.mode == kEdgeInside) {
        Transform(d, out, coef, pitch, c, lastIndex);
        return;
    }
    Transform(d, d->edgeTile, coef, 8, c, lastIndex);
    for (int32_t y = 0; y < clip.rows && y < n; ++y)
        std::memcpy(out + ptrdiff_t(y) * pitch, d->edgeTile + 8 * y, size_t(clip.cols));
}

EdgeClip ClipBlock(const JpgDecContext* d, const JpgDecCompInfo* c, int64_t bx, int64_t by) {
    // Classes: 0 the block lies inside, 1 the edge crosses it, 2 it lies beyond.
    int64_t unit = int64_t(1) << d->scale;
    int64_t w = c->width < unit ? unit : c->width;
    int64_t h = c->height < unit ? unit : c->height;
    int32_t hc = bx + 8 < w ? 0 : bx < w ? 1 : 2;
    int32_t vc = by + 8 < h ? 0 : by < h ? 1 : 2;
    static constexpr int8_t kMcuModeTable[9] = {0, 1, 4, 2, 3, 4, 4, 4, 4};
    EdgeClip clip;
    clip.mode = kMcuModeTable[3 * vc + hc];
    int32_t n = 8 >> d->scale;
    clip.cols = hc == 1 ? int32_t((w - bx + unit - 1) >> d->scale) : n;
    clip.rows = vc == 1 ? int32_t((h - by + unit - 1) >> d->scale) : n;
    return clip;
}

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgDecStuff(uint8_t* out, int32_t step, int32_t pitch, int32_t scale) {
    if (!out || scale < 0 || scale > 3) return JPG_ERR_BAD_ARGUMENT;
    int32_t n = 8 >> scale;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) out[ptrdiff_t(y) * pitch + ptrdiff_t(x) * step] = 128;
    return JPG_OK;
}

int32_t JpgDecStreamMCU(JpgDecContext* d, int32_t, int32_t) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    return DecodeMcu(d, ScanReader(d), 0, [d](int32_t, const BlockPlace&, const auto& decode) {
        bool empty;
        if (int32_t status = decode(d->work, &empty)) return status;
        // Only the DC term matters for positioning: the others are dropped.
        d->work[0] = 0;
        return int32_t(JPG_OK);
    });
}

int32_t JpgDecCoefMCU(JpgDecContext* d, int32_t x, int32_t y) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    const JpgDecCompInfo* out = d->comp[0];
    int16_t* base = reinterpret_cast<int16_t*>(out->plane) + int64_t(y) * out->pitch;
    return DecodeMcu(d, ScanReader(d), 63, [&](int32_t, const BlockPlace& p, const auto& decode) {
        // The slot follows the block's component: an SOS may list them in any order.
        const JpgDecCompInfo* c = p.component;
        int32_t slot = c->firstBlock + (p.y / 8) * c->h + p.x / 8;
        int16_t* coef = base + (int64_t(x) * d->blocksPerMcu + slot) * 64;
        std::memset(coef, 0, 64 * sizeof(int16_t));
        bool empty;
        return decode(coef, &empty);
    });
}

int32_t JpgDecYCbCrMCU(JpgDecContext* d, int32_t x, int32_t y) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    if (d->mcuX >= d->completePerRow || d->mcuY >= d->completeRows)
        return d->ops.ycbcrLastMcu(d, x, y);
    JpgHufReader* r = ScanReader(d);
    return DecodeMcu(d, r, r->se, [&](int32_t, const BlockPlace& p, const auto& decode) {
        JpgDecCompInfo* c = p.component;
        uint8_t* out = BlockOutput(d, p, x, y);
        bool empty;
        if (int32_t status = decode(d->work, &empty)) return status;
        if (empty)
            FillRect(out, c->pitch, 8 >> d->scale, 8 >> d->scale, 128);
        else
            Transform(d, out, d->work, c->pitch, c, c->lastIndex);
        return int32_t(JPG_OK);
    });
}

int32_t JpgDecYCbCrLastMCU(JpgDecContext* d, int32_t x, int32_t y) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    JpgHufReader* r = ScanReader(d);
    return DecodeMcu(d, r, r->se, [&](int32_t, const BlockPlace& p, const auto& decode) {
        JpgDecCompInfo* c = p.component;
        int64_t bx = int64_t(c->blocksAcross) * 8 * d->mcuX + p.x;
        int64_t by = int64_t(c->blocksDown) * 8 * d->mcuY + p.y;
        EdgeClip clip = ClipBlock(d, c, bx, by);
        bool empty;
        if (int32_t status = decode(d->work, &empty)) return status;
        uint8_t* out = clip.mode == kEdgeOutside ? nullptr : BlockOutput(d, p, x, y);
        WriteClippedBlock(d, out, c->pitch, d->work, c, c->lastIndex, clip, empty);
        return int32_t(JPG_OK);
    });
}

int32_t JpgDecIdxUpdate(JpgDecContext* d) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    IndexDescriptor* idx = d->finerIndex ? d->finerIndex : d->index;
    if (!idx || idx->emptyCount <= 0) return JPG_OK;
    int64_t e = IndexEntry(*idx, d->mcuX, d->mcuY);
    // The index grows with the rows decoded, never ahead of them.
    if (e < 0 || (e >= HeldEntries(*idx) && !GrowIndex(d->allocator, idx, d->mcuY)) ||
        e >= HeldEntries(*idx) || idx->offsets[e] != 0)
        return JPG_OK;
    int64_t position = BitPosition(d->reader);
    if (position <= 0 || position > UINT32_MAX) return JPG_OK;
    idx->offsets[e] = uint32_t(position);
    for (int k = 0; k < idx->components && k < d->componentCount; ++k)
        idx->predictors[e * idx->components + k] = int16_t(d->comp[k]->predictor);
    --idx->emptyCount;
    return JPG_OK;
}
