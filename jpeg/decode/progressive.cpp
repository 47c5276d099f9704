// Progressive and multi-scan files: every scan keeps its own reader on the
// shared stream, and all scans advance together one frame MCU row at a time
// over a buffer holding one row of coefficient blocks.
#include <cstring>

#include "jpeg/decode/block_decoder.h"
#include "jpeg/decode/decoder_context.h"
#include "jpeg/decode/mcu_edges.h"
#include "jpeg/decode/scan_setup.h"

namespace lupex::jpeg {
namespace {

inline constexpr int32_t kScanReaderCapacity = 4096;

// Block decoders on a scan reader (the scan record chooses one).
int32_t SequentialStoring(JpgHufReader* r, int16_t* coef, JpgDecCompInfo* c) {
    return JpgDecBlock(r, coef, c);
}

// An ss of 0 marks a DC scan and an ah of 0 a first pass: ss = 1, ah = 0 gives JpgDecBlockACFirst,
// while ss = 0, ah = 1 gives JpgDecBlockDCRefine.
BlockDecoderFn ChooseDecoder(const JpgDecContext* d, const JpgHufReader* r) {
    if (d->scanKind != JPG_SCAN_PROGRESSIVE) return SequentialStoring;
    if (r->ss == 0) return r->ah == 0 ? JpgDecBlockDCFirst : JpgDecBlockDCRefine;
    return r->ah == 0 ? JpgDecBlockACFirst : JpgDecBlockACRefine;
}

// Puts the scan back to its first MCU. Predictors return to zero because DC values are coded as
// differences, and limit is restored so that a scan stopped by a bad block is read again from the
// start.
void RewindScan(Scan* s) {
    JpgScanHufReset(&s->reader, int32_t(s->reader.scanStartBit));
    for (int i = 0; i < s->ns; ++i) s->components[i].predictor = 0;
    s->mcuX = s->mcuY = 0;
    s->limit = int64_t(s->mcusPerRow) * s->mcuRows;
}

// Row-buffer block of scan block b at the scan's current MCU; y is the block
// row inside the frame MCU row for a scan of one component.
int16_t* RowBlock(JpgDecContext* d, const Scan* s, int32_t b, int32_t y) {
    const BlockPlace& p = s->blocks[b];
    const JpgDecCompInfo* c = p.component;
    int64_t mcu, inMcu;
    // The scan's MCU is a single block here, so its column is split into frame MCU and block
    // column: with h = 2, mcuX = 5 is frame MCU 2, block column 1, and y = 1 adds 2 to pass one
    // block row.
    if (s->ns == 1) {
        mcu = s->mcuX / c->h;
        inMcu = c->firstBlock + s->mcuX % c->h + int64_t(c->h) * y;
    } else {
        mcu = s->mcuX;
        inMcu = c->firstBlock + (p.y / 8) * c->h + p.x / 8;
    }
    return d->rowBuffer + (mcu * d->blocksPerMcu + inMcu) * 64;
}

}  // namespace

int32_t RegisterScan(JpgDecContext* d) {
    JpgHufReader* main = d->reader;
    Scan* s = d->allocator.Array<Scan>(1);
    if (!s) return JPG_ERR_NO_MEMORY;
    s->ns = d->scanNs;
    for (int i = 0; i < s->ns; ++i) {
        // Each scan works on its own copy, since the scans take turns row by row and must not
        // share a DC predictor.
        s->components[i] = *d->scanComp[i];
        s->components[i].predictor = 0;
    }
    ApplyScanGeometry(d, s);
    bool progressive = d->scanKind == JPG_SCAN_PROGRESSIVE;
    int32_t status =
        OpenReader(&s->reader, &d->allocator, d->stream, d->streamCallback, kScanReaderCapacity);
    if (status != JPG_OK) {
        d->allocator.Release(s);
        return status;
    }
    // Append first, so that release finds it whatever happens next.
    Scan** tail = &d->scans;
    while (*tail) tail = &(*tail)->next;
    *tail = s;
    ++d->scanCount;

    JpgHufReader* r = &s->reader;
    r->ss = main->ss;
    r->se = progressive ? main->se : 63;
    r->ah = main->ah;
    r->al = main->al;
    r->restartInterval = main->restartInterval;
    for (int i = 0; i < 4; ++i) {
        r->dcTable[i] = main->dcTable[i];
        r->acTable[i] = main->acTable[i];
    }
    s->decodeBlock = ChooseDecoder(d, r);
    s->acScan = r->ss > 0;
    // A sequential block is decoded whole, so old values are cleared first; a progressive scan
    // adds to what earlier scans left in the block.
    s->clearsBlocks = !progressive;
    // The scan's data is taken to begin where the main reader stands now, so registration must
    // come before that reader moves on.
    r->scanStartBit = BitPosition(main);
    return JpgScanHufInit(r, d);
}

void ReleaseScans(JpgDecContext* d) {
    for (Scan* s = d->scans; s;) {
        Scan* next = s->next;
        CloseReader(&s->reader);
        d->allocator.Release(s);
        s = next;
    }
    d->scans = nullptr;
    d->currentScan = nullptr;
}

int32_t RewindScans(JpgDecContext* d) {
    for (Scan* s = d->scans; s; s = s->next) RewindScan(s);
    d->mcuX = d->mcuY = 0;
    d->acScansBehind = 0;
    return JPG_OK;
}

int32_t CatchUpScans(JpgDecContext* d, int32_t row) {
    // Scans only run forwards, so an earlier row means starting again from row 0. Leaving 1/8
    // scale does too if AC scans were passed over, because their readers then lag behind their row
    // counters.
    if (row < d->mcuY || (d->acScansBehind && d->scale != 3)) RewindScans(d);
    while (d->mcuY < row) {
        if (int32_t status = DecodeFrameRow(d)) return status;
        ++d->mcuY;
    }
    return JPG_OK;
}

int32_t DecodeFrameRow(JpgDecContext* d) {
    if (d->rowBufferScale != d->scale) {
        std::memset(d->rowBuffer, 0,
                    size_t(d->blocksPerMcu) * size_t(d->mcusPerRow) * 64 * sizeof(int16_t));
        d->rowBufferScale = d->scale;
    }
    for (Scan* s = d->scans; s; s = s->next) {
        // At 1/8 an AC scan's rows pass without its data being read.
        if (d->scale == 3 && s->acScan && s->mcuY < s->mcuRows) d->acScansBehind = 1;
        d->currentScan = s;
        // A scan of one component counts its own block rows: with v = 2 and a component 40 samples
        // high there are 5, taken as 2, 2 and 1 over three frame rows. The mcuRows test below cuts
        // the last one short.
        int32_t rows = s->ns == 1 ? s->components[0].v : 1;
        for (int32_t y = 0; y < rows && s->mcuY < s->mcuRows; ++y) {
            for (int32_t x = 0; x < s->mcusPerRow; ++x) {
                s->mcuX = x;
                d->ops.mcu[kOutputSamples](d, x, y);
            }
            s->mcuX = 0;
            ++s->mcuY;
        }
    }
    d->currentScan = nullptr;
    return JPG_OK;
}

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t JpgScanHufInit(JpgHufReader* r, JpgDecContext* d) {
    if (!r || !d) return JPG_ERR_BAD_ARGUMENT;
    int32_t status = JpgScanHufReset(r, int32_t(r->scanStartBit));
    // The main reader's stream position is put back.
    JpgStreamSeek(d->stream, 0, int32_t(d->reader->streamPosition), d->streamCallback);
    return status;
}

int32_t JpgScanHufRead(JpgHufReader* r) {
    if (!r) return JPG_ERR_BAD_ARGUMENT;
    return Refill(r);
}

int32_t JpgScanHufReset(JpgHufReader* r, int32_t bitPosition) {
    if (!r) return JPG_ERR_BAD_ARGUMENT;
    int32_t status = ResetToBit(r, bitPosition);
    r->eobRun = 0;
    r->marker = 0;
    r->nextRestart = 0;
    r->restartCountdown = r->restartInterval;
    return status;
}

int32_t JpgDecPCoefMCU(JpgDecContext* d, int32_t, int32_t y) {
    if (!d || !d->currentScan) return JPG_ERR_BAD_ARGUMENT;
    Scan* s = d->currentScan;
    int64_t linear = int64_t(s->mcuY) * s->mcusPerRow + s->mcuX;
    // Skipping still counts as success: past limit the scan has nothing more to give, and at 1/8
    // scale AC scans are not needed.
    if (linear >= s->limit || (d->scale == 3 && s->acScan)) return JPG_OK;
    JpgHufReader* r = &s->reader;
    if (r->restartInterval) {
        // With an interval of 4, MCUs 0 to 3 bring the countdown from 4 to 0, and the restart is
        // handled before MCU 4.
        if (r->restartCountdown == 0) JpgDecRestart(d);
        --r->restartCountdown;
    }
    for (int32_t b = 0; b < s->blocksPerMcu; ++b) {
        int16_t* coef = RowBlock(d, s, b, y);
        if (s->clearsBlocks) std::memset(coef, 0, 64 * sizeof(int16_t));
        // A decoding error ends this scan alone. Its later MCUs return early through limit until
        // RewindScan restores it, while the other scans go on, which is why JPG_OK is returned.
        if (s->decodeBlock(r, coef, s->blocks[b].component) != JPG_OK) {
            s->limit = linear;  // this scan stops contributing here
            break;
        }
    }
    return JPG_OK;
}

int32_t JpgDecPOutCoef(JpgDecContext* d, int32_t x, int32_t y) {
    if (!d || !d->rowBuffer) return JPG_ERR_BAD_ARGUMENT;
    const JpgDecCompInfo* out = d->comp[0];
    // For coefficients the plane holds 16-bit values and pitch counts such values per MCU row. x
    // is the place in the output, d->mcuX the place in the row buffer.
    int16_t* dst = reinterpret_cast<int16_t*>(out->plane) + int64_t(y) * out->pitch +
                   int64_t(x) * d->blocksPerMcu * 64;
    const int16_t* src = d->rowBuffer + int64_t(d->mcuX) * d->blocksPerMcu * 64;
    std::memcpy(dst, src, size_t(d->blocksPerMcu) * 64 * sizeof(int16_t));
    return JPG_OK;
}

int32_t JpgDecPOutYCbCr(JpgDecContext* d, int32_t x, int32_t y) {
    if (!d || !d->rowBuffer) return JPG_ERR_BAD_ARGUMENT;
    for (int32_t b = 0; b < d->blocksPerMcu; ++b) {
        const BlockPlace& p = d->blocks[b];
        JpgDecCompInfo* c = p.component;
        int16_t* coef = d->rowBuffer + (int64_t(d->mcuX) * d->blocksPerMcu + b) * 64;
        // Clipping needs the place in the whole image, so it uses d->mcuX and d->mcuY; the output
        // address uses x and y. At scale 1 with h = 2, x = 3 and p.x = 8, px is (48 + 8) >> 1 =
        // 28.
        int64_t bx = int64_t(c->h) * 8 * d->mcuX + p.x;
        int64_t by = int64_t(c->v) * 8 * d->mcuY + p.y;
        EdgeClip clip = ClipBlock(d, c, bx, by);
        uint8_t* out = nullptr;
        if (clip.mode != kEdgeOutside) {
            int64_t px = (int64_t(c->h) * 8 * x + p.x) >> d->scale;
            int64_t py = (int64_t(c->v) * 8 * y + p.y) >> d->scale;
            out = c->plane + py * c->pitch + px;
        }
        // Blocks outside the image come here too, with a null out, because the call also zeroes
        // their coefficients in the row buffer.
        WriteClippedBlock(d, out, c->pitch, coef, c, 63, clip, false);
    }
    return JPG_OK;
}

int32_t JpgDecPDataLayer(JpgDecContext* d, JpgReadRequest* request) {
    if (!d || !request) return JPG_ERR_BAD_ARGUMENT;
    if (request->kind != JPG_READ_COEFFICIENTS && request->kind != JPG_READ_SAMPLES)
        return JPG_ERR_UNSUPPORTED;
    if (int32_t status = CatchUpScans(d, request->y)) return status;
    McuFn out = request->kind == JPG_READ_COEFFICIENTS ? d->ops.pOutCoef : d->ops.pOutYCbCr;
    int32_t delivered = 0, first = request->x, row = 0;
    while (delivered < request->count && d->mcuY < d->mcuRows) {
        DecodeFrameRow(d);
        // Only the first row starts at request->x. With 10 MCUs per row, x = 7 and count = 5, row
        // 0 delivers columns 7 to 9 at output 0 to 2, and row 1 delivers columns 0 and 1 at output
        // 0 and 1.
        for (int32_t x = first; x < d->mcusPerRow && delivered < request->count; ++x, ++delivered) {
            d->mcuX = x;
            out(d, x - (row == 0 ? request->x : 0), row);
        }
        first = 0;
        ++row;
        d->mcuX = 0;
        // The row counts as passed even when only part of it was delivered, so a later request for
        // its remainder rewinds the scans.
        ++d->mcuY;
    }
    return JPG_OK;
}
