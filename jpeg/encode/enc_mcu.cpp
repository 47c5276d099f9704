// The encoding loop: MCUs of one call in raster order, the MCU fetchers of
// sample, coefficient, RGB and transcoded input, edge replication, the
// thumbnail reconstruction and the request layers of WriteMCUs.
#include <cstddef>
#include <cstring>

#include "jpeg/encode/enc_bitwriter.h"
#include "jpeg/encode/enc_context.h"
#include "jpeg/encode/enc_fdct.h"
#include "jpeg/encode/enc_tables.h"

namespace lupex::jpeg {
namespace {

// An 8 x 8 block of the component at (x, y) whose last columns or lines lie
// outside the W x L samples available: the last available sample of each
// line and the last available line are repeated.
void LoadEdgeBlock(uint8_t tile[64], const uint8_t* src, int32_t step, int32_t pitch,
                   int32_t columns, int32_t lines) {
    for (int r = 0; r < 8; ++r) {
        const uint8_t* line = src + ptrdiff_t(r < lines ? r : lines - 1) * pitch;
        for (int u = 0; u < 8; ++u)
            tile[8 * r + u] = line[ptrdiff_t(u < columns ? u : columns - 1) * step];
    }
}

inline int32_t EdgeCase(int32_t at, int32_t available) {
    return at + 8 < available ? 0 : at < available ? 1 : 2;
}

// Progress after an MCU row; a non-zero answer aborts.
inline int32_t ReportProgress(const JpgEncContext* e, int32_t percent) {
    if (e->progress.callback && e->progress.callback(percent, e->progress.user))
        return JPG_ERR_ABORTED;
    return JPG_OK;
}

// Edge tests use the absolute MCU position; an MCU that reaches past the
// lines of the call (a strip that is not whole MCU rows) is an edge MCU too,
// so that no line beyond the caller's is read.
bool InteriorMcu(const JpgEncContext* e, int32_t row) {
    return e->mcuX != e->fullMcusPerRow && e->mcuY != e->fullMcuRows &&
           int64_t(row + 1) * McuHeight(e) <= e->callLines;
}

}  // namespace

int32_t RestartStep(JpgEncContext* e) {
    JpgHufWriter* w = e->writer;
    if (!w->restartInterval) return JPG_OK;
    int32_t st = JPG_OK;
    if (w->restartCountdown == 0) st = JpgEncRestart(e);
    --w->restartCountdown;
    return st;
}

bool AdvanceMcu(JpgEncContext* e) {
    if (++e->mcuX < e->mcusPerRow) return false;
    e->mcuX = 0;
    ++e->mcuY;
    return true;
}

int32_t FinishBlock(JpgEncContext* e, JpgEncCompInfo* c, int16_t* block, int32_t x, int32_t y) {
    if (int32_t st = e->ops.encBlock(e->writer, block, c)) return st;
    if (e->attacher && e->trailer) JpgEncMarkFisrtMCU(e, block);
    if (e->thumbScale >= 0 && e->thumbBound && c->thumbTarget) {
        int32_t scale = e->thumbScale;
        int32_t pitch = c->thumbPitch << c->thumbShift;
        uint8_t* out =
            c->thumbTarget + ptrdiff_t(y >> scale) * pitch + ptrdiff_t(x >> scale) * c->step;
        e->ops.dqidct[scale](out, block, c->step, pitch, c->dequant, c->thumbShift, c->lastNonZero,
                             e->work->idctWork);
    }
    return JPG_OK;
}

int32_t EncodeSampleMcu(JpgEncContext* e, int32_t column, int32_t row, bool interior) {
    EncWork* work = e->work;
    int32_t blocks = e->blocksPerMcu;
    int32_t bx[kEncMaxBlocks], by[kEncMaxBlocks];
    const uint8_t* src[kEncMaxBlocks];
    for (int b = 0; b < blocks; ++b) {
        const JpgEncCompInfo* c = e->comp[e->blockComp[b]];
        bx[b] = c->h * 8 * column + e->blockX[b];
        by[b] = c->v * 8 * row + e->blockY[b];
        src[b] = c->base + ptrdiff_t(by[b]) * c->pitch + ptrdiff_t(bx[b]) * c->step;
    }
    // Every block is transformed first, then the blocks are coded in order.
    int b = 0;
    if (interior) {
        // The lines of the MCUs ahead: one 64-byte line per component row.
        for (int i = 0; i < e->componentCount; ++i) {
            const JpgEncCompInfo* c = e->comp[i];
            const uint8_t* p = c->base + ptrdiff_t(c->v) * 8 * row * c->pitch +
                               ptrdiff_t(c->h) * 8 * column * c->step + 64;
            for (int r = 0; r < 8 * c->v; ++r)
                __builtin_prefetch(p + ptrdiff_t(r) * c->pitch, 0, 3);
        }
        for (; e->ops.fdctPair && b + 1 < blocks; b += 2) {
            const JpgEncCompInfo* c0 = e->comp[e->blockComp[b]];
            const JpgEncCompInfo* c1 = e->comp[e->blockComp[b + 1]];
            if (c0->step != 1 || c1->step != 1) break;
            e->ops.fdctPair(ForwardBlock{work->mcu[b], src[b], c0->pitch, c0->forward},
                            ForwardBlock{work->mcu[b + 1], src[b + 1], c1->pitch, c1->forward});
        }
    }
    for (; b < blocks; ++b) {
        const JpgEncCompInfo* c = e->comp[e->blockComp[b]];
        int32_t mode = 0;
        if (!interior) {
            int32_t w = c->width > 0 ? c->width : 1;
            int32_t l = c->lines > 0 ? c->lines : 1;
            mode = jpg_mcumode_tbl[3 * EdgeCase(by[b], l) + EdgeCase(bx[b], w)];
            if (mode == 1 || mode == 2 || mode == 3)
                LoadEdgeBlock(work->tile, src[b], c->step, c->pitch, mode & 1 ? w - bx[b] : 8,
                              mode & 2 ? l - by[b] : 8);
        }
        if (mode == 0)
            e->ops.fdctq(work->mcu[b], src[b], c->step, c->pitch, c->forward);
        else if (mode == 4)
            std::memset(work->mcu[b], 0, sizeof work->mcu[b]);  // the transform of flat 128
        else
            e->ops.fdctq(work->mcu[b], work->tile, 1, 8, c->forward);
    }
    for (b = 0; b < blocks; ++b)
        if (int32_t st = FinishBlock(e, e->comp[e->blockComp[b]], work->mcu[b], bx[b], by[b]))
            return st;
    return JPG_OK;
}

// The SSE4.2 transform gives the scalar reference's bytes; capped below
// SSE4.2, the encoder runs the reference itself.
ForwardDctFn SelectForwardDct(int32_t fdctMode) {
    return fdctMode
               ? platform::PickForLevel<ForwardDctFn>(JpgFDCTQ_HQ, ForwardDctSse42<true>, nullptr)
               : platform::PickForLevel<ForwardDctFn>(JpgFDCTQ, ForwardDctSse42<false>, nullptr);
}

// Two blocks at once only in AVX2: below it the pick is NULL, and the encoder
// transforms one block at a time.
ForwardPairFn SelectForwardDctPair(int32_t fdctMode) {
    return fdctMode
               ? platform::PickForLevel<ForwardPairFn>(nullptr, nullptr, ForwardDctPairAvx2<true>)
               : platform::PickForLevel<ForwardPairFn>(nullptr, nullptr, ForwardDctPairAvx2<false>);
}

// One block decoded from the source decoder into the work block, coded with
// the encoder's component of that block.
int32_t CodeTranscodedBlock(JpgEncContext* e, int32_t blockIndex) {
    JpgEncCompInfo* c = e->comp[e->blockComp[blockIndex]];
    if (int32_t st = e->ops.encBlock(e->writer, e->work->block, c)) return st;
    if (e->attacher && e->trailer) JpgEncMarkFisrtMCU(e, e->work->block);
    return JPG_OK;
}

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgEncImage(JpgEncContext* e, int32_t width, int32_t lineCount) {
    if (!e || width <= 0 || lineCount <= 0) return JPG_ERR_BAD_ARGUMENT;
    // The input the fetcher reads must be bound.
    bool bound = e->layoutClass == kLayoutSource ? e->sourceDecoder != nullptr
                 : e->layoutClass == kLayoutRgb  ? e->rgb[0] != nullptr
                                                 : e->comp[0]->base != nullptr;
    if (!bound) return JPG_ERR_BAD_ARGUMENT;
    if (e->heightPending) {
        e->height += lineCount;
        ComputeGeometry(e);
    }
    e->callLines = lineCount;
    int32_t mcuH = McuHeight(e);
    for (int i = 0; i < e->componentCount; ++i) {
        JpgEncCompInfo* c = e->comp[i];
        if (e->layoutClass == kLayoutRgb) {
            c->width = 8 * c->h;
            c->lines = 8 * c->v;
        } else {
            c->width = int32_t((int64_t(width) * c->h + e->hmax - 1) / e->hmax);
            c->lines = int32_t((int64_t(lineCount) * c->v + e->vmax - 1) / e->vmax);
        }
        if (e->thumbScale >= 0 && e->thumbBound && c->thumbPlane)
            c->thumbTarget = c->thumbPlane + ptrdiff_t(c->thumbLinesDone) * c->thumbPitch;
    }
    int32_t rows = (lineCount + mcuH - 1) / mcuH;
    EncMcuFn fetch = e->ops.fetch[e->layoutClass];
    if (!fetch) return JPG_ERR_UNSUPPORTED;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < e->mcusPerRow; ++column) {
            e->ops.idxUpdate(e);
            if (int32_t st = fetch(e, column, row)) return st;
            if (AdvanceMcu(e) && e->progress.callback) {
                int32_t percent = e->mcuRows ? int32_t(int64_t(e->mcuY) * 100 / e->mcuRows) : 100;
                if (int32_t st = ReportProgress(e, percent)) return st;
            }
        }
    }
    return ReportProgress(e, 100);
}

