/*
 * Works out a scan's MCU grid and lists the blocks of one MCU with their sample offsets. Shape
 * does the arithmetic for both entry points and also writes blocksAcross and blocksDown into the
 * components it is given. ApplyMainScanGeometry stores the result in the decoder context,
 * ApplyScanGeometry in a Scan record, whose ns and components must be filled in beforehand.
 */
#include "jpeg/decode/scan_setup.h"

namespace lupex::jpeg {
namespace {

struct ScanShape {
    int32_t mcusPerRow, mcuRows, completePerRow, completeRows, blocksDown, blocks;
};

// A scan of one component has one block per MCU over that component's own
// grid; an interleaved scan follows the frame's MCU grid. The blocks of an
// MCU are listed component by component, block rows then block columns.
ScanShape Shape(const JpgDecContext* d, int32_t ns, JpgDecCompInfo* const* comps,
                BlockPlace* places) {
    ScanShape s{};
    if (ns == 1) {
        JpgDecCompInfo* c = comps[0];
        // The last MCU may be partial: a width of 17 gives 3 MCUs per row, of which 17 / 8 = 2 are
        // complete.
        s.mcusPerRow = (c->width + 7) / 8;
        s.mcuRows = (c->height + 7) / 8;
        s.completePerRow = c->width / 8;
        s.completeRows = c->height / 8;
        s.blocksDown = 1;
        c->blocksAcross = c->blocksDown = 1;
        places[0] = BlockPlace{c, 0, 0};
        s.blocks = 1;
        return s;
    }
    s.mcusPerRow = d->mcusPerRow;
    s.mcuRows = d->mcuRows;
    s.completePerRow = d->width / (8 * d->maxH);
    s.completeRows = d->height / (8 * d->maxV);
    s.blocksDown = d->maxV;
    for (int i = 0; i < ns; ++i) {
        JpgDecCompInfo* c = comps[i];
        c->blocksAcross = c->h;
        c->blocksDown = c->v;
        for (int by = 0; by < c->v; ++by)
            for (int bx = 0; bx < c->h; ++bx) places[s.blocks++] = BlockPlace{c, 8 * bx, 8 * by};
    }
    return s;
}

}  // namespace

void ApplyMainScanGeometry(JpgDecContext* d) {
    ScanShape s = Shape(d, d->scanNs, d->scanComp, d->blocks);
    d->scanMcusPerRow = s.mcusPerRow;
    d->scanMcuRows = s.mcuRows;
    d->completePerRow = s.completePerRow;
    d->completeRows = s.completeRows;
    d->scanMcuBlocksDown = s.blocksDown;
    d->scanMcuHeight = 8 * s.blocksDown;
    d->scanBlocks = s.blocks;
}

void ApplyScanGeometry(JpgDecContext* d, Scan* scan) {
    JpgDecCompInfo* comps[4];
    for (int i = 0; i < scan->ns; ++i) {
        // The block places must point to the scan's own component copies, because JpgDecPCoefMCU
        // passes those to the block decoder and RewindScan resets the predictors there.
        JpgDecCompInfo* own = &scan->components[i];
        const JpgDecCompInfo* frame = d->comp[own->index];
        own->width = frame->width;
        own->height = frame->height;
        own->firstBlock = frame->firstBlock;
        comps[i] = own;
    }
    ScanShape s = Shape(d, scan->ns, comps, scan->blocks);
    scan->mcusPerRow = s.mcusPerRow;
    scan->mcuRows = s.mcuRows;
    scan->completePerRow = s.completePerRow;
    scan->completeRows = s.completeRows;
    scan->blocksPerMcu = s.blocks;
    scan->firstBlock = comps[0]->firstBlock;
    scan->limit = int64_t(s.mcusPerRow) * s.mcuRows;
}

}  // namespace lupex::jpeg
