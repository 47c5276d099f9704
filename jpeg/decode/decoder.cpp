// The decoder object: creation and release, properties, line-wise decoding
// and random access by MCU.
#include <cstring>

#include "jpeg/decode/decoder_context.h"
#include "jpeg/decode/decoder_index.h"
#include "jpeg/decode/known_files.h"

namespace lupex::jpeg {

// Ties the life of a decoder context to the decoding calls made on it. Creation allocates the
// tables, fills the reader, parses the header and installs a set of function pointers in `ops`,
// and later decoding goes through those pointers. Lines come out in two ways: in bands, which
// continue from `nextLine` and keep an unfinished MCU row in the rest planes, or by MCU position,
// which moves the reader through an index or by decoding forward. Both ways share the reader, the
// DC predictors and the component planes, so a random read drops the band state. A scale change
// rebuilds the dequantisation tables and discards the rest row.
void BuildDequantTable(const uint16_t quant[64], int scale, int32_t dequant[64]) {
    for (int k = 0; k < 64; ++k) dequant[k] = int32_t(quant[k]) * jpg_idct_scale_tbl[scale][k];
}

// Fills two halves of 64 entries from one quantisation table: the scaled reciprocal at k and a
// second term at 64 + k. For an entry of 1000 the formula gives (65536 + 1000) / 2000 = 33, the
// rounded value of 32768 / 1000.
void BuildForwardQuantTable(const uint16_t quant[64], uint16_t forward[128]) {
    for (int k = 0; k < 64; ++k) {
        uint32_t q = quant[k];
        // 32768 / q rounded; the table covers 8-bit entries, larger ones
        // (16-bit DQT) take the same formula.
        uint32_t inverse = q < 256 ? jpg_invquant_tbl[q] : (65536 + q) / (2 * q);
        forward[k] = uint16_t((inverse * jpg_aanscale_tbl[k]) >> 15);
        forward[64 + k] = uint16_t(q > 1 ? 16384 : jpg_aanscale_tbl[k] >> 1);
    }
}

// The stored table is the product of the quantisation values and the scale's factors, so it goes
// stale when either changes. SetScale therefore calls this for all four ids.
void RebuildDequantTable(JpgDecContext* d, int32_t id) {
    BuildDequantTable(d->quant[id].value, d->scale, d->dequant[id]);
}

namespace {

// The set for a file decoded straight from a single scan. The `mcu` slots are indexed by output
// kind, and the kOutputNone slot only consumes the stream, which Position relies on to skip MCUs.
void InstallDefaultOps(JpgDecContext* d) {
    JpgDecOps& o = d->ops;
    o.readHeader = ReadHeader;
    o.image = JpgDecImage;
    o.mcu[kOutputNone] = JpgDecStreamMCU;
    o.mcu[kOutputCoefficients] = JpgDecCoefMCU;
    o.mcu[kOutputSamples] = JpgDecYCbCrMCU;
    o.mcu[kOutputRgb] = RgbMcu;
    o.ycbcrLastMcu = JpgDecYCbCrLastMCU;
    o.decodeBlock = JpgDecBlock;
    InstallInverseDcts(o.idct);
    o.streamLayer = JpgDecStreamLayer;
    for (LayerFn& layer : o.dataLayer) layer = JpgDecDataLayer;
    o.pOutCoef = JpgDecPOutCoef;
    o.pOutYCbCr = JpgDecPOutYCbCr;
    o.stuff = JpgDecStuff;
    o.idxUpdate = JpgDecIdxUpdate;
}

// Replaces only the MCU and layer entries; the header, image, transform and output entries stay as
// they were. It must therefore run after InstallDefaultOps, which would otherwise overwrite these
// choices.
void InstallAllScansOps(JpgDecContext* d) {
    JpgDecOps& o = d->ops;
    for (McuFn& mcu : o.mcu) mcu = JpgDecPCoefMCU;
    o.streamLayer = JpgDecPDataLayer;
    for (LayerFn& layer : o.dataLayer) layer = JpgDecPDataLayer;
}

// JpgDecUninit: everything goes back through the allocator it came from.
void Release(JpgDecContext* d) {
    // A local copy is needed because the allocator lives inside the context, which is itself freed
    // before the allocator is closed.
    Allocator a = d->allocator;
    a.Release(d->compBlock);
    // Allocate may have failed before the reader existed, so closing depends on the pointer.
    // CloseReader needs the reader's fields and so comes before the release of its memory.
    if (d->reader) {
        CloseReader(d->reader);
        a.Release(d->reader);
    }
    DestroyIndex(a, d->index);
    DestroyIndex(a, d->finerIndex);
    ReleaseScans(d);
    a.Release(d->rowBuffer);
    a.Release(d->restBlock);
    a.Release(d->work);
    a.Release(d->edgeTile);
    for (int32_t*& t : d->dequant) a.Release(t);
    a.Release(d->quant);
    a.Release(d->dcRaw);
    a.Release(d->acRaw);
    for (HuffmanTable* t = d->tables; t;) {
        // The link is read before the node is freed, since it is stored in the node.
        HuffmanTable* next = t->next;
        a.Release(t);
        t = next;
    }
    a.Release(d);
    a.Close();
}

// Tries every allocation first and tests the results together. On failure the blocks already
// obtained stay in the context, and ojlJpgDecoderCreate hands them to Release.
int32_t Allocate(JpgDecContext* d, const JpgDecCreateParam* p) {
    const Allocator& a = d->allocator;
    d->compBlock = a.Array<JpgDecCompInfo>(4);
    d->reader = a.Array<JpgHufReader>(1);
    d->work = a.Array<int16_t>(64);
    d->edgeTile = a.Array<uint8_t>(64);
    d->quant = a.Array<JpgQuantTable>(4);
    d->dcRaw = a.Array<JpgHufTable>(4);
    d->acRaw = a.Array<JpgHufTable>(4);
    bool ok =
        d->compBlock && d->reader && d->work && d->edgeTile && d->quant && d->dcRaw && d->acRaw;
    // The allocation stands to the left of `&& ok`, so each of the tables is still requested and
    // its pointer stored after an earlier one has failed.
    for (int32_t*& t : d->dequant) ok = (t = a.Array<int32_t>(64)) != nullptr && ok;
    if (!ok) return JPG_ERR_NO_MEMORY;
    // The `comp` pointers are views into `compBlock`; only the block is owned and released.
    for (int i = 0; i < 4; ++i) d->comp[i] = &d->compBlock[i];
    int32_t readSize = p->readBufferSize > 0 ? p->readBufferSize : kDefaultReadSize;
    d->readSize = readSize;
    // The reader's buffer gets 128 bytes more than the read size. The upper limit keeps that
    // addition from overflowing: a read size of 4096 gives 4224, while sizes above INT32_MAX - 256
    // are cut to that value.
    return OpenReader(d->reader, &d->allocator, p->stream, p->streamCallback,
                      readSize > INT32_MAX - 256 ? INT32_MAX - 256 : readSize + 128);
}

// Returns at the first failure and leaves cleanup to the caller, which releases the whole context.
int32_t Init(JpgDecContext* d, const JpgDecCreateParam* p) {
    if (int32_t status = Allocate(d, p)) return status;
    d->stream = p->stream;
    d->streamCallback = p->streamCallback;
    d->indexInterval = p->indexInterval;
    d->outputKind = kOutputSamples;
    // -1 means that the rest planes hold no MCU row. No real row number matches it, so a band
    // cannot continue from stale samples.
    d->restRow = -1;
    d->fullIdct = SelectedFullIdct8();
    InstallDefaultOps(d);
    // The reader's buffer must hold the start of the stream before ReadHeader can parse it.
    FillFromStart(d->reader);

    if (int32_t status = ReadHeader(d)) return status;
    // A header read that succeeds is not enough: start of image, frame header, quantisation tables
    // and Huffman tables must all have been met.
    if (!d->soiSeen || !d->sofSeen || !d->dqtSeen || !d->dhtSeen) return JPG_ERR_BAD_DATA;

    // Files that need all their scans use no index, so a requested interval is dropped here. They
    // need a coefficient buffer for one MCU row instead.
    if (AllScans(d)) {
        d->indexInterval = 0;
        // One MCU row of coefficients, 64 for each block. With 6 blocks per MCU and 100 MCUs per
        // row this is 38,400 values; the first cast keeps the whole product in 64 bits.
        int64_t blocks = int64_t(d->blocksPerMcu) * d->mcusPerRow * 64;
        d->rowBuffer = d->allocator.Array<int16_t>(blocks);
        if (!d->rowBuffer) return JPG_ERR_NO_MEMORY;
        InstallAllScansOps(d);
        FillFrameBlockTable(d);
        d->state = kStateAllScans;
    } else if (d->indexInterval > 0) {
        // The index follows the grid of the scan, not of the frame, because Position also counts
        // in `scanMcusPerRow` units.
        if (int32_t status =
                CreateIndex(d->allocator, d->indexInterval, d->scanMcusPerRow, d->scanMcuRows,
                            d->componentCount, &d->index, kIndexRowsAtStart))
            return status;
    }

    // Runs ahead of the table check below, so that check judges the state the fixups leave behind.
    ApplyKnownFileFixups(d);

    // Each component must refer to tables that exist, or decoding would follow a null table.
    // `quantDefined` has one bit per table: quantId 2 tests the bit of value 4.
    for (int i = 0; i < d->componentCount; ++i) {
        const JpgDecCompInfo* c = d->comp[i];
        if (!d->reader->dcTable[c->dcId] || !d->reader->acTable[c->acId] ||
            !(d->quantDefined & (1 << c->quantId)))
            return JPG_ERR_BAD_DATA;
    }
    return JPG_OK;
}

// Binds the caller's planes: plane k to component k, or (coefficients) the
// first plane and pitch to every component. False for a missing plane.
bool BindPlanes(JpgDecContext* d, uint8_t* const* planes, const int32_t* pitches,
                bool coefficients) {
    if (!planes || !pitches) return false;
    // Only as many planes as there are components are looked at, so a one-component image may come
    // with null second and third planes.
    for (int i = 0; i < d->componentCount; ++i) {
        int k = coefficients ? 0 : i;
        if (!planes[k]) return false;
        d->comp[i]->plane = planes[k];
        d->comp[i]->pitch = pitches[k];
    }
    return true;
}

// Accepts the factors 1, 2, 4 and 8 and stores them as the shifts 0 to 3. Another factor is
// refused before any state has changed.
int32_t SetScale(JpgDecContext* d, int32_t factor) {
    int32_t scale = factor == 1 ? 0 : factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : -1;
    if (scale < 0) return JPG_ERR_BAD_ARGUMENT;
    int32_t previous = d->scale;
    if (scale != previous) {
        // Coefficients a reduced transform leaves behind must not reach the
        // transform of another scale (the row buffer of progressive files is
        // cleared when a row is next decoded at another scale).
        std::memset(d->work, 0, 64 * sizeof(int16_t));
        d->restRow = -1;  // the rest rows were made at the old scale
    }
    d->scale = scale;
    // The tables have the scale's factors multiplied in, so all four ids are rebuilt together with
    // `scale`.
    for (int t = 0; t < 4; ++t) RebuildDequantTable(d, t);
    d->reader->se = kScaleLastIndex[scale];
    // AC scans left behind at 1/8 are brought back in step only when rows
    // are next decoded at another scale (CatchUpScans): a caller that leaves
    // 1/8 and returns to it without decoding costs nothing.
    return JPG_OK;
}

// Output rows of component c that the first `lines` frame lines cover at the
// current scale.
int64_t ComponentRows(const JpgDecContext* d, const JpgDecCompInfo* c, int64_t lines) {
    // Rounds up, so a partly covered output row counts. With maxV 2, v 1 and scale 0, 16 lines
    // give 8 rows and 17 lines give 9; at scale 1 the unit is 4 and 16 lines give 4 rows.
    const int64_t unit = int64_t(d->maxV) << d->scale;
    return (lines * c->v + unit - 1) / unit;
}

// The rest planes: one MCU row of every component at the current scale.
bool ReserveRestRows(JpgDecContext* d) {
    int64_t total = 0, pitch[3] = {}, rows[3] = {};
    for (int i = 0; i < d->componentCount && i < 3; ++i) {
        const JpgDecCompInfo* c = d->comp[i];
        // Whole MCUs are reserved, including columns beyond the visible width, because the decoder
        // writes complete blocks. At scale 3 a block shrinks to one sample.
        pitch[i] = (int64_t(d->mcusPerRow) * 8 * c->h) >> d->scale;
        rows[i] = (int64_t(8) * c->v) >> d->scale;
        if (pitch[i] < 1) pitch[i] = 1;
        if (rows[i] < 1) rows[i] = 1;
        total += pitch[i] * rows[i];
    }
    // The block only grows and is reused while it is large enough. The capacity drops to 0 before
    // the new request, so a failed allocation cannot leave a size recorded for memory that is
    // gone.
    if (total > d->restCapacity) {
        d->allocator.Release(d->restBlock);
        d->restCapacity = 0;
        d->restBlock = d->allocator.Array<uint8_t>(total);
        if (!d->restBlock) return false;
        d->restCapacity = total;
    }
    uint8_t* at = d->restBlock;
    // The planes are laid end to end again on every call, because a new scale changes their sizes
    // even when the old block is kept.
    for (int i = 0; i < d->componentCount && i < 3; ++i) {
        d->restPlane[i] = at;
        d->restPitch[i] = int32_t(pitch[i]);
        at += pitch[i] * rows[i];
    }
    return true;
}

// Copies the frame lines [from, to) of the rest row into the band that
// starts at frame line `start`; only visible rows and columns.
void DeliverRest(JpgDecContext* d, uint8_t* const* planes, const int32_t* pitches, int64_t start,
                 int64_t from, int64_t to) {
    const int64_t unit = int64_t(1) << d->scale;
    for (int i = 0; i < d->componentCount && i < 3; ++i) {
        const JpgDecCompInfo* c = d->comp[i];
        const int64_t first = ComponentRows(d, c, d->restRow * int64_t(8) * d->maxV);
        // The component's own size at the current scale, rounded up: a height of 17 at scale 1
        // leaves 9 visible rows. This keeps MCU padding out of the caller's planes.
        int64_t visibleRows = (c->height + unit - 1) / unit,
                visibleColumns = (c->width + unit - 1) / unit;
        if (visibleRows < 1) visibleRows = 1;
        if (visibleColumns > d->restPitch[i]) visibleColumns = d->restPitch[i];
        int64_t end = ComponentRows(d, c, to);
        if (end > visibleRows) end = visibleRows;
        const int64_t base = ComponentRows(d, c, start);
        for (int64_t r = ComponentRows(d, c, from); r < end; ++r)
            std::memcpy(planes[i] + (r - base) * pitches[i],
                        d->restPlane[i] + (r - first) * d->restPitch[i], size_t(visibleColumns));
    }
}

// Decodes `rows` MCU rows into planes that start at frame line `at` of a band
// starting at frame line `start`.
int32_t DecodeMcuRows(JpgDecContext* d, uint8_t* const* planes, const int32_t* pitches,
                      int64_t start, int64_t at, int64_t rows) {
    for (int i = 0; i < d->componentCount; ++i) {
        JpgDecCompInfo* c = d->comp[i];
        // The offset is a difference of two rounded row numbers, the same mapping DeliverRest
        // uses, so rows decoded directly join those copied from the rest planes without a gap.
        c->plane = planes[i] + (ComponentRows(d, c, at) - ComponentRows(d, c, start)) * pitches[i];
        c->pitch = pitches[i];
    }
    // The height covers just the requested MCU rows: 3 rows with maxV 2 make 48 lines.
    return d->ops.image(d, d->width, int32_t(rows * 8 * d->maxV));
}

// A band of frame lines [nextLine, nextLine + count) written from the first
// row of the planes, whole MCU rows or not: a band that ends inside an MCU
// row decodes that row into the rest planes and the next band starts with
// its remaining lines. The band that reaches the image's bottom delivers the
// last MCU row whole.
int32_t Scanlines(JpgDecContext* d, uint8_t** planes, int32_t* pitches, int32_t* lines) {
    if (d->colorType > JPG_COLOR_OTHER) return JPG_ERR_UNSUPPORTED;
    if (!BindPlanes(d, planes, pitches, false)) return JPG_ERR_BAD_ARGUMENT;
    int32_t count = *lines;
    if (count < 0) count = 0;
    // A band is cut to the lines still left. At the bottom the count becomes 0, and the call
    // succeeds without writing anything.
    if (count > d->height - d->nextLine) count = d->height - d->nextLine;
    if (count < 0) count = 0;
    *lines = 0;
    if (count == 0) return JPG_OK;
    const int64_t mcuHeight = 8 * int64_t(d->maxV), start = d->nextLine;
    // A band that reaches the bottom is extended to the end of the MCU grid. For height 50 and
    // 16-line MCUs `stop` is 64, so the caller's planes need room for the padding lines too.
    const int64_t stop = start + count == d->height ? d->mcuRows * mcuHeight : start + count;
    int64_t at = start;
    if (at % mcuHeight) {
        // Only the rest of the row the previous band started can continue it.
        if (d->restRow != at / mcuHeight) return JPG_ERR_BAD_ARGUMENT;
        const int64_t rowEnd = (at / mcuHeight + 1) * mcuHeight;
        DeliverRest(d, planes, pitches, start, at, stop < rowEnd ? stop : rowEnd);
        at = stop < rowEnd ? stop : rowEnd;
    }
    int32_t status = JPG_OK;
    // Complete MCU rows go straight into the caller's planes, with no copy through the rest
    // planes.
    const int64_t whole = (stop - at) / mcuHeight;
    if (whole > 0) {
        status = DecodeMcuRows(d, planes, pitches, start, at, whole);
        at += whole * mcuHeight;
    }
    if (status == JPG_OK && at < stop) {
        if (!ReserveRestRows(d)) return JPG_ERR_NO_MEMORY;
        // The old rest row is invalid from the moment decoding starts to overwrite its planes.
        d->restRow = -1;
        // Passing `at` as both the band start and the position gives an offset of 0, so the row
        // begins at the top of the rest planes.
        status = DecodeMcuRows(d, d->restPlane, d->restPitch, at, at, 1);
        d->restRow = int32_t(at / mcuHeight);
        DeliverRest(d, planes, pitches, start, at, stop);
    }
    // Progress is counted in the lines asked for, not in the padded `stop`: for height 50 it moves
    // to 50, not to 64.
    d->nextLine += count;
    *lines = count;
    return status;
}

// Positions the single scan at MCU (x, y): through the index when it holds
// an entry at or before it, else from the scan's first bit when it lies
// behind (or an entry's jump failed), then forward MCU by MCU.
int32_t Position(JpgDecContext* d, int32_t x, int32_t y) {
    // Both positions become running MCU numbers, so a single comparison tells forward from
    // backward. The 64-bit product avoids overflow on large grids.
    int64_t target = int64_t(y) * d->scanMcusPerRow + x;
    int64_t current = int64_t(d->mcuY) * d->scanMcusPerRow + d->mcuX;
    if (target == current) return JPG_OK;
    JpgHufReader* r = d->reader;
    bool jumped = false, lost = false;  // lost: a failed jump left the reader nowhere
    // The finer index is tried first, and the other one serves when it has no usable entry.
    IndexDescriptor* candidates[2] = {d->finerIndex, d->index};
    for (IndexDescriptor* idx : candidates) {
        if (!idx || jumped) continue;
        int64_t e = IndexEntry(*idx, x, y);
        // An offset of 0 is treated as an entry not yet filled, so the search moves on to the next
        // index.
        if (e < 0 || e >= HeldEntries(*idx) || idx->offsets[e] == 0) continue;
        if (ResetToBit(r, int64_t(idx->offsets[e]) + idx->bitShift) != JPG_OK) {
            lost = true;
            continue;
        }
        // DC values are coded as differences, so the predictors saved with the entry must be
        // restored together with the bit position.
        for (int k = 0; k < d->componentCount && k < idx->components; ++k)
            d->comp[k]->predictor = idx->predictors[e * idx->components + k];
        // An entry stands for the first MCU of its interval. With interval 16, x = 37 resumes at
        // 32 and the loop below skips five MCUs.
        d->mcuX = x - x % idx->interval;
        d->mcuY = y;
        jumped = true;
    }
    // Without a jump, a target ahead is reached from the current place. Going back, or having lost
    // the place in a failed jump, means starting again from the scan's first bit with predictors
    // at 0.
    if (!jumped && (target < current || lost)) {
        ResetToBit(r, r->scanStartBit);
        for (int k = 0; k < d->componentCount; ++k) d->comp[k]->predictor = 0;
        d->mcuX = d->mcuY = 0;
    }
    // The restart state depends on the MCU number, so it is set again after the position is final
    // and before any MCU is decoded.
    SetRestartStateForMcu(r, int64_t(d->mcuY) * d->scanMcusPerRow + d->mcuX);
    while (int64_t(d->mcuY) * d->scanMcusPerRow + d->mcuX < target) {
        d->ops.idxUpdate(d);
        // MCUs in between cannot simply be passed over: their code lengths are known only by
        // decoding them, and their DC differences feed the predictors.
        if (int32_t status = d->ops.mcu[kOutputNone](d, 0, 0)) return status;
        if (++d->mcuX >= d->scanMcusPerRow) {
            d->mcuX = 0;
            ++d->mcuY;
        }
    }
    return JPG_OK;
}

int32_t ReadMcus(JpgDecContext* d, JpgReadRequest* req) {
    bool all = AllScans(d);
    if (req->kind < JPG_READ_POSITION || req->kind > 3) return JPG_ERR_BAD_ARGUMENT;
    if (all && (req->kind == JPG_READ_POSITION || req->kind == 3)) return JPG_ERR_UNSUPPORTED;
    if (!all && req->kind == 3) return JPG_ERR_UNSUPPORTED;
    int32_t perRow = all ? d->mcusPerRow : d->scanMcusPerRow;
    int32_t rows = all ? d->mcuRows : d->scanMcuRows;
    // The run is checked against the whole grid, not against one row. On a 10 by 4 grid, x = 8 and
    // y = 3 allow a count of 2 (38 + 2 = 40), while 3 is refused.
    if (req->x < 0 || req->x >= perRow || req->y < 0 || req->y >= rows || req->count < 0 ||
        int64_t(req->y) * perRow + req->x + req->count > int64_t(perRow) * rows)
        return JPG_ERR_BAD_ARGUMENT;
    if (req->kind != JPG_READ_POSITION) {
        const JpgPlaneSet* out = static_cast<const JpgPlaneSet*>(req->output);
        if (!out || !BindPlanes(d, out->planes, out->pitches, req->kind == JPG_READ_COEFFICIENTS))
            return JPG_ERR_BAD_ARGUMENT;
    }
    // Random access moves the reader away from the band sequence, so the line count starts again
    // and the rest row is dropped.
    d->nextLine = 0;
    d->restRow = -1;
    if (all) {
        FillFrameBlockTable(d);
        return d->ops.dataLayer[req->kind](d, req);
    }
    if (int32_t status = Position(d, req->x, req->y)) return status;
    if (req->kind == JPG_READ_POSITION) return d->ops.streamLayer(d, req);
    return d->ops.dataLayer[req->kind](d, req);
}

// Decode-only pass over the whole scan that fills the index.
int32_t BuildIndexPass(JpgDecContext* d) {
    // There must be an index to fill, and files decoded from all their scans have none.
    if (AllScans(d) || !(d->index || d->finerIndex)) return JPG_ERR_BAD_ARGUMENT;
    int32_t kind = d->outputKind;
    // The pass switches output off by changing the shared output kind. The caller's kind is put
    // back below whether or not the pass succeeds.
    d->outputKind = kOutputNone;
    d->state = kStateScanning;
    // The reader position, predictors, MCU counters and restart state must all go back to the
    // scan's start together; entries recorded from a mixed state would point to wrong places.
    ResetToBit(d->reader, d->reader->scanStartBit);
    for (int k = 0; k < d->componentCount; ++k) d->comp[k]->predictor = 0;
    d->mcuX = d->mcuY = 0;
    SetRestartStateForMcu(d->reader, 0);
    int32_t status = d->ops.image(d, d->width, d->height);
    d->outputKind = kind;
    return status;
}

bool SizeIs(int32_t size, size_t expected) {
    return size == int32_t(expected);
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

int32_t ojlJpgDecoderCreate(JpgDecContext** out, const JpgDecCreateParam* param) {
    if (out) *out = nullptr;
    if (!out || !param) return JPG_ERR_BAD_ARGUMENT;
    Allocator a;
    if (!a.Open(param->alloc, param->free, param->allocUser)) return JPG_ERR_NO_MEMORY;
    JpgDecContext* d = a.Array<JpgDecContext>(1);
    if (!d) {
        a.Close();
        return JPG_ERR_NO_MEMORY;
    }
    // From here the context carries the allocator, so a failure is cleaned up by Release. Before
    // this line only the local allocator needs closing.
    d->allocator = a;
    int32_t status = Init(d, param);
    if (status != JPG_OK) {
        Release(d);
        return status;
    }
    *out = d;
    return JPG_OK;
}

int32_t ojlJpgDecoderDestroy(JpgDecContext* d) {
    if (!d) return JPG_ERR_BAD_ARGUMENT;
    Release(d);
    return JPG_OK;
}

int32_t ojlJpgDecoderScanlines(JpgDecContext* d, uint8_t* planes[3], int32_t pitches[3], void*,
                               int32_t* lines) {
    if (!d || !planes || !pitches || !lines) return JPG_ERR_BAD_ARGUMENT;
    return Scanlines(d, planes, pitches, lines);
}

int32_t ojlJpgDecoderDefaultScanlines(JpgDecContext* d, uint8_t* planes[3], int32_t pitches[3],
                                      void*, int32_t* lines, void* stream) {
    if (!d || !planes || !pitches || !lines || !stream) return JPG_ERR_BAD_ARGUMENT;
    if (AllScans(d)) return JPG_ERR_UNSUPPORTED;
    // Every further stream decodes the same lines from its own start: its
    // band is whole MCU rows (or reaches the bottom), never a rest to keep.
    const int32_t mcuHeight = 8 * d->maxV;
    // With 16-line MCUs and 20 lines left, counts of 16 and 20 are accepted and 10 is refused.
    if (d->nextLine % mcuHeight || (*lines % mcuHeight && *lines < d->height - d->nextLine))
        return JPG_ERR_BAD_ARGUMENT;
    d->state = kStateHeader;
    d->sofSeen = 0;
    d->frameFixed = 1;
    d->stream = stream;
    // The context and the reader each hold the stream pointer, so both must change before the
    // buffer is filled from the new stream.
    d->reader->stream = stream;
    FillFromStart(d->reader);
    if (int32_t status = ReadHeader(d)) return status;
    if (d->state != kStateScanRead) return JPG_ERR_BAD_DATA;
    // The new stream starts a scan of its own, so predictors left from the previous stream must
    // not carry over.
    for (int i = 0; i < d->scanNs; ++i) d->scanComp[i]->predictor = 0;
    int32_t next = d->nextLine;
    int32_t status = Scanlines(d, planes, pitches, lines);
    // The line position is put back, so a call for another stream decodes the same band.
    d->nextLine = next;
    return status;
}

int32_t ojlJpgDecoderReadMCUs(JpgDecContext* d, JpgReadRequest* request) {
    if (!d || !request) return JPG_ERR_BAD_ARGUMENT;
    return ReadMcus(d, request);
}

int32_t ojlJpgDecoderGetProp(JpgDecContext* d, uint32_t id, void* value, int32_t size) {
    if (!d || !value) return JPG_ERR_BAD_ARGUMENT;
    int32_t* v = static_cast<int32_t*>(value);
    auto pair = [&](int32_t a, int32_t b) -> int32_t {
        if (!SizeIs(size, 2 * sizeof(int32_t))) return JPG_ERR_BAD_ARGUMENT;
        v[0] = a;
        v[1] = b;
        return JPG_OK;
    };
    auto word = [&](int32_t a) -> int32_t {
        if (!SizeIs(size, sizeof(int32_t))) return JPG_ERR_BAD_ARGUMENT;
        v[0] = a;
        return JPG_OK;
    };
    switch (id) {
        case JPG_DEC_PROP_SIZE:
            return pair(d->width, d->height);
        case JPG_DEC_PROP_PRECISION:
            return word(d->precision);
        case JPG_DEC_PROP_SCALE:
            return word(1 << d->scale);
        case JPG_DEC_PROP_COMPONENTS:
            return word(d->componentCount);
        case JPG_DEC_PROP_SCALED_SIZE: {
            // The reported size rounds down but never below 1: 1001 pixels at scale 3 give 125.
            int32_t w = d->width >> d->scale, h = d->height >> d->scale;
            return pair(w < 1 ? 1 : w, h < 1 ? 1 : h);
        }
        case JPG_DEC_PROP_MCU_COUNT:
            return pair(d->mcusPerRow, d->mcuRows);
        case JPG_DEC_PROP_MCU_SIZE:
            return pair(8 * d->maxH, 8 * d->maxV);
        case JPG_DEC_PROP_MCU_BLOCKS:
            return word(d->blocksPerMcu);
        case JPG_DEC_PROP_COLOR_TYPE:
            return word(d->colorType);
        case JPG_DEC_PROP_CHROMA_FACTORS:
            if (d->componentCount < 2) return pair(1, 1);
            return pair(d->maxH / d->comp[1]->h, d->maxV / d->comp[1]->v);
        // Reading this property runs a complete decode-only pass over the scan. Nothing is written
        // to `value`; the result is the status alone.
        case JPG_DEC_PROP_BUILD_INDEX:
            return BuildIndexPass(d);
        case JPG_DEC_PROP_SCAN_KIND:
            return word(d->scanKind);
        case JPG_DEC_PROP_RGB:
            return word(d->rgb);
        case JPG_DEC_PROP_INDEX: {
            if (!SizeIs(size, sizeof(JpgIndexTableRef))) return JPG_ERR_BAD_ARGUMENT;
            return GetIndexTable(d, static_cast<JpgIndexTableRef*>(value));
        }
        // An unknown id reports success and leaves `value` untouched, so a caller cannot detect
        // support from the status.
        default:
            return JPG_OK;
    }
}

int32_t ojlJpgDecoderSetProp(JpgDecContext* d, uint32_t id, void* value, int32_t size) {
    if (!d || !value) return JPG_ERR_BAD_ARGUMENT;
    switch (id) {
        case JPG_DEC_PROP_SCALE:
            if (!SizeIs(size, sizeof(int32_t))) return JPG_ERR_BAD_ARGUMENT;
            return SetScale(d, *static_cast<int32_t*>(value));
        case JPG_DEC_PROP_PROGRESS:
            if (!SizeIs(size, sizeof(JpgProgress))) return JPG_ERR_BAD_ARGUMENT;
            std::memcpy(&d->progress, value, sizeof(JpgProgress));
            return JPG_OK;
        case JPG_DEC_PROP_INDEX:
            if (!SizeIs(size, sizeof(JpgIndexTableRef))) return JPG_ERR_BAD_ARGUMENT;
            return SetIndexInfo(d, static_cast<const JpgIndexTableRef*>(value));
        case JPG_DEC_PROP_STREAM: {
            if (!SizeIs(size, sizeof(void*))) return JPG_ERR_BAD_ARGUMENT;
            void* stream;
            std::memcpy(&stream, value, sizeof stream);
            d->stream = stream;
            d->reader->stream = stream;
            // Each stored scan has its own reader with its own stream pointer, so replacing only
            // the main one would leave the scans on the old stream.
            for (Scan* s = d->scans; s; s = s->next) s->reader.stream = stream;
            return JPG_OK;
        }
        case JPG_DEC_PROP_INDEX_BUDGET:
            if (!SizeIs(size, sizeof(int32_t))) return JPG_ERR_BAD_ARGUMENT;
            return SetIndexByMemorySize(d, *static_cast<int32_t*>(value));
        default:
            return JPG_OK;
    }
}

int32_t JpgDecHufInit(JpgHufReader* r, void* stream) {
    if (!r) return JPG_ERR_BAD_ARGUMENT;
    r->stream = stream;
    return FillFromStart(r);
}

int32_t JpgHufRead(JpgHufReader* r) {
    if (!r) return JPG_ERR_BAD_ARGUMENT;
    return Refill(r);
}

// The position is a 32-bit bit count and so reaches only the first 256 MiB of a stream. Position
// calls ResetToBit directly with 64-bit values.
int32_t JpgHufReset(JpgHufReader* r, int32_t bitPosition) {
    if (!r) return JPG_ERR_BAD_ARGUMENT;
    return ResetToBit(r, bitPosition);
}