int32_t JpgEncYCbCrMCU(JpgEncContext* e, int32_t column, int32_t row) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (int32_t st = RestartStep(e)) return st;
    return EncodeSampleMcu(e, column, row, InteriorMcu(e, row));
}

int32_t JpgEncYCbCrLastMCU(JpgEncContext* e, int32_t column, int32_t row) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    return EncodeSampleMcu(e, column, row, false);
}

int32_t JpgEncRGBMCU(JpgEncContext* e, int32_t column, int32_t row) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (!e->ops.rgb2ycbcr) return JPG_ERR_UNSUPPORTED;
    if (int32_t st = RestartStep(e)) return st;
    if (int32_t st = e->ops.rgb2ycbcr(e, column, row)) return st;
    bool interior = true;
    for (int i = 0; i < e->componentCount; ++i) {
        const JpgEncCompInfo* c = e->comp[i];
        if (c->width != 8 * c->h || c->lines != 8 * c->v) interior = false;
    }
    return EncodeSampleMcu(e, 0, 0, interior);
}

int32_t JpgEncCoefMCU(JpgEncContext* e, int32_t column, int32_t row) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (int32_t st = RestartStep(e)) return st;
    const JpgEncCompInfo* first = e->comp[0];
    const uint8_t* base =
        first->base + (int64_t(column) * e->blocksPerMcu) * 128 + int64_t(row) * first->pitch * 2;
    for (int b = 0; b < e->blocksPerMcu; ++b) {
        std::memcpy(e->work->block, base + 128 * b, 128);
        if (int32_t st = CodeTranscodedBlock(e, b)) return st;
    }
    return JPG_OK;
}

