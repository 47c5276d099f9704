// What the encoder takes from a source decoder: its frame, tables and
// allocator at creation, and its coefficients MCU by MCU when transcoding.
#include <cstring>

#include "jpeg/decode/decoder_context.h"
#include "jpeg/encode/enc_context.h"

namespace lupex::jpeg {

int32_t DescribeDecoder(JpgDecContext* d, DecoderSource* out) {
    std::memset(out, 0, sizeof *out);
    // The encoder's component structure has either one or three components, so frames with any
    // other count are refused before anything is copied.
    if (d->componentCount != 1 && d->componentCount != 3) return JPG_ERR_UNSUPPORTED;
    out->width = d->width;
    out->height = d->height;
    out->colorType = d->colorType;
    out->readBufferSize = d->readSize;
    out->restartInterval = d->reader ? d->reader->restartInterval : 0;
    out->blocksPerMcu = d->blocksPerMcu;
    out->componentCount = d->componentCount;
    for (int i = 0; i < d->componentCount; ++i) {
        out->quantId[i] = d->comp[i]->quantId;
        out->dcId[i] = d->comp[i]->dcId;
        out->acId[i] = d->comp[i]->acId;
    }
    out->quant = d->quant;
    out->dc = d->dcRaw;
    out->ac = d->acRaw;
    out->alloc = d->allocator.alloc;
    out->free = d->allocator.free;
    out->allocUser = d->allocator.user;
    return JPG_OK;
}

int32_t SourceBlocksPerMcu(const JpgDecContext* d) {
    return d->blocksPerMcu;
}

int32_t DecodeSourceMcu(JpgDecContext* d, int16_t* block, JpgEncContext* e) {
    // The loop below uses one index for both sides' blocks, so the two MCU structures must agree
    // block for block.
    if (d->scanKind != JPG_SCAN_SINGLE || d->scanBlocks != e->blocksPerMcu)
        return JPG_ERR_UNSUPPORTED;
    JpgHufReader* r = ScanReader(d);
    if (r->restartInterval) {
        // The test comes before the decrement, so a restart is handled only when a further MCU is
        // asked for, not straight after the last MCU of an interval.
        if (r->restartCountdown == 0) JpgDecRestart(d);
        --r->restartCountdown;
    }
    for (int32_t b = 0; b < d->scanBlocks; ++b) {
        // One 64-coefficient buffer serves all blocks of the MCU, so the previous block's values
        // must be wiped before the next decode.
        std::memset(block, 0, 64 * sizeof(int16_t));
        if (int32_t st = d->ops.decodeBlock(r, block, d->blocks[b].component)) return st;
        if (int32_t st = CodeTranscodedBlock(e, b)) return st;
    }
    return JPG_OK;
}

int32_t SourceIndexStep(JpgDecContext* d) {
    return d->ops.idxUpdate(d);
}

void SourceAdvance(JpgDecContext* d) {
    // Moves to the next MCU in scan order, wrapping to column 0 of the next row after
    // scanMcusPerRow columns.
    if (++d->mcuX < d->scanMcusPerRow) return;
    d->mcuX = 0;
    ++d->mcuY;
}

void SetSourceSpectralEnd(JpgDecContext* d, int32_t se) {
    ScanReader(d)->se = se;
}

}  // namespace lupex::jpeg