int32_t JpgEncStreamMCU(JpgEncContext* e, int32_t, int32_t) {
    if (!e || !e->sourceDecoder) return JPG_ERR_BAD_ARGUMENT;
    if (int32_t st = RestartStep(e)) return st;
    return DecodeSourceMcu(e->sourceDecoder, e->work->block, e);
}

int32_t JpgEncDataLayer(JpgEncContext* e, JpgWriteRequest* request) {
    if (!e || !request) return JPG_ERR_BAD_ARGUMENT;
    EncMcuFn fetch = request->kind == JPG_WRITE_COEFFICIENTS ? e->ops.fetch[kLayoutCoefficients]
                     : request->kind == JPG_WRITE_SAMPLES    ? e->ops.fetch[kLayoutYuv]
                     : request->kind == JPG_WRITE_RGB565     ? e->ops.fetch[kLayoutRgb]
                                                             : nullptr;
    if (!fetch) return JPG_ERR_UNSUPPORTED;
    int32_t column = 0, row = 0;
    for (int32_t i = 0; i < request->count; ++i) {
        e->ops.idxUpdate(e);
        if (int32_t st = fetch(e, column, row)) return st;
        AdvanceMcu(e);
        if (++column == e->mcusPerRow) {
            column = 0;
            ++row;
        }
    }
    return JPG_OK;
}

int32_t JpgEncStreamLayer(JpgEncContext* e, JpgWriteRequest* request) {
    if (!e || !request || !request->data) return JPG_ERR_BAD_ARGUMENT;
    JpgDecContext* d = static_cast<JpgDecContext*>(request->data);
    e->sourceDecoder = d;
    e->writer->se = 63;
    SetSourceSpectralEnd(d, 63);
    for (int32_t i = 0; i < request->count; ++i) {
        if (int32_t st = SourceIndexStep(d)) return st;
        e->ops.idxUpdate(e);
        if (int32_t st = JpgEncStreamMCU(e, 0, 0)) return st;
        AdvanceMcu(e);
        SourceAdvance(d);
    }
    return JPG_OK;
}
